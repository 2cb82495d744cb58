#pragma once

#include "engine/Ecoute.h"
#include "engine/Reglages.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <string>
#include <vector>

namespace essais
{
/** Two channels of samples, as the engine takes them. */
struct Stereo
{
    std::vector<float> g, d;

    explicit Stereo (size_t n = 0) : g (n), d (n) {}
    size_t taille() const { return g.size(); }
};

/** `n` frames of noise whose side is 0.6 of its mid's spread, from `graine`. */
inline Stereo bruit (size_t n, int graine)
{
    Stereo s (n);
    juce::Random aleatoire (graine);

    for (size_t i = 0; i < n; ++i)
    {
        const float m = aleatoire.nextFloat() - 0.5f, c = 0.6f * (aleatoire.nextFloat() - 0.5f);
        s.g[i] = m + c;
        s.d[i] = m - c;
    }

    return s;
}

/** Every band's side with its own gain (2, 0.5, 0, 1.5), at the default crossovers. */
inline orvanel::Reglages reglagesDeBandes()
{
    orvanel::Reglages r;
    const float elargir[4] { 100, 0, 0, 50 }, mono[4] { 0, 50, 100, 0 };
    std::copy (elargir, elargir + 4, r.elargir);
    std::copy (mono, mono + 4, r.mono);
    return r;
}

/** A listening mode in words, for a failure's message. */
inline std::string decrire (const orvanel::Ecoute& e)
{
    return "solo " + std::to_string (e.solo) + ", signal " + std::to_string ((int) e.signal) + (e.mono ? ", mono" : "");
}
}
