#pragma once

#include "Membre.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace quilmet::reseau
{
/** Binds the member to the parameter tree: the published list, and settings
    received by normalised or raw value (one host gesture each). The hooks
    hold a reference to the tree: the owner stops the member first. */
void brancher (Membre& membre, juce::AudioProcessorValueTreeState& arbre);

/** The parameter list as the link publishes it. */
juce::var listeParametres (juce::AudioProcessor& processeur);
}
