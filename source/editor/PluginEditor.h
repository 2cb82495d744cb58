#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orvanel
{
// The product's colours, from which the palettes are made.
inline const juce::Colour vert { 0xff34d399 };
inline const juce::Colour citron { 0xffa3e635 };
inline const juce::Colour vertFonce { 0xff059669 };
inline const juce::Colour citronFonce { 0xff65a30d };

/** Draws the logo: the bar icon, its left end at `position`'s x and centred on
    its y, then the word-mark; `taille` sets the scale (the header uses 15). */
void dessinerLogo (juce::Graphics&, juce::Point<float> position, float taille,
                   juce::Colour couleurTexte, juce::Colour couleurBas, juce::Colour couleurHaut);
}

/** The colours of one look. */
struct Palette
{
    juce::Colour fond, surface, panneau, trait, bordure, texte, texteDoux, texteDiscret,
                 valide, danger, erreur, alerte, accentVert, accentCitron, bouton, boutonVif,
                 elargirBase, elargirVif, monoVif, monoBase, logoTexte, logoVert, logoCitron, bulle;
};

extern const Palette SOMBRE;
extern const Palette CLAIR;

/** The palette in force, shared by every editor of the process (always CLAIR). */
extern const Palette* paletteActuelle;

/** For what lies directly on the background picture: SOMBRE over the light
    palette, otherwise the palette in force. */
const Palette& paletteDecor();

/** Whether `g` draws at a whole number of device pixels per unit (1, 2…):
    only then do rectangles on whole units meet without a shared, blended
    edge pixel. */
bool echelleEntiere (juce::Graphics& g);

/** The platform's default sans-serif typeface at `hauteur` pixels. */
juce::Font police (float hauteur, bool gras);

/** The platform's default monospaced typeface at `hauteur` pixels. */
juce::Font chasse (float hauteur, bool gras);

/** A toggle on the background picture, as the window's small buttons draw
    it: filled in the decor's lime when lit, outlined otherwise, brighter
    under the pointer. */
void dessinerPilule (juce::Graphics&, juce::Rectangle<int> zone, const juce::String& libelle,
                     bool allume, bool survol, float rayon, float taillePolice);

/** The logo's outlines, parsed once per process. */
struct Traces
{
    juce::Path icone, mot;
};

const Traces& lesTraces();
