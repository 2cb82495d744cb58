/*
 * Computes a forward Fourier transform, without scaling, by reordering the input and then merging
 * ever longer blocks.
 */
#pragma once

#include <cmath>
#include <complex>
#include <vector>

namespace essais
{
/** In-place radix-2 FFT of a power-of-two length, in double precision. */
inline void fft (std::vector<std::complex<double>>& x)
{
    const size_t n = x.size();

    /* j is i with its bits reversed: for n = 8, index 1 trades places with 4. The test i < j swaps
       each pair once. */
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;

        for (; j & bit; bit >>= 1)
            j ^= bit;

        j ^= bit;

        if (i < j)
            std::swap (x[i], x[j]);
    }

    for (size_t longueur = 2; longueur <= n; longueur <<= 1)
    {
        /* The rotation between neighbouring factors at this block length; w turns by it at each k. */
        const double angle = -2.0 * M_PI / (double) longueur;
        const std::complex<double> pas (std::cos (angle), std::sin (angle));

        for (size_t i = 0; i < n; i += longueur)
        {
            std::complex<double> w (1.0);

            for (size_t k = 0; k < longueur / 2; ++k)
            {
                const auto u = x[i + k];
                const auto v = x[i + k + longueur / 2] * w;
                x[i + k] = u + v;
                x[i + k + longueur / 2] = u - v;
                w *= pas;
            }
        }
    }
}
}
