#pragma once

#include "auto/Decoupe.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cmath>

namespace essais
{
/** Each band's left/right correlation computed the plain way: both channels
    split into the measurement's bands, sum lr / sqrt (sum l2 * sum r2) from
    frame `ignorer` on, frames that are not finite left out; 1 for a band
    where a channel is silent. */
inline std::array<double, 4> correlationsDirectes (const juce::AudioBuffer<float>& b, double fs, int ignorer = 0)
{
    orvanel::autostereo::Decoupe decoupeG (fs), decoupeD (fs);
    double lr[4] {}, l2[4] {}, r2[4] {}, bg[4], bd[4];

    for (int i = 0; i < b.getNumSamples(); ++i)
    {
        const double g = b.getSample (0, i), d = b.getSample (1, i);

        if (! std::isfinite (g) || ! std::isfinite (d))
            continue;

        decoupeG.separer (g, bg);
        decoupeD.separer (d, bd);

        if (i >= ignorer)
            for (int k = 0; k < 4; ++k)
            {
                lr[k] += bg[k] * bd[k];
                l2[k] += bg[k] * bg[k];
                r2[k] += bd[k] * bd[k];
            }
    }

    std::array<double, 4> c {};
    for (int k = 0; k < 4; ++k)
        c[(size_t) k] = l2[k] > 1e-30 && r2[k] > 1e-30 ? lr[k] / std::sqrt (l2[k] * r2[k]) : 1.0;
    return c;
}
}
