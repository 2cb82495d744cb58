#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace orvanel
{
/** A small field opened in place over a value, for typing it exactly.

    Enter applies what the reader accepts and closes; a text the reader
    refuses stays open with the reason in the field, the setting untouched;
    Escape, a click anywhere else or the window losing the keyboard closes it
    without a change. The field takes the keyboard only while it is open and
    gives it back when it closes, so that the host's shortcuts work the rest
    of the time. The owner adds it as a hidden child and calls `ouvrir`. */
class ChampValeur final : public juce::TextEditor
{
public:
    using Lecteur = std::function<std::optional<float> (const juce::String&)>;
    using Application = std::function<void (float)>;

    ChampValeur();
    ~ChampValeur() override;

    /** Shows the field over `zone` of its parent with `texte` selected. */
    void ouvrir (juce::Rectangle<int> zone, const juce::String& texte, Lecteur lire, Application appliquer,
                 const juce::String& refus);

    /** Hides the field and lets the keyboard go, without applying anything. */
    void fermer();

    bool ouvert() const noexcept { return isVisible(); }

    /** Whether the field shows a refusal rather than what was typed. */
    bool refuse() const noexcept { return enRefus; }

private:
    void valider();

    /** Watches every click of the process while the field is open: one
        outside it closes the field, as a click elsewhere in a form does. */
    struct Veilleur final : juce::MouseListener
    {
        explicit Veilleur (ChampValeur& c) : champ (c) {}
        void mouseDown (const juce::MouseEvent&) override;
        ChampValeur& champ;
    };

    Veilleur veilleur { *this };
    Lecteur lecteur;
    Application application;
    juce::String texteRefus;
    bool enRefus = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChampValeur)
};
}
