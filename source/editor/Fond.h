#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace quilmet::decor
{
/** A card whose drop shadow is baked into the background. */
struct Ombre
{
    juce::Rectangle<float> zone;
    float rayon = 0.0f;
};

/** The window background: a picture scaled to cover the area, with the
    cards' shadows, rendered once per size at physical pixels and then blitted.
    Message thread only. */
class Fond
{
public:
    Fond (const void* donnees, size_t taille);

    /** New card shadows; the next paint renders again. */
    void poserOmbres (std::vector<Ombre> nouvelles);

    void dessiner (juce::Graphics&, int largeur, int hauteur);

    const void* donnees;
    size_t taille;
    juce::Image image;     // the decoded picture, null until needed
    juce::Image cache;     // the rendered background, null when stale
    std::vector<Ombre> ombres;
};
}
