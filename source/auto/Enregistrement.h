#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace quilmet::autoreglage
{
/** Peak below which a block counts as silence (about -60 dBFS): the Auto
    setting skips such blocks, so pauses do not use up its listening time. */
inline constexpr float SEUIL_SILENCE = 0.001f;

/** The capture rule of the Auto setting: copies the block into `capture` from
    frame `ecrits` on, unless it is silent, empty, flagged as cleared or holds
    a sample that is not finite.
    Capture channel c takes input channel min (c, last input channel).
    Returns the number of frames recorded (0 to the room left).
    Real-time safe: no allocation, no lock. */
int enregistrer (const juce::AudioBuffer<float>& entree, juce::AudioBuffer<float>& capture, int ecrits) noexcept;
}
