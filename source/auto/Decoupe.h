#pragma once

#include "engine/Cellule.h"
#include "engine/Reglages.h"

#include <cmath>

namespace orvanel::autostereo
{
/** The measurement's own four-band splitter: a cascade of Linkwitz-Riley
    splits at COUPES, lowest first, without phase compensation (only
    energies are used). Pairs: LP/HP f0, LP/HP f1, LP/HP f2. */
class Decoupe
{
public:
    explicit Decoupe (double sampleRate) noexcept
    {
        for (int k = 0; k < 3; ++k)
        {
            const Cellule::Paire paire (std::fmin ((double) COUPES[k], 0.45 * sampleRate), sampleRate);

            for (int i = 0; i < 2; ++i)
            {
                cellules[4 * k + i].concevoir (Cellule::Genre::passeBas, paire);
                cellules[4 * k + 2 + i].concevoir (Cellule::Genre::passeHaut, paire);
            }
        }
    }

    void separer (double x, double* sorties) noexcept
    {
        sorties[0] = deux (0, x);
        const double h = deux (2, x);
        sorties[1] = deux (4, h);
        const double h2 = deux (6, h);
        sorties[2] = deux (8, h2);
        sorties[3] = deux (10, h2);
    }

private:
    double deux (int premiere, double x) noexcept
    {
        return cellules[premiere + 1].traiter (cellules[premiere].traiter (x));
    }

    Cellule cellules[12];
};
}
