#pragma once

#include "engine/Reglages.h"

#include <array>
#include <vector>

namespace essais
{
/** The width engine written straight from its formulas, one sample at a time
    with scalar double-precision sections: the oracle the real engine is
    compared with, bit for bit, and the baseline of its benchmark.
*/
class MoteurReference
{
public:
    struct Section
    {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;

        double traiter (double x)
        {
            const double y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            return y;
        }
    };

    struct Arbre
    {
        std::array<Section, 24> s;

        void regler (const double* f, double fs);
        void separer (double x, double* sorties);
    };

    void preparer (double sampleRate);
    void traiter (float* gauche, float* droite, int nombre, const orvanel::Reglages&);

    // Display values, as plain numbers.
    float correlation = 1.0f;
    float largeurs[4] {};
    float niveaux[4] { -100, -100, -100, -100 };
    std::vector<float> pointsGauche = std::vector<float> (2048), pointsDroite = std::vector<float> (2048);
    int dernierPoint = 0;

    double frequencesActives[3] {};
    Arbre arbreMilieu, arbreCote;

private:
    double fs = 48000;
    double frequencesLissees[3] {};
    float gains[4] { 1, 1, 1, 1 };
    float coefGain = 0, coefFrequence = 0, melange = 0, pasMelange = 0;
    double energieSortie[2] {}, produitSortie = 0, coefEnergie = 0;
    double energieMilieu[4] {}, energieCote[4] {};
};
}
