#pragma once

#include "Parametres.h"

#include <array>
#include <utility>
#include <vector>

namespace orvanel::programmes
{
/** A factory program: a name from the host's preset menu and a complete
    setting of the eleven parameters. */
struct Programme
{
    const char* nom;                            // UTF-8, shown as it stands
    float valeurs[parametres::NOMBRE];          // in the order of parametres::ids()
};

/** The factory programs, in menu order; the first one is the defaults.
    Why each sounds as it does is told in the README. */
inline constexpr std::array<Programme, 7> USINE {{
    //                          coupe1..3            élargir, mono: grave, bas-médium, haut-médium, aigu
    { "Neutre",              { 120, 800, 5000,    0,   0,    0,  0,     0,  0,     0,  0 } },
    { "Basses en mono",      { 120, 800, 5000,    0, 100,    0,  0,     0,  0,     0,  0 } },
    { "Mix plus large",      { 120, 800, 5000,    0, 100,   15,  0,    30,  0,    40,  0 } },
    { "Voix au centre",      { 150, 2500, 8000,   0, 100,    0, 40,     0, 25,    15,  0 } },
    { "Bus de batterie",     { 150, 1200, 6000,   0, 100,    0, 20,     0,  0,    30,  0 } },
    { "Pads très larges",    { 150, 800, 5000,    0, 100,   60,  0,   100,  0,   100,  0 } },
    { "Vérification mono",   { 120, 800, 5000,    0, 100,    0, 100,    0, 100,    0, 100 } },
}};

/** What the host's program list shows after the factory programs, for
    settings that are none of them; choosing it changes nothing. */
inline constexpr const char* AUCUN = "Aucun préréglage";

/** The program's name as text. */
juce::String nom (const Programme&);

/** Whether two names are the same whatever the case of their letters,
    accented capitals included, in any locale. Accents count. */
bool egauxSansCasse (const juce::String&, const juce::String&) noexcept;

/** Index of the program with this name, or -1; with `sansCasse`, as
    egauxSansCasse compares (a name typed in a shell). */
int trouver (const juce::String& nom, bool sansCasse = false);

/** Index of the factory program whose eleven values these are, as a
    host's setting of them holds them (parametres::memes); or -1. */
int correspondant (const parametres::Valeurs&);

/** The program's eleven settings as (ID, value) pairs, in parameter order. */
std::vector<std::pair<juce::String, float>> valeurs (const Programme&);
}
