#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace outil
{
/** A preset as `--preset NOM` finds it. */
struct Preset
{
    std::vector<std::pair<juce::String, float>> valeurs;    // (ID, value), in parameter order
    juce::StringArray notes;                                // for stderr: the user presets it hides
};

/** The preset `--preset nom` names. A factory preset first, whatever the
    case of its letters: it hides any user preset of that name, which the
    notes say. Then one of the user's (prereglages::dossier()): the one of
    exactly that name, else the only one that matches whatever the case.
    Throws ErreurUsage when none does, when several match only case aside,
    or when the file of that exact name does not read (with why). */
Preset trouverPreset (const juce::String& nom);

/** The factory preset (its index) that hides a user preset of this name
    from --preset, or -1. */
int masquant (const juce::String& nomPersonnel);

/** What the user is told about such a user preset, in French. */
juce::String noteMasque (const juce::String& nomPersonnel, int usine);
}
