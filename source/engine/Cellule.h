#pragma once

#include <cmath>

namespace orvanel
{
/** One second-order filter section in transposed direct form II, in double
    precision. Two identical sections in series make a fourth-order
    Linkwitz-Riley low-pass or high-pass.

    The field order is part of the design: the engine's kernel reads the
    coefficients and states by name, the crossover tree stores 24 of these.
*/
struct Cellule
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0;
    double a1 = 0.0, a2 = 0.0;
    double z1 = 0.0, z2 = 0.0;

    enum class Genre { passeBas, passeHaut };

    /** Coefficients of a low-pass and a high-pass Butterworth section
        (Q = 1/sqrt 2) at one frequency: they share one cosine and one sine. */
    struct Paire
    {
        double passeBas[3] {}, passeHaut[3] {}, a1 = 0.0, a2 = 0.0;

        Paire() noexcept = default;

        Paire (double frequence, double echantillonnage) noexcept
        {
            const double f = std::fmin (frequence, 0.45 * echantillonnage);
            const double w = 6.283185307179586 * f / echantillonnage;
            const double c = std::cos (w);
            const double s = std::sin (w);
            const double alpha = s / 1.4142135623730951;
            const double a0 = 1.0 + alpha;

            passeBas[0] = (1.0 - c) / 2.0 / a0;
            passeBas[1] = (1.0 - c) / a0;
            passeBas[2] = (1.0 - c) / 2.0 / a0;
            passeHaut[0] = (1.0 + c) / 2.0 / a0;
            passeHaut[1] = -(1.0 + c) / a0;
            passeHaut[2] = (1.0 + c) / 2.0 / a0;
            a1 = -2.0 * c / a0;
            a2 = (1.0 - alpha) / a0;
        }
    };

    /** Takes the coefficients of one kind from a designed pair; the states keep their values. */
    void concevoir (Genre genre, const Paire& paire) noexcept
    {
        const double* b = genre == Genre::passeBas ? paire.passeBas : paire.passeHaut;
        b0 = b[0];
        b1 = b[1];
        b2 = b[2];
        a1 = paire.a1;
        a2 = paire.a2;
    }

    /** Designs this section alone at `frequence` Hz, capped at 0.45 fs. */
    void concevoir (Genre genre, double frequence, double echantillonnage) noexcept
    {
        concevoir (genre, Paire (frequence, echantillonnage));
    }

    double traiter (double x) noexcept
    {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }

    void effacer() noexcept { z1 = z2 = 0.0; }
};

} // namespace orvanel
