#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace essais
{
/** Stands where a window's peer would: holds a component, records the areas
    its repaints ask for, and paints just those into a picture it keeps from
    one frame to the next, as a peer does on screen. `echelle` is the ratio of
    physical pixels to the component's units. */
class Ecran : public juce::Component
{
public:
    explicit Ecran (juce::Component& contenu, float echelle = 1.0f);
    ~Ecran() override;

    /** Paints the areas asked for since the last frame, and forgets them. */
    void peindre();

    /** The present state painted whole, into a new picture. */
    juce::Image toutPeindre() const;

    /** The areas asked for since the last frame, in the component's units. */
    const juce::RectangleList<int>& demandes() const noexcept { return zones; }

    juce::Image image;

private:
    juce::Component& contenu;
    const float echelle;
    juce::RectangleList<int> zones;
};

/** How many pixels differ between two pictures of the same size (all of them if the sizes differ). */
int pixelsDifferents (const juce::Image& a, const juce::Image& b);
}
