#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace essais
{
/** A main input bus and a main output bus, as a host asks for them. */
inline juce::AudioProcessor::BusesLayout disposition (const juce::AudioChannelSet& entree, const juce::AudioChannelSet& sortie)
{
    juce::AudioProcessor::BusesLayout d;
    d.inputBuses.add (entree);
    d.outputBuses.add (sortie);
    return d;
}
}
