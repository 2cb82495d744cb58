#pragma once

#include "Bandeau.h"
#include "Hote.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace orvanel::autonome
{
/** The Standalone application's window: a title bar with the "Options"
    menu, the strip that says the input is muted, and the plug-in's window
    under them.

    Its size follows the plug-in window's limits plus its own title bar and
    strip; the window manager is told them, so that it cannot size the
    window past what the plug-in window shows. The options menu opens the
    audio settings, saves and loads a state file (a failure is told in
    French and changes nothing) and puts every parameter back to its
    default, on the same processor. Its buttons never take the keyboard;
    only the plug-in window's typing fields do. Message thread. */
class Fenetre final : public juce::DocumentWindow,
                      private juce::Value::Listener
{
public:
    /** `quitter` runs when the user closes the window, after the settings are kept. */
    Fenetre (Hote&, juce::PropertySet* reglages, std::function<void()> quitter);
    ~Fenetre() override;

    void closeButtonPressed() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void moved() override;
    void lookAndFeelChanged() override;

    /** The items of the options menu. */
    enum Element
    {
        reglagesAudio = 1,
        enregistrement,
        chargement,
        parDefaut
    };

    juce::PopupMenu menuOptions() const;

    /** What choosing `element` in the options menu does. */
    void choisir (int element);

    void ouvrirReglagesAudio();
    void demanderEnregistrement();
    void demanderChargement();

    /** Loads or saves a state file, telling the user in a message box when it fails. */
    void charger (const juce::File&);
    void enregistrer (const juce::File&);

    juce::AudioProcessorEditor* editeur() const noexcept;
    Bandeau& bandeau() noexcept;

    juce::TextButton boutonOptions;

    /** Whether the file choosers are the desktop's own where it has them;
        the tests use the framework's, whose every text they can read. */
    bool dialoguesDuSysteme = true;

    std::unique_ptr<juce::FileChooser> selecteur;
    juce::Component::SafePointer<juce::DialogWindow> dialogueAudio;
    juce::ComponentBoundsConstrainer limites;

private:
    class Contenu;

    void valueChanged (juce::Value&) override;

    /** The window's limits from the plug-in window's, its title bar and
        strip, told to the window manager. */
    void actualiserLimites();
    void traduireBoutonsDeTitre();
    void avertir (const juce::String& titre, const juce::String& message);
    juce::File dernierFichier() const;
    void retenir (const juce::File&);

    Hote& hote;
    juce::PropertySet* const reglages;
    std::function<void()> quitter;
    Contenu* contenu = nullptr;     // owned by the window
    juce::Value entreeCoupee;

    // The window system peer the limits were last told through, by its id:
    // the framework writes its own hints again at a new peer's first paint.
    juce::uint32 pairInforme = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Fenetre)
};
}
