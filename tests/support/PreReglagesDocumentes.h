#pragma once

// The factory presets as the README tells users about them, written here
// from that table rather than from the code's, so that a preset changed in
// the code and not in the documentation fails.

#include <juce_core/juce_core.h>

namespace essais
{
/** Limits in Hz, then élargir and mono in %, band by band from the lowest. */
struct PreReglageDocumente
{
    const char* nom;
    float limites[3], elargir[4], mono[4];

    /** The value documented for the parameter `id` ("coupe2", "mono4", …). */
    float valeur (const juce::String& id) const
    {
        const int n = id.getTrailingIntValue() - 1;
        return id.startsWith ("coupe") ? limites[n] : id.startsWith ("elargir") ? elargir[n] : mono[n];
    }
};

inline const PreReglageDocumente PRE_REGLAGES_DOCUMENTES[] {
    { "Neutre",            { 120, 800, 5000 },  { 0, 0, 0, 0 },      { 0, 0, 0, 0 } },
    { "Basses en mono",    { 120, 800, 5000 },  { 0, 0, 0, 0 },      { 100, 0, 0, 0 } },
    { "Mix plus large",    { 120, 800, 5000 },  { 0, 15, 30, 40 },   { 100, 0, 0, 0 } },
    { "Voix au centre",    { 150, 2500, 8000 }, { 0, 0, 0, 15 },     { 100, 40, 25, 0 } },
    { "Bus de batterie",   { 150, 1200, 6000 }, { 0, 0, 0, 30 },     { 100, 20, 0, 0 } },
    { "Pads très larges",  { 150, 800, 5000 },  { 0, 60, 100, 100 }, { 100, 0, 0, 0 } },
    { "Vérification mono", { 120, 800, 5000 },  { 0, 0, 0, 0 },      { 100, 100, 100, 100 } },
};
}
