#pragma once

#include "Hote.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace orvanel::autonome
{
/** The audio settings: which driver and devices the Standalone plays
    through, which of their channels, at what rate and buffer size, whether
    the input is muted; and a test tone. In French throughout: the
    framework's own settings panel writes some of its texts in English and
    shows the device layer's English errors, so this one is ours.

    Every change applies at once; a device that will not open says why in
    the panel's last line, in French. The settings are kept when the panel
    closes. Every control takes the keyboard in turn (Tab) and shows it.
    Message thread. */
class ReglagesAudio final : public juce::Component,
                            private juce::ChangeListener
{
public:
    explicit ReglagesAudio (Hote&);
    ~ReglagesAudio() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Shows what the device manager holds now: every list rebuilt, the
        current choices selected, the rows that do not apply hidden. */
    void actualiser();

    /** The height that shows every row. */
    int hauteurIdeale() const;

    juce::ComboBox type, sortie, entree, canauxSortie, canauxEntree, frequence, tampon;
    juce::ToggleButton couperEntree;
    juce::TextButton tester;
    juce::Label etat;

    /** The item of `sortie` and `entree` that stands for no device. */
    static constexpr int AUCUN = 100000;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** Applies a setup and shows what went wrong, if anything. */
    void appliquer (const juce::AudioDeviceManager::AudioDeviceSetup&);

    void choisirPeripherique (bool pourEntree);
    void choisirCanaux (bool pourEntree);
    void remplirCanaux (juce::ComboBox&, const juce::StringArray& noms, const juce::BigInteger& actifs);

    Hote& hote;
    std::array<juce::Label, 7> titres;
    juce::String erreur;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReglagesAudio)
};
}
