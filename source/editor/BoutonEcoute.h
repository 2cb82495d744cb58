#pragma once

#include "OrvanelEditor.h"

/** A listening toggle: a band's solo ("S" beside its title), or one of the
    output's modes (sides alone, mid alone, mono).

    A solo acts on release: a click solos its band alone (or un-solos it if it
    was the only one), with Ctrl (Cmd on macOS) it adds the band to the soloed
    ones or takes it out. A mode acts on press: a quick click latches it (or
    unlatches it), a press held past `MOMENTANE_MS` lasts only as long as it is
    held.

    Every change goes straight to the processor's `ecoute`; the light is what
    the window's last tick read back from it (`suivre`), never the button's
    own idea. */
class OrvanelEditor::BoutonEcoute final : public juce::Component,
                                          public juce::SettableTooltipClient
{
public:
    enum class Role { solo, cotes, milieu, mono };

    BoutonEcoute (OrvanelProcessor&, Role, int bande, juce::String libelle);

    /** A mode still held down when the button goes (its window closes) is
        let go as the release would: no other window inherits it. */
    ~BoutonEcoute() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** Whether this button is lit for `ecoute`. */
    bool allumePour (const orvanel::Ecoute& ecoute) const noexcept;

    /** At each tick: takes the light from the listening read back, repaints on a change. */
    void suivre (const orvanel::Ecoute& ecoute);

    /** A press held at least this long is momentary: released, it is off. */
    static constexpr int MOMENTANE_MS = 300;

    OrvanelProcessor& processeur;
    const Role role;
    const int bande;
    const juce::String libelle;
    bool allume = false, survol = false;

private:
    /** `e` with this button's mode on or off. */
    orvanel::Ecoute avec (orvanel::Ecoute e, bool actif) const noexcept;
    void poser (const orvanel::Ecoute&);

    int sourcePressee = -1;       // the pointer holding a mode's button
    bool actifAvantPression = false;
    juce::Time debutPression;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BoutonEcoute)
};
