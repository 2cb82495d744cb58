#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace quilmet::autoreglage
{
/** The outcome of one analysis: the proposed values, or why there are none. */
struct Resultat
{
    /** Parameter ID and plain (not normalised) value; eleven pairs on success, none on failure. */
    std::vector<std::pair<juce::String, float>> valeurs;

    /** Summary shown once the proposal is applied; empty on failure. */
    juce::String texte;

    /** Empty on success; otherwise the reason, without the "Auto : " prefix. */
    juce::String erreur;
};
}
