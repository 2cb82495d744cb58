#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <atomic>
#include <map>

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

/** The gestures open on each parameter, as the message thread sees them:
    whether every one that began has ended, none ended without beginning,
    and how deep they ever nested. */
struct JournalGestes : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override {}

    void parameterGestureChanged (int indice, bool debut) override
    {
        auto& n = ouverts[indice];
        n += debut ? 1 : -1;
        profondeur = std::max (profondeur, n);
        negatif = negatif || n < 0;
    }

    bool equilibres() const
    {
        return ! negatif && std::all_of (ouverts.begin(), ouverts.end(), [] (const auto& o) { return o.second == 0; });
    }

    std::map<int, int> ouverts;
    int profondeur = 0;
    bool negatif = false;
};
}
