/*
 * Splits mid and side into four bands with cascaded second-order filters, scales each side band by
 * a gain, and rebuilds left and right one sample at a time. preparer must run before traiter,
 * which takes the logarithm of the smoothed frequencies and divides by the active ones, all zero
 * at first. Both trees share the same frequencies, so mid and side get equal phase shifts and
 * still combine into left and right. Filter states, gains, fade and energies carry over between
 * calls.
 */
#include "MoteurReference.h"

#include <algorithm>
#include <cmath>

namespace essais
{
namespace
{
    // Second-order Butterworth by the bilinear transform: dividing the sine by the square root of
    // two sets Q to 0.707. All coefficients are divided by a0, which Section::traiter takes as 1.
    void concevoir (MoteurReference::Section& c, bool passeBas, double f, double fs)
    {
        // Keeps the cutoff below half the sample rate, where the design breaks down: at 22050 Hz a
        // cutoff of 16000 becomes 9922.5.
        f = std::min (f, 0.45 * fs);
        const double w = 6.283185307179586 * f / fs;
        const double cw = std::cos (w), sw = std::sin (w);
        const double alpha = sw / 1.4142135623730951;
        const double a0 = 1 + alpha;

        if (passeBas)
        {
            c.b0 = (1 - cw) / 2 / a0;
            c.b1 = (1 - cw) / a0;
            c.b2 = (1 - cw) / 2 / a0;
        }
        else
        {
            c.b0 = (1 + cw) / 2 / a0;
            c.b1 = -(1 + cw) / a0;
            c.b2 = (1 + cw) / 2 / a0;
        }

        c.a1 = -2 * cw / a0;
        c.a2 = (1 - alpha) / a0;
    }
}

// Changes the coefficients only; z1 and z2 stay, so traiter can retune in the middle of a signal.
void MoteurReference::Arbre::regler (const double* f, double frequenceEchantillonnage)
{
    // Pairs: LP/HP f1, LP/HP f2, LP/HP f3, then LP/HP f2, LP/HP f3, LP/HP f3.
    const int frequence[12] { 0, 0, 1, 1, 2, 2, 1, 1, 2, 2, 2, 2 };

    // Pair p fills sections 2p and 2p + 1 with the same filter, which makes a fourth-order
    // Linkwitz-Riley slope: p = 7 gives sections 14 and 15, high-pass at f[1].
    for (int p = 0; p < 12; ++p)
        for (int k = 0; k < 2; ++k)
            concevoir (s[(size_t) (2 * p + k)], p % 2 == 0, f[frequence[p]], frequenceEchantillonnage);
}

// Sections keep state, so each pair must run exactly once per sample.
void MoteurReference::Arbre::separer (double x, double* sorties)
{
    auto paire = [this] (int i, double v) { return s[(size_t) i + 1].traiter (s[(size_t) i].traiter (v)); };

    const double L = paire (0, x);
    // Low-pass plus high-pass at one frequency is an all-pass. It gives the lowest band the phase
    // shift that the upper bands get from their splits, so the four outputs add up with a flat
    // level.
    const double A = paire (12, L) + paire (14, L);
    sorties[0] = paire (16, A) + paire (18, A);

    const double H = paire (2, x);
    const double M = paire (4, H);
    sorties[1] = paire (20, M) + paire (22, M);

    const double U = paire (6, H);
    sorties[2] = paire (8, U);
    sorties[3] = paire (10, U);
}

void MoteurReference::preparer (double sampleRate)
{
    fs = sampleRate > 1000 ? sampleRate : 48000;
    coefGain = (float) (1 - std::exp (-1 / (0.02 * fs)));
    // The frequencies move once every 32 samples, hence the 32 in the exponent for a 50 ms time
    // constant.
    coefFrequence = (float) (1 - std::exp (-32 / (0.05 * fs)));
    pasMelange = (float) (1 / (0.02 * fs));
    coefEnergie = 1 - std::exp (-1 / (0.3 * fs));

    const double depart[3] { 120, 800, 5000 };

    for (int i = 0; i < 3; ++i)
        frequencesActives[i] = frequencesLissees[i] = depart[i];

    for (auto* a : { &arbreMilieu, &arbreCote })
    {
        a->regler (frequencesActives, fs);

        for (auto& c : a->s)
            c.z1 = c.z2 = 0;
    }

    std::fill (gains, gains + 4, 1.0f);
    melange = 0;
    energieSortie[0] = energieSortie[1] = produitSortie = 0;
    std::fill (energieMilieu, energieMilieu + 4, 0.0);
    std::fill (energieCote, energieCote + 4, 0.0);
    std::fill (largeurs, largeurs + 4, 0.0f);
    std::fill (niveaux, niveaux + 4, -100.0f);
    correlation = 1;
    dernierPoint = 0;
}

void MoteurReference::traiter (float* gauche, float* droite, int nombre, const orvanel::Reglages& r)
{
    if (nombre <= 0 || gauche == nullptr || droite == nullptr)
        return;

    float g[4];
    float a = 0;

    for (int b = 0; b < 4; ++b)
    {
        const float E = r.elargir[b], Mo = r.mono[b];
        // A negative setting is neutral. With elargir 50 and mono 25 the gain is 1.5 * 0.75 =
        // 1.125; the range is 0 to 2.
        const float large = E < 0 ? 1.0f : 1.0f + std::min (E, 100.0f) / 100.0f;
        const float etroit = Mo < 0 ? 1.0f : 1.0f - std::min (Mo, 100.0f) / 100.0f;
        g[b] = etroit * large;

        if (std::abs (g[b] - 1.0f) > 1e-6f)
            a = 1;
    }

    float f[3] { r.coupes[0], r.coupes[1], r.coupes[2] };
    std::sort (f, f + 3);

    for (auto& v : f)
        v = std::min (std::max (v, 30.0f), 16000.0f);

    // Neighbours are kept a ratio of 1.5 apart, first by pushing up, then by pushing down from the
    // ceiling: 12000, 13000, 14000 becomes 12000, 18000, 27000, then about 7111, 10667, 16000.
    f[1] = std::max (f[1], 1.5f * f[0]);
    f[2] = std::max (f[2], 1.5f * f[1]);
    f[2] = std::min (f[2], 16000.0f);
    f[1] = std::min (f[1], f[2] / 1.5f);
    f[0] = std::min (f[0], f[1] / 1.5f);

    const double lnCible[3] { std::log ((double) f[0]), std::log ((double) f[1]), std::log ((double) f[2]) };
    int k = dernierPoint;

    for (int i = 0; i < nombre; ++i)
    {
        if (i % 32 == 0)
        {
            bool change = false;

            for (int j = 0; j < 3; ++j)
            {
                const double lnV = std::log (frequencesLissees[j]);
                frequencesLissees[j] = std::exp (lnV + (lnCible[j] - lnV) * coefFrequence);

                if (std::abs (frequencesLissees[j] / frequencesActives[j] - 1) > 0.0005)
                {
                    frequencesActives[j] = frequencesLissees[j];
                    change = true;
                }
            }

            if (change)
            {
                arbreMilieu.regler (frequencesActives, fs);
                arbreCote.regler (frequencesActives, fs);
            }
        }

        const float xL = gauche[i], xR = droite[i];
        const double m = ((double) xL + xR) * 0.5, s = ((double) xL - xR) * 0.5;
        double Mb[4], Sb[4];
        arbreMilieu.separer (m, Mb);
        arbreCote.separer (s, Sb);

        for (int b = 0; b < 4; ++b)
        {
            // Taken before the gains, so the displayed widths and levels describe the input.
            energieMilieu[b] += (Mb[b] * Mb[b] - energieMilieu[b]) * coefEnergie;
            energieCote[b] += (Sb[b] * Sb[b] - energieCote[b]) * coefEnergie;
        }

        for (int b = 0; b < 4; ++b)
            gains[b] += (g[b] - gains[b]) * coefGain;

        if (a > melange)
            melange = std::min (melange + pasMelange, a);
        else
            melange = std::max (melange - pasMelange, a);

        float yL = xL, yR = xR;

        // At zero the input goes out untouched, without the phase shift of the filters; the fade
        // smooths the passage between the two.
        if (melange > 0)
        {
            const double M = Mb[0] + Mb[1] + Mb[2] + Mb[3];
            const double S = gains[0] * Sb[0] + gains[1] * Sb[1] + gains[2] * Sb[2] + gains[3] * Sb[3];
            const double pL = M + S, pR = M - S;
            yL = (float) (xL + melange * (pL - xL));
            yR = (float) (xR + melange * (pR - xR));
        }

        gauche[i] = yL;
        droite[i] = yR;

        energieSortie[0] += ((double) yL * yL - energieSortie[0]) * coefEnergie;
        energieSortie[1] += ((double) yR * yR - energieSortie[1]) * coefEnergie;
        produitSortie += ((double) yL * yR - produitSortie) * coefEnergie;

        k = (k + 1) % 2048;
        pointsGauche[(size_t) k] = yL;
        pointsDroite[(size_t) k] = yR;
    }

    dernierPoint = k;

    const double v = std::sqrt (energieSortie[0] * energieSortie[1]);
    correlation = v > 1e-12 ? (float) std::max (std::min (produitSortie / v, 1.0), -1.0) : 1.0f;

    for (int b = 0; b < 4; ++b)
    {
        // Side without mid has no finite ratio and shows as 10, silence as 0.
        largeurs[b] = energieMilieu[b] > 1e-14 ? (float) std::sqrt (energieCote[b] / energieMilieu[b])
                                               : (energieCote[b] > 1e-14 ? 10.0f : 0.0f);
        niveaux[b] = (float) (10 * std::log10 (energieMilieu[b] + energieCote[b] + 1e-20));
    }
}
}
