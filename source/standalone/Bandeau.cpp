/*
 * Lays out and paints the muted-input strip, and hands its button's click straight to the function
 * given at construction.
 */
#include "Bandeau.h"

namespace orvanel::autonome
{
Bandeau::Bandeau (std::function<void()> ouvrirReglages)
    : texte ({}, juce::String::fromUTF8 ("L'entrée audio est coupée pour éviter le larsen.")),
      bouton (juce::String::fromUTF8 ("Réglages…"))
{
    // Opaque promises that paint covers every pixel; its bottom line and the remaining rectangle
    // together do.
    setOpaque (true);

    texte.setColour (juce::Label::textColourId, juce::Colours::black);
    addAndMakeVisible (texte);

    bouton.setTooltip (juce::String::fromUTF8 ("Ouvre les réglages audio, où l'entrée peut être activée"));
    bouton.setWantsKeyboardFocus (false);
    bouton.onClick = std::move (ouvrirReglages);
    addAndMakeVisible (bouton);
}

void Bandeau::paint (juce::Graphics& g)
{
    auto r = getLocalBounds();
    g.setColour (juce::Colours::darkgoldenrod);
    g.fillRect (r.removeFromBottom (1));
    g.setColour (juce::Colours::lightgoldenrodyellow);
    g.fillRect (r);
}

void Bandeau::resized()
{
    // At a height of 30, the margin leaves 20 for both children.
    auto r = getLocalBounds().reduced (5);
    bouton.setBounds (r.removeFromRight (90));
    texte.setBounds (r);
}
}
