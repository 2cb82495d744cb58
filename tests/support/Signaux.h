#pragma once

#include "engine/Moteur.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cmath>

namespace essais
{
/** A stereo buffer whose mid and side carry independent noises split into the
    four default bands, each band at its own level: `milieu[k]` and `cote[k]`
    are amplitudes, so the side-to-mid ratio of band k is about
    20 log10 (cote[k] / milieu[k]) dB. */
inline juce::AudioBuffer<float> bruitParBande (double fs, double secondes,
                                               std::array<double, 4> milieu, std::array<double, 4> cote, int graine = 1)
{
    const int n = (int) (fs * secondes);
    juce::AudioBuffer<float> tampon (2, n);
    orvanel::Moteur::Arbre arbreM, arbreC;
    const double f[3] { 120, 800, 5000 };
    arbreM.regler (f, fs);
    arbreC.regler (f, fs);
    juce::Random aleatoire (graine);
    double bm[4], bc[4];

    for (int i = 0; i < n; ++i)
    {
        arbreM.separer (aleatoire.nextDouble() - 0.5, bm);
        arbreC.separer (aleatoire.nextDouble() - 0.5, bc);
        double m = 0, c = 0;

        for (int k = 0; k < 4; ++k)
        {
            m += milieu[(size_t) k] * bm[k];
            c += cote[(size_t) k] * bc[k];
        }

        tampon.setSample (0, i, (float) (m + c));
        tampon.setSample (1, i, (float) (m - c));
    }

    return tampon;
}

/** Side amplitude giving band k the ratio `db` for a mid amplitude of 1. */
inline double coteDb (double db) { return std::pow (10.0, db / 20.0); }
}
