#include "auto/AutoStereo.h"
#include "support/CorrelationsDirectes.h"
#include "support/Signaux.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>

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

    using essais::correlationsDirectes;

    /** Independent mid and side noises per band (`essais::bruitParBande`),
        each band's amplitudes scaled so that the four carry about the same
        energy (white noise puts most of it in the top band, whose skirt
        would then weigh in its neighbour), the right channel then scaled by
        `gainDroite`. Band k's correlation is sign (gainDroite) (m2 - c2) /
        (m2 + c2) whatever the gain, but a gain other than 1 gives mid and
        side a cross term: their energies alone no longer tell it. */
    struct Melange
    {
        const char* nom;
        std::array<double, 4> milieu, cote;
        float gainDroite;

        juce::AudioBuffer<float> signal (double secondes, int graine = 1) const
        {
            constexpr double egales[4] { 4, 1.7, 0.7, 0.33 };
            std::array<double, 4> m {}, c {};
            for (size_t k = 0; k < 4; ++k)
            {
                m[k] = egales[k] * milieu[k];
                c[k] = egales[k] * cote[k];
            }

            auto b = essais::bruitParBande (48000, secondes, m, c, graine);
            b.applyGain (1, 0, b.getNumSamples(), gainDroite);
            return b;
        }

        double attendue (int k) const
        {
            const double m2 = milieu[(size_t) k] * milieu[(size_t) k], c2 = cote[(size_t) k] * cote[(size_t) k];
            return (gainDroite < 0 ? -1.0 : 1.0) * (m2 - c2) / (m2 + c2);
        }
    };

    // One band in phase, one in between, one uncorrelated, one in opposite phase.
    const Melange MELANGES[] {
        { "une bande de chaque", { 1, 1, 1, 0 }, { 0, 0.5, 1, 1 }, 1.0f },
        { "droite plus faible", { 1, 1, 1, 0 }, { 0, 0.5, 1, 1 }, 0.3f },
        { "droite inversée et plus forte", { 1, 1, 1, 0 }, { 0, 0.5, 1, 1 }, -2.0f },
        { "grave large, aigus étroits", { 0.4, 1, 1, 1 }, { 1, 0.5, 0.2, 0 }, 0.7f },
    };
}

TEST (Mesure, CorrelationParBande)
{
    for (const auto& c : MELANGES)
    {
        SCOPED_TRACE (c.nom);
        const auto b = c.signal (4);
        const auto m = mesurer (b, 48000, 0);
        const auto directes = correlationsDirectes (b, 48000, 0);

        for (int k = 0; k < 4; ++k)
        {
            EXPECT_NEAR (m.correlation[k], directes[(size_t) k], 1e-9) << k;
            // What the signal was built with, give or take the noise and the
            // crossovers' skirts: some tenth of a neighbour's energy, whose
            // correlation may be two away, is measured in each band.
            EXPECT_NEAR (m.correlation[k], c.attendue (k), 0.15) << k;
        }
    }
}

TEST (Mesure, CorrelationSurLesTramesMesurees)
{
    // A loud head in the opposite sense, then the signal; ignored frames and
    // frames that are not finite must leave the correlation as they leave
    // the energies. The ignored part runs 50 ms into the signal, for the
    // head's ringing in the low band's filters.
    const auto& melange = MELANGES[1];
    auto tete = melange.signal (0.5, 2);
    tete.applyGain (0, 0, tete.getNumSamples(), 3.0f);
    tete.applyGain (1, 0, tete.getNumSamples(), -10.0f);
    const auto suite = melange.signal (3, 3);

    juce::AudioBuffer<float> b (2, tete.getNumSamples() + suite.getNumSamples());
    for (int ch = 0; ch < 2; ++ch)
    {
        b.copyFrom (ch, 0, tete, ch, 0, tete.getNumSamples());
        b.copyFrom (ch, tete.getNumSamples(), suite, ch, 0, suite.getNumSamples());
    }

    b.setSample (0, 30000, std::numeric_limits<float>::quiet_NaN());
    b.setSample (1, 60000, std::numeric_limits<float>::infinity());

    const int ignorer = tete.getNumSamples() + 2400;
    const auto m = mesurer (b, 48000, ignorer);
    const auto directes = correlationsDirectes (b, 48000, ignorer);

    // Chunks of any size: the same sums in the same order.
    orvanel::autostereo::Mesureur parMorceaux (48000, ignorer);
    for (int debut = 0, taille = 37; debut < b.getNumSamples(); debut += taille, taille = taille * 3 % 5000 + 1)
    {
        const int n = std::min (taille, b.getNumSamples() - debut);
        juce::AudioBuffer<float> morceau (b.getArrayOfWritePointers(), 2, debut, n);
        parMorceaux.ajouter (morceau, n);
    }
    const auto morceaux = parMorceaux.resultat();

    for (int k = 0; k < 4; ++k)
    {
        ASSERT_TRUE (std::isfinite (m.correlation[k])) << k;
        EXPECT_NEAR (m.correlation[k], directes[(size_t) k], 1e-9) << k;
        EXPECT_NEAR (m.correlation[k], melange.attendue (k), 0.15) << k;
        EXPECT_EQ (morceaux.correlation[k], m.correlation[k]) << k;
    }

    // Counted from the start, the head turns the opposite-phase band over.
    EXPECT_GT (mesurer (b, 48000, 0).correlation[3], 0.0);
}

TEST (Mesure, CorrelationDUneBandeSilencieuse)
{
    // A faint constant, opposite on the two sides: once the crossovers have
    // settled, the bands above the low one hold only their rounding, some
    // 1e-40, under the silence floor.
    juce::AudioBuffer<float> continu (2, 48000);
    juce::FloatVectorOperations::fill (continu.getWritePointer (0), 1e-6f, 48000);
    juce::FloatVectorOperations::fill (continu.getWritePointer (1), -1e-6f, 48000);

    // Sound on one side only: nothing to compare it with, in every band.
    auto gauche = bruit (2, 48000, 6);
    gauche.clear (1, 0, 48000);

    // In phase but far below the other side, where the side and mid sums
    // nearly cancel.
    auto presque = bruit (2, 48000, 7);
    presque.copyFrom (1, 0, presque, 0, 0, 48000);
    presque.applyGain (1, 0, 48000, 1e-7f);

    struct Cas { const char* nom; const juce::AudioBuffer<float>& b; int ignorer; std::array<double, 4> attendues; };
    const Cas cas[] {
        { "continu", continu, 24000, { -1, 1, 1, 1 } },
        { "gauche seule", gauche, 0, { 1, 1, 1, 1 } },
        { "droite 140 dB plus bas, en phase", presque, 0, { 1, 1, 1, 1 } },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        const auto m = mesurer (c.b, 48000, c.ignorer);

        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR (m.correlation[k], c.attendues[(size_t) k], 1e-9) << k;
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

        if (std::string (c.nom) == "silence")
            b.clear();

        const auto m = mesurer (b, 48000, c.ignorer);

        for (int k = 0; k < 4; ++k)
        {
            EXPECT_EQ (m.part[k], 0.0);
            EXPECT_EQ (m.rapportDb[k], -300.0);
            // As the plug-in's meter shows silence, never 0/0.
            EXPECT_EQ (m.correlation[k], 1.0);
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
