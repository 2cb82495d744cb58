/*
 * Checks what mesurer reports for a stereo buffer: a side-to-mid ratio in decibels and a share of
 * the signal for four frequency bands. Sines and noise with a known answer go in, and the results
 * are compared exactly where a limit value is due and within a tolerance elsewhere. The noise is
 * seeded, so repeated runs see the same samples.
 */
#include "auto/AutoStereo.h"
#include "support/Signaux.h"

#include <gtest/gtest.h>

namespace
{
    using orvanel::autostereo::mesurer;

    juce::AudioBuffer<float> sinus (int canaux, double hz, double fs, int n)
    {
        juce::AudioBuffer<float> b (canaux, n);

        for (int c = 0; c < canaux; ++c)
            for (int i = 0; i < n; ++i)
                b.setSample (c, i, (float) (0.5 * std::sin (2 * M_PI * hz * i / fs)));

        return b;
    }

    juce::AudioBuffer<float> bruit (int canaux, int n, int graine)
    {
        juce::AudioBuffer<float> b (canaux, n);
        juce::Random a (graine);

        for (int c = 0; c < canaux; ++c)
            for (int i = 0; i < n; ++i)
                b.setSample (c, i, a.nextFloat() - 0.5f);

        return b;
    }
}

TEST (Mesure, SansCoteToutA300Negatif)
{
    auto stereo = bruit (2, 48000, 1);
    stereo.copyFrom (1, 0, stereo, 0, 0, 48000);

    // Neither input has any side: one is a single channel, the other carries the same samples
    // twice.
    for (const auto& b : { bruit (1, 48000, 2), stereo })
    {
        const auto m = mesurer (b, 48000, 0);
        double somme = 0;

        for (int k = 0; k < 4; ++k)
        {
            // The logarithm of a zero ratio would be minus infinity, so the expected result is the
            // finite floor of -300, compared exactly.
            EXPECT_EQ (m.rapportDb[k], -300.0) << k;
            somme += m.part[k];
        }

        // The spectrum is still described.
        EXPECT_NEAR (somme, 1.0, 1e-12);
        // White noise spreads its energy evenly over frequency, so the top band, being the widest,
        // holds more than half.
        EXPECT_GT (m.part[3], 0.5);
    }
}

TEST (Mesure, RienAMesurer)
{
    struct Cas { const char* nom; juce::AudioBuffer<float> b; int ignorer; };
    const Cas cas[] {
        { "vide", juce::AudioBuffer<float> (2, 0), 0 },
        { "silence", juce::AudioBuffer<float> (2, 4800), 0 },
        { "tout ignoré", bruit (2, 4800, 3), 4800 },
        { "plus qu'ignoré", bruit (2, 4800, 3), 10000 },
    };

    for (auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        auto b = c.b;

        // A sized AudioBuffer starts with undefined samples, so silence has to be written
        // explicitly, on a copy because the cases are const.
        if (std::string (c.nom) == "silence")
            b.clear();

        const auto m = mesurer (b, 48000, c.ignorer);

        for (int k = 0; k < 4; ++k)
        {
            EXPECT_EQ (m.part[k], 0.0);
            EXPECT_EQ (m.rapportDb[k], -300.0);
        }
    }
}

TEST (Mesure, CotePurA60)
{
    auto b = bruit (2, 48000, 4);

    // Right is the exact negative of left, so the mid cancels to zero and the ratio stops at its
    // ceiling of 60 dB.
    for (int i = 0; i < b.getNumSamples(); ++i)
        b.setSample (1, i, -b.getSample (0, i));

    const auto m = mesurer (b, 48000, 0);

    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (m.rapportDb[k], 60.0) << k;
}

TEST (Mesure, SinusDansSaBande)
{
    const auto m = mesurer (sinus (2, 2000, 48000, 48000), 48000, 0);
    EXPECT_GT (m.part[2], 0.99);
    EXPECT_LT (m.part[1], 0.01);
    EXPECT_LT (m.part[3], 0.01);
}

TEST (Mesure, RapportsParBandeConnus)
{
    // Neighbouring bands close enough that the crossovers' skirts barely matter.
    const std::array<double, 4> rapports { -4, -7, -5, -9 };
    std::array<double, 4> cote {};

    for (size_t k = 0; k < 4; ++k)
        cote[k] = essais::coteDb (rapports[k]);

    const auto b = essais::bruitParBande (48000, 4, { 1, 1, 1, 1 }, cote);
    const auto m = mesurer (b, 48000, 0);

    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR (m.rapportDb[k], rapports[(size_t) k], 1.0) << k;
}

TEST (Mesure, SansEtatEntreDeuxAppelsEtDeuxCanauxSeulement)
{
    auto b = bruit (3, 24000, 5);
    const auto premier = mesurer (b, 44100, 100);
    const auto second = mesurer (b, 44100, 100);

    // Another third channel changes nothing.
    auto autre = b;
    // Only channel index 2 is altered, so the results must match to the last bit.
    autre.applyGain (2, 0, 24000, -3.0f);
    const auto troisieme = mesurer (autre, 44100, 100);

    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ (premier.rapportDb[k], second.rapportDb[k]);
        EXPECT_EQ (premier.part[k], second.part[k]);
        EXPECT_EQ (premier.rapportDb[k], troisieme.rapportDb[k]);
        EXPECT_EQ (premier.part[k], troisieme.part[k]);
    }
}
