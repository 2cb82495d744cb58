/*
 * Checks the tree that splits a signal into four bands at three crossover frequencies, then the
 * kernels that run two such trees over a whole segment. The first tests drive `separer` one sample
 * at a time: the bands' sum, agreement with a reference, where constants and sines land, and what
 * a redesign keeps or limits. The parametrised test then takes `separer` as its own reference and
 * asks each kernel for the same bits, in the outputs as in the states left behind. Properties of
 * the filters are checked with a tolerance, equal computations exactly.
 */
#include "engine/Moteur.h"
#include "reference/MoteurReference.h"
#include "support/Fft.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <tuple>

namespace
{
    using orvanel::Moteur;

    Moteur::Arbre arbre (std::array<double, 3> f, double fs)
    {
        Moteur::Arbre a;
        a.regler (f.data(), fs);
        return a;
    }

    /** Energy of each band for `n` samples of a signal, after `attente` samples. */
    template <typename Signal>
    std::array<double, 4> energies (Moteur::Arbre a, Signal signal, int attente, int n)
    {
        // The tree is taken by value: the caller's states do not move. The first `attente` samples
        // run through it unmeasured, so that the start's transient stays out of the energies.
        std::array<double, 4> e {};
        double bandes[4];

        for (int i = 0; i < attente + n; ++i)
        {
            a.separer (signal (i), bandes);

            if (i >= attente)
                for (int b = 0; b < 4; ++b)
                    e[(size_t) b] += bandes[b] * bandes[b];
        }

        return e;
    }
}

TEST (Arbre, LaSommeDesBandesEstUnPasseTout)
{
    juce::ScopedNoDenormals sansDenormaux; // as in the audio callback: the decaying tails would crawl
    const std::array<double, 3> frequences[] {
        { 30, 45, 67.5 }, { 120, 800, 5000 }, { 500, 2000, 8000 }, { 1000, 1500, 2250 }, { 4000, 7000, 16000 },
    };

    for (const double fs : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        for (const auto& f : frequences)
        {
            SCOPED_TRACE (juce::String (fs) + " Hz : " + juce::String (f[0]) + ", " + juce::String (f[1]) + ", " + juce::String (f[2]));

            // Long enough for the slowest (30 Hz) response to die below 1e-15.
            size_t n = 1;
            // The first power of two that lasts at least 0.4 s: at 44100 Hz, 17640 samples are
            // needed and 32768 taken.
            while ((double) n < 0.4 * fs)
                n <<= 1;

            auto a = arbre (f, fs);
            std::vector<std::complex<double>> somme (n);
            double bandes[4];

            for (size_t i = 0; i < n; ++i)
            {
                // A single 1 followed by zeros: the summed bands are then the impulse response of
                // the whole tree, and its transform the frequency response.
                a.separer (i == 0 ? 1.0 : 0.0, bandes);
                somme[i] = bandes[0] + bandes[1] + bandes[2] + bandes[3];
            }

            essais::fft (somme);
            double ecart = 0;

            // The response is real, so the bins above n / 2 only mirror these. The magnitude alone
            // must be 1; the phase may turn freely, as in any all-pass.
            for (size_t k = 0; k <= n / 2; ++k)
                ecart = std::max (ecart, std::abs (std::abs (somme[k]) - 1.0));

            EXPECT_LT (ecart, 1e-9);
        }
    }
}

TEST (Arbre, LesMemesBandesQueLaReference)
{
    // The tree against the plain one written from the formulas, in double,
    // bit for bit: a coefficient one ulp off, which rounding to float at the
    // output would hide, shows here.
    const double frequences[][3] { { 120, 800, 5000 }, { 30, 45, 67.5 }, { 700, 1050, 16000 } };

    for (const double fs : { 44100.0, 48000.0, 96000.0 })
    {
        for (const auto& f : frequences)
        {
            SCOPED_TRACE (juce::String (fs) + " : " + juce::String (f[0]) + " / " + juce::String (f[1]) + " / " + juce::String (f[2]));
            Moteur::Arbre arbre;
            essais::MoteurReference::Arbre reference;
            arbre.regler (f, fs);
            reference.regler (f, fs);
            // A fixed seed: a failure comes back at the same sample.
            juce::Random aleatoire (3);

            for (int i = 0; i < 2000; ++i)
            {
                const double x = aleatoire.nextDouble() - 0.5;
                double bandes[4], attendues[4];
                arbre.separer (x, bandes);
                reference.separer (x, attendues);

                // ASSERT rather than EXPECT: the states carry a first difference into the samples
                // after it, which would only repeat the failure.
                for (int b = 0; b < 4; ++b)
                    ASSERT_EQ (bandes[b], attendues[b]) << "échantillon " << i << ", bande " << b;
            }
        }
    }
}

