#include "Enregistrement.h"

#include <algorithm>
#include <cmath>

namespace quilmet::autoreglage
{
namespace
{
    /** The block's peak magnitude over all channels, or infinity when a
        sample is not finite (NaN would slip through any comparison). */
    float crete (const juce::AudioBuffer<float>& entree, int n) noexcept
    {
        float plusGrande = 0.0f;

        for (int c = 0; c < entree.getNumChannels(); ++c)
        {
            const float* x = entree.getReadPointer (c);

            for (int i = 0; i < n; ++i)
            {
                if (! std::isfinite (x[i]))
                    return INFINITY;

                plusGrande = std::max (plusGrande, std::abs (x[i]));
            }
        }

        return plusGrande;
    }
}

int enregistrer (const juce::AudioBuffer<float>& entree, juce::AudioBuffer<float>& capture, int ecrits) noexcept
{
    const int n = entree.getNumSamples();
    const int place = capture.getNumSamples() - ecrits;

    if (n < 1 || place < 1 || entree.getNumChannels() < 1 || entree.hasBeenCleared())
        return 0;

    // Silent blocks are pauses; a block with NaN or infinity in it is a fault
    // upstream, and one such sample would spoil every band's measurement.
    // Neither is recorded.
    const float c = crete (entree, n);

    if (c < SEUIL_SILENCE || std::isinf (c))
        return 0;

    const int k = std::min (place, n);

    for (int ch = 0; ch < capture.getNumChannels(); ++ch)
        juce::FloatVectorOperations::copy (capture.getWritePointer (ch, ecrits),
                                           entree.getReadPointer (std::min (ch, entree.getNumChannels() - 1)), k);

    return k;
}
}
