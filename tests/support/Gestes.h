#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace essais
{
/** Counts the gestures a host would see on the parameters it listens to,
    from whichever thread they come. */
struct Gestes : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int, bool debut) override { ++(debut ? debuts : fins); }

    std::atomic<int> debuts { 0 }, fins { 0 };
};
}