TEST (Arbre, ContinuDansLaPremiereBande)
{
    auto a = arbre ({ 120, 800, 5000 }, 48000);
    double bandes[4];

    // Two seconds of a constant 1, for the step's transient to die away before the bands are read.
    for (int i = 0; i < 96000; ++i)
        a.separer (1.0, bandes);

    EXPECT_NEAR (bandes[0], 1.0, 1e-9);
    EXPECT_NEAR (bandes[1], 0.0, 1e-9);
    EXPECT_NEAR (bandes[2], 0.0, 1e-9);
    EXPECT_NEAR (bandes[3], 0.0, 1e-9);
}

TEST (Arbre, LesSinusTombentDansLeurBande)
{
    struct Cas { double hz; int bande; double partMin; };
    const double fs = 48000;

    // The middle bands have a neighbour on each side to leak into, hence their lower bar. One
    // second settles the filters and the next is measured, over a whole number of cycles for each
    // sine.
    for (const Cas c : { Cas { 40, 0, 0.99 }, Cas { 300, 1, 0.9 }, Cas { 2000, 2, 0.9 }, Cas { 15000, 3, 0.99 } })
    {
        const auto e = energies (arbre ({ 120, 800, 5000 }, fs),
                                 [&] (int i) { return std::sin (2 * M_PI * c.hz * i / fs); }, 48000, 48000);
        const double total = e[0] + e[1] + e[2] + e[3];
        EXPECT_GT (e[(size_t) c.bande] / total, c.partMin) << c.hz << " Hz";
    }
}

TEST (Arbre, ReglerGardeLesEtats)
{
    auto a = arbre ({ 120, 800, 5000 }, 48000);
    juce::Random aleatoire (4);
    double bandes[4];

    for (int i = 0; i < 1000; ++i)
        a.separer (aleatoire.nextDouble() - 0.5, bandes);

    // A copy with the old coefficients and the same states: it gives both the states to compare
    // with and, below, what the old design would have played.
    auto avant = a;
    const double nouvelles[3] { 300, 2000, 9000 };
    a.regler (nouvelles, 48000);

    for (size_t i = 0; i < a.cellules.size(); ++i)
    {
        EXPECT_EQ (a.cellules[i].z1, avant.cellules[i].z1);
        EXPECT_EQ (a.cellules[i].z2, avant.cellules[i].z2);
    }

    // The next sample already sees the new coefficients, with the old states:
    // different from both the old design and a fresh start at the new one.
    auto neuf = arbre ({ 300, 2000, 9000 }, 48000);
    double apres[4], ancien[4], depart[4];
    a.separer (0.25, apres);
    avant.separer (0.25, ancien);
    neuf.separer (0.25, depart);

    // Differing from `ancien` shows that the coefficients changed; differing from `depart`, that
    // the old states still count.
    EXPECT_NE (apres[0], ancien[0]);
    EXPECT_NE (apres[0], depart[0]);
    EXPECT_NE (apres[3], ancien[3]);
}

// The limit is 0.45 * 32000 = 14400 Hz. Both trees share their first two frequencies, so only the
// third could make them differ.
TEST (Arbre, FrequenceBloqueeA045Fs)
{
    // 16 kHz at 32 kHz is designed at 14.4 kHz.
    auto a = arbre ({ 120, 800, 16000 }, 32000);
    auto b = arbre ({ 120, 800, 14400 }, 32000);

    for (size_t i = 0; i < a.cellules.size(); ++i)
        EXPECT_EQ (a.cellules[i].b0, b.cellules[i].b0) << i;
}

#include "engine/NoyauArbres.h"
#include "support/ParNoyau.h"

namespace
{
    // Gives the shared fixture this suite's name; `jeu()` in the test tells which kernel is under
    // test.
    class NoyauArbres : public essais::ParNoyau {};
}

INSTANTIATE_TEST_SUITE_P (Noyaux, NoyauArbres, essais::tousLesNoyaux, essais::nomDuNoyau);

