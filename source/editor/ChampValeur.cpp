/*
 * Shows a text field over a value, passes what was typed to a reader, then applies the result or
 * stays open with the reason for refusal. Opening stores both callbacks and starts watching clicks
 * across the process. Enter goes through them, while Escape, lost focus and outside clicks only
 * close, which also ends the watch.
 */
#include "ChampValeur.h"
#include "PluginEditor.h"

namespace orvanel
{
ChampValeur::ChampValeur()
{
    setMultiLine (false);
    setJustification (juce::Justification::centred);
    setIndents (4, 1);
    setSelectAllWhenFocused (true);
    setFont (chasse (11.0f, true));
    setInputRestrictions (40);

    onReturnKey = [this] { valider(); };
    onEscapeKey = [this] { fermer(); };
    onFocusLost = [this] { fermer(); };
    onTextChange = [this]
    {
        // The refusal text is set without a change message, so it does not clear itself; the first
        // edit after it brings back the normal colours.
        if (enRefus)
        {
            enRefus = false;
            setColour (juce::TextEditor::highlightedTextColourId, paletteActuelle->texte);
            applyColourToAllText (paletteActuelle->texte);
        }
    };
}

ChampValeur::~ChampValeur()
{
    juce::Desktop::getInstance().removeGlobalMouseListener (&veilleur);
}

void ChampValeur::ouvrir (juce::Rectangle<int> zone, const juce::String& texte, Lecteur lire, Application appliquer,
                          const juce::String& refus)
{
    lecteur = std::move (lire);
    application = std::move (appliquer);
    texteRefus = refus;
    enRefus = false;

    const auto& p = *paletteActuelle;
    setColour (juce::TextEditor::backgroundColourId, p.fond);
    setColour (juce::TextEditor::textColourId, p.texte);
    setColour (juce::TextEditor::highlightColourId, p.accentCitron.withAlpha ((juce::uint8) 0x40));
    setColour (juce::TextEditor::highlightedTextColourId, p.texte);
    setColour (juce::TextEditor::outlineColourId, p.accentCitron);
    setColour (juce::TextEditor::focusedOutlineColourId, p.accentCitron);
    setColour (juce::CaretComponent::caretColourId, p.texte);

    setBounds (zone);
    setText (texte, false);
    applyColourToAllText (p.texte);
    setVisible (true);
    toFront (false);
    selectAll();

    juce::Desktop::getInstance().addGlobalMouseListener (&veilleur);
    grabKeyboardFocus();
}

void ChampValeur::fermer()
{
    // Hiding the field can cause a loss of focus and so a second call, which stops here, as do
    // calls made while it is closed.
    if (! isVisible())
        return;

    juce::Desktop::getInstance().removeGlobalMouseListener (&veilleur);
    setVisible (false);
    enRefus = false;

    // Hidden, it has already lost the keyboard; what is left is to make sure
    // no other part of the window holds it.
    if (auto* fenetre = getTopLevelComponent(); fenetre != nullptr && fenetre->hasKeyboardFocus (true))
        juce::Component::unfocusAllComponents();
}

void ChampValeur::valider()
{
    // Tests whether there is a value, not the value itself, so a 0 from the reader is applied; an
    // empty reader counts as a refusal.
    if (const auto valeur = lecteur ? lecteur (getText()) : std::nullopt)
    {
        // Copied first, so that an action which opens the field again can replace the member
        // without destroying the function being run.
        const auto appliquer = application;
        fermer();
        appliquer (*valeur);
        return;
    }

    enRefus = true;
    setText (texteRefus, false);
    setColour (juce::TextEditor::highlightedTextColourId, paletteActuelle->erreur);
    applyColourToAllText (paletteActuelle->erreur);
    selectAll();
}

void ChampValeur::Veilleur::mouseDown (const juce::MouseEvent& e)
{
    if (e.eventComponent != &champ && ! champ.isParentOf (e.eventComponent))
        champ.fermer();
}
}
