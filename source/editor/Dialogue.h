#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace orvanel
{
/** A question asked inside the window: a card over a veil that covers the
    whole window, with a title, a text, an optional field and its buttons.
    Modal while it is shown; the first button answers 1, Return presses it,
    "Annuler" (or Escape) answers 0.

    Inside the window rather than a window of its own: a host keeps a
    plug-in's windows in its own, and a desktop window would need a window
    manager's help to stay above it. */
class Dialogue final : public juce::Component
{
public:
    struct Bouton
    {
        juce::String libelle;
        int reponse;
    };

    Dialogue (const juce::String& titre, const juce::String& texte, std::vector<Bouton> boutons, bool avecChamp);

    /** Covers `parent`, takes the keyboard and waits for an answer. */
    void montrer (juce::Component& parent, std::function<void (int)> apres);

    void paint (juce::Graphics&) override;
    void resized() override;
    void parentSizeChanged() override;
    bool keyPressed (const juce::KeyPress&) override;

    /** The dialog holds the window it covers, not the others: the
        framework's modal state is the whole process's, which a second
        window on the instance, or another instance's, shares. */
    bool canModalEventBeSentToComponent (const juce::Component*) override;

    const juce::String texte;
    std::unique_ptr<juce::TextEditor> champ;        // when a name is asked
    std::vector<std::unique_ptr<juce::TextButton>> boutons;

private:
    juce::Rectangle<int> carte;
    juce::TextLayout mise;
};
}