TEST_P (NoyauArbres, MemesBitsQueSeparer)
{
    // The kernel, on segments of every length the engine
    // uses (the shortest ones, shorter than a pipeline, with each kind of
    // redesign), continuing from states left by earlier segments; with both
    // trees designed alike (as in the engine) and, one segment in four, not;
    // with no redesign inside the segment, one every chunk of 32 as while a
    // crossover glides, or some anywhere, among them a run on consecutive
    // samples.
    juce::Random aleatoire (21);
    const double frequences[][3] { { 120, 800, 5000 }, { 37, 61, 16000 }, { 700, 1050, 1600 } };

    const auto noyau = orvanel::noyau::pour (jeu());
    // Declared outside the loop: `regler` changes the design but keeps the states, so each segment
    // starts from what the last one left, in the kernel's trees and in the reference ones.
    Moteur::Arbre milieu, cote;
    Moteur::Arbre milieuRef, coteRef;
    double entrees[Moteur::TAILLE_SEGMENT][2];
    double bandes[Moteur::TAILLE_SEGMENT][8];

    for (int essai = 0; essai < 60; ++essai)
    {
        const auto* f = frequences[essai % 3];
        // Trial 3, for instance, designs `milieu` from row 0 and `cote` from row 1.
        const auto* fCote = essai % 4 == 3 ? frequences[(essai + 1) % 3] : f;
        for (auto* a : { &milieu, &milieuRef })
            a->regler (f, 48000);
        for (auto* a : { &cote, &coteRef })
            a->regler (fCote, 48000);

        // `essai % 3` picks the kind of redesign, so three trials in a row at lengths 1, 2 and 3
        // meet all three kinds. Later lengths go from 1 to a full segment.
        constexpr int COURTS[] { 1, 1, 1, 2, 2, 2, 3, 3, 3, 6, 7, 8 };
        const int n = essai < (int) std::size (COURTS) ? COURTS[essai] : 1 + aleatoire.nextInt (Moteur::TAILLE_SEGMENT);

        for (int i = 0; i < n; ++i)
        {
            entrees[i][0] = aleatoire.nextDouble() - 0.5;
            // A signal of its own, at another level, so that bands swapped between the two trees
            // would not pass.
            entrees[i][1] = (aleatoire.nextDouble() - 0.5) * 0.3;
        }

        std::vector<Moteur::Arbre::Conception> conceptions;
        std::vector<Moteur::Changement> changements;
        std::vector<int> debuts;

        if (essai % 3 == 1)
            for (int debut = 0; debut < n; debut += Moteur::TAILLE_TRONCON)
                debuts.push_back (debut);

        if (essai % 3 == 2)
        {
            for (int k = aleatoire.nextInt (9); --k >= 0;)
                debuts.push_back (aleatoire.nextInt (n));

            // Up to three samples in a row, cut at the segment's end: with n = 1, only sample 0.
            for (int k = 0, premier = aleatoire.nextInt (n); k < 3 && premier + k < n; ++k)
                debuts.push_back (premier + k);

            // Sorted first, since `unique` drops only neighbouring duplicates, and since the
            // reference loop below takes the changes in rising order, one per sample.
            std::sort (debuts.begin(), debuts.end());
            debuts.erase (std::unique (debuts.begin(), debuts.end()), debuts.end());
        }

        for (size_t k = 0; k < debuts.size(); ++k)
            conceptions.push_back (Moteur::Arbre::concevoir (frequences[aleatoire.nextInt (3)], 48000));

        // A second loop on purpose: the changes point into `conceptions`, which may move its
        // elements while it still grows.
        for (size_t k = 0; k < debuts.size(); ++k)
            changements.push_back ({ debuts[k], &conceptions[k] });

        noyau (milieu, cote, entrees, n, bandes, changements.data(), (int) changements.size());

        size_t prochain = 0;

        for (int i = 0; i < n; ++i)
        {
            // A change takes effect before its own sample is split. Both trees receive the same
            // design, even in the trials where they began with different ones.
            for (; prochain < changements.size() && changements[prochain].debut == i; ++prochain)
            {
                milieuRef.appliquer (*changements[prochain].conception);
                coteRef.appliquer (*changements[prochain].conception);
            }

            double attendu[2][4];
            milieuRef.separer (entrees[i][0], attendu[0]);
            coteRef.separer (entrees[i][1], attendu[1]);

            for (int arbre = 0; arbre < 2; ++arbre)
                for (int b = 0; b < 4; ++b)
                    ASSERT_EQ (bandes[i][Moteur::bande (arbre, b)], attendu[arbre][b])
                        << "essai " << essai << ", échantillon " << i << ", arbre " << arbre << ", bande " << b;
        }

        // States and coefficients as sample-by-sample processing leaves them.
        for (size_t c = 0; c < milieu.cellules.size(); ++c)
        {
            for (const auto& [arbre, reference] : { std::pair { &milieu, &milieuRef }, std::pair { &cote, &coteRef } })
            {
                const auto& a = arbre->cellules[c];
                const auto& r = reference->cellules[c];
                // `std::tie` compares the two states and five coefficients at once. Outputs alone
                // would not do: a wrong state left after the last sample would only show in the
                // next trial.
                ASSERT_EQ (std::tie (a.z1, a.z2, a.b0, a.b1, a.b2, a.a1, a.a2), std::tie (r.z1, r.z2, r.b0, r.b1, r.b2, r.a1, r.a2))
                    << "essai " << essai << ", cellule " << c;
            }
        }
    }
}
