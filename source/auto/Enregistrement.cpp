#include "Enregistrement.h"

namespace quilmet::autoreglage
{
int enregistrer (const juce::AudioBuffer<float>& entree, juce::AudioBuffer<float>& capture, int ecrits) noexcept
{
    const int n = entree.getNumSamples();
    const int place = capture.getNumSamples() - ecrits;

    if (n < 1 || place < 1 || entree.getNumChannels() < 1 || entree.hasBeenCleared())
        return 0;

    float crete = 0.0f;

    for (int c = 0; c < entree.getNumChannels(); ++c)
        crete = std::max (crete, entree.getMagnitude (c, 0, n));

    if (crete < SEUIL_SILENCE)
        return 0;

    const int k = std::min (place, n);

    for (int c = 0; c < capture.getNumChannels(); ++c)
        capture.copyFrom (c, ecrits, entree, std::min (c, entree.getNumChannels() - 1), 0, k);

    return k;
}
}
