/*
 * Feeds seeded noise to the stereo engine and checks its output and display values, mostly bit for
 * bit. Some tests run the engine beside a reference implementation over one shared course of
 * blocks and settings, and another holds that reference against a second, literal one. Others
 * compare an engine with another engine: a fresh one, one given fallback settings, or one prepared
 * at 48 kHz. The last group goes through the complete processor and its parameters instead.
 * Signals are processed in place, so a test that needs its input afterwards copies it first, and
 * an engine is prepared before its first block.
 */
#include "engine/Moteur.h"
#include "processor/OrvanelProcessor.h"
#include "reference/MoteurReference.h"
#include "reference/ReferenceLitterale.h"
#include "support/ParNoyau.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace
{
    using orvanel::Moteur;
    using orvanel::Reglages;

    // Two channels of equal length. taille reads g alone and the helpers index d with the same
    // bound, so one vector must not be resized without the other.
    struct Stereo
    {
        std::vector<float> g, d;

        explicit Stereo (size_t n = 0) : g (n), d (n) {}
        size_t taille() const { return g.size(); }
    };

    // Builds noise from a mid m in -0.5..0.5 and a side c scaled by largeur, so a width of 0 gives
    // two identical channels. The seed fixes the whole signal: the same n, seed and width give the
    // same samples again, which the comparisons between runs rely on.
    Stereo bruit (size_t n, int graine, float largeur = 0.6f)
    {
        Stereo s (n);
        juce::Random aleatoire (graine);

        for (size_t i = 0; i < n; ++i)
        {
            const float m = aleatoire.nextFloat() - 0.5f;
            const float c = (aleatoire.nextFloat() - 0.5f) * largeur;
            s.g[i] = m + c;
            s.d[i] = m - c;
        }

        return s;
    }

    // The amounts are percentages, one per band from low to high. The three crossovers are copied
    // as given, unsorted, because putting them in order is part of what the engine is tested on.
    Reglages reglages (std::array<float, 3> coupes, std::array<float, 4> elargir, std::array<float, 4> mono)
    {
        Reglages r;
        std::copy (coupes.begin(), coupes.end(), r.coupes);
        std::copy (elargir.begin(), elargir.end(), r.elargir);
        std::copy (mono.begin(), mono.end(), r.mono);
        return r;
    }

    /** Runs a signal through an engine in blocks of the given size. */
    template <typename M>
    void traiter (M& moteur, Stereo& s, int bloc, const Reglages& r, size_t debut = 0, size_t fin = SIZE_MAX)
    {
        // The default end is cut down to the signal's length. Giving debut and fin lets a test
        // change settings or spoil samples part way through and carry on with the same engine.
        fin = std::min (fin, s.taille());

        for (size_t i = debut; i < fin; i += (size_t) bloc)
        {
            // The last block takes what is left: samples 0 to 19200 in blocks of 512 make 37 full
            // blocks and one of 256, so processing stops exactly at fin.
            const int n = (int) std::min ((size_t) bloc, fin - i);
            moteur.traiter (s.g.data() + i, s.d.data() + i, n, r);
        }
    }

    // Compares representations, not values: +0 and -0 differ here, and two NaNs with the same bits
    // are equal. A test that must exclude NaN therefore checks isfinite as well.
    bool memesBits (const std::vector<float>& a, const std::vector<float>& b)
    {
        return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
    }

    float gain (float e, float m) { return Moteur::gainCote (e, m); }

    /** Ten seconds' worth of `n` samples in irregular blocks (1 to 4096
        samples, so that glides and fades start anywhere in a block and blocks
        end anywhere in a vector), through neutral stretches, widening, mono
        and crossover glides: `bloc` is given each block's start, size and
        settings. */
    template <typename Bloc>
    void parcours (size_t n, Bloc&& bloc)
    {
        const Reglages etapes[] {
            reglages ({ 120, 800, 5000 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 }),
            reglages ({ 300, 2000, 9000 }, { 0, 40, 100, 20 }, { 100, 0, 0, 30 }),
            reglages ({ 2000, 100, 800 }, { 80, 0, 0, 0 }, { 0, 50, 100, 0 }),
            reglages ({ 120, 800, 5000 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 }),
            reglages ({ 30, 16000, 500 }, { 100, 100, 100, 100 }, { 0, 0, 0, 0 }),
        };

        // The fixed seed gives the same block sizes on each call with the same n, so a failing
        // block number can be reproduced.
        juce::Random tailles (99);

        // An ASSERT inside the callback only returns from that callback. Without this condition
        // the walk would go on and report a failure for each later block.
        for (size_t i = 0; i < n && ! ::testing::Test::HasFatalFailure();)
        {
            // The upper bound of nextInt is exclusive, so sizes reach 4096. The cut to n - i keeps
            // the last block inside the signal.
            const int taille = (int) std::min<size_t> ((size_t) tailles.nextInt ({ 1, 4097 }), n - i);
            // The settings depend on where the block starts. With n = 480000, a block starting at
            // 95999 still uses the first stage for all its samples, and one starting at 96000 uses
            // the second. As i stays below n, the index never exceeds 4.
            bloc (i, taille, etapes[(size_t) (i * 5 / n)]);
            i += (size_t) taille;
        }
    }
}

TEST (Moteur, LoiDuGainDeBande)
{
    struct Cas { float elargir, mono, gain; };
    // Widening scales the side by 1 + elargir / 100 and mono then multiplies it by 1 - mono / 100:
    // 50 and 50 give 1.5 * 0.5 = 0.75. Each amount is held to 0..100 first, so 150 acts as 100 and
    // -5 as 0. Full mono wins over any widening.
    for (const Cas c : { Cas { 0, 0, 1 }, Cas { 50, 0, 1.5f }, Cas { 100, 0, 2 }, Cas { 0, 50, 0.5f },
                         Cas { 0, 100, 0 }, Cas { 50, 50, 0.75f }, Cas { 100, 100, 0 },
                         Cas { 150, 0, 2 }, Cas { -10, 0, 1 }, Cas { 0, -5, 1 }, Cas { 0, 300, 0 } })
        EXPECT_EQ (gain (c.elargir, c.mono), c.gain) << c.elargir << " / " << c.mono;
}

TEST (Moteur, FrequencesCibles)
{
    struct Cas { std::array<float, 3> coupes, attendu; };
    // The targets are sorted, kept within 30..16000 Hz and spaced by a ratio of at least 1.5.
    // Spacing normally pushes upwards: 1000, 1100, 1200 become 1000, 1500, 2250. When the top is
    // reached it pushes down instead, so 16000 stays and the others become 16000 / 1.5 and 16000 /
    // 2.25.
    for (const Cas& c : { Cas { { 2000, 100, 800 }, { 100, 800, 2000 } },
                          Cas { { 1000, 1100, 1200 }, { 1000, 1500, 2250 } },
                          Cas { { 2000, 2000, 2000 }, { 2000, 3000, 4500 } },
                          Cas { { 5, 10, 20 }, { 30, 45, 67.5f } },
                          Cas { { 20000, 30000, 16000 }, { 16000 / 2.25f, 16000 / 1.5f, 16000 } },
                          Cas { { 120, 800, 5000 }, { 120, 800, 5000 } } })
    {
        const auto f = Moteur::frequencesCibles (c.coupes.data());

        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ (f[(size_t) i], c.attendu[(size_t) i]) << c.coupes[0] << ", " << c.coupes[1] << ", " << c.coupes[2];
    }
}

namespace
{
    // Adds nothing to its base. It gives the parameterised tests below their own suite name, and
    // each of them runs once per entry of tousLesNoyaux.
    class MoteurParNoyau : public essais::ParNoyau {};
}

INSTANTIATE_TEST_SUITE_P (Noyaux, MoteurParNoyau, essais::tousLesNoyaux, essais::nomDuNoyau);

TEST_P (MoteurParNoyau, IdentiqueAuBitALaReference)
{
    // Ten seconds of noise through the reference's course (see `parcours`).
    for (const double fs : { 48000.0, 44100.0, 96000.0 })
    {
        SCOPED_TRACE (fs);
        const size_t n = (size_t) (10 * fs);
        auto a = bruit (n, 11);
        auto b = a;

        auto moteur = std::make_unique<Moteur>();
        essais::MoteurReference reference;
        moteur->utiliser (jeu());
        // If the requested set had not been taken up, the test would compare some other set with
        // the reference and still pass.
        ASSERT_EQ (moteur->jeuUtilise(), jeu());
        moteur->preparer (fs);
        reference.preparer (fs);

        int bloc = 0;

        parcours (n, [&] (size_t i, int taille, const Reglages& r)
        {
            moteur->traiter (a.g.data() + i, a.d.data() + i, taille, r);
            reference.traiter (b.g.data() + i, b.d.data() + i, taille, r);

            // Every block's display values and output, not a sample of them.
            ++bloc;
            ASSERT_EQ (moteur->correlation.load(), reference.correlation) << "bloc " << bloc;
            ASSERT_EQ (moteur->dernierPoint.load(), reference.dernierPoint) << "bloc " << bloc;

            for (int k = 0; k < 4; ++k)
            {
                ASSERT_EQ (moteur->largeurs[(size_t) k].load(), reference.largeurs[k]) << "bloc " << bloc;
                ASSERT_EQ (moteur->niveaux[(size_t) k].load(), reference.niveaux[k]) << "bloc " << bloc;
            }

            ASSERT_EQ (std::memcmp (a.g.data() + i, b.g.data() + i, sizeof (float) * (size_t) taille), 0) << "bloc " << bloc;
            ASSERT_EQ (std::memcmp (a.d.data() + i, b.d.data() + i, sizeof (float) * (size_t) taille), 0) << "bloc " << bloc;
        });

        // The assertions in the callback end the walk but not this function, so the failure has to
        // be looked for here before the remaining checks and the next sample rate.
        if (HasFatalFailure())
            return;

        EXPECT_TRUE (memesBits (a.g, b.g));
        EXPECT_TRUE (memesBits (a.d, b.d));

        // Compares the whole ring slot by slot, not just the newest points, so a sample written to
        // the wrong place shows up even when the index is right.
        for (size_t k = 0; k < (size_t) Moteur::TAILLE_POINTS; ++k)
        {
            ASSERT_EQ (moteur->pointsGauche[k].load(), reference.pointsGauche[k]) << k;
            ASSERT_EQ (moteur->pointsDroite[k].load(), reference.pointsDroite[k]) << k;
        }
    }
}

TEST (Moteur, LaReferenceCalculeCeQueDitSaSource)
{
    // The oracle, optimised (without vectorisation), against the same source
    // built without any optimisation: the same bits at every block.
    for (const double fs : { 48000.0, 44100.0 })
    {
        SCOPED_TRACE (fs);
        const size_t n = (size_t) (10 * fs);
        auto a = bruit (n, 11);
        auto b = a;
        essais::MoteurReference reference;
        oracle::ReferenceLitterale litterale;
        reference.preparer (fs);
        litterale.preparer (fs);
        int bloc = 0;

        // Both sides receive the same block before anything is compared. After a fatal failure the
        // walk for the next sample rate processes nothing, as parcours tests for one before its
        // first block.
        parcours (n, [&] (size_t i, int taille, const Reglages& r)
        {
            reference.traiter (a.g.data() + i, a.d.data() + i, taille, r);
            litterale.traiter (b.g.data() + i, b.d.data() + i, taille, r);
            ++bloc;

            ASSERT_EQ (reference.correlation, litterale.correlation()) << "bloc " << bloc;
            ASSERT_EQ (reference.dernierPoint, litterale.dernierPoint()) << "bloc " << bloc;

            for (int k = 0; k < 4; ++k)
            {
                ASSERT_EQ (reference.largeurs[k], litterale.largeur (k)) << "bloc " << bloc;
                ASSERT_EQ (reference.niveaux[k], litterale.niveau (k)) << "bloc " << bloc;
            }

            ASSERT_EQ (std::memcmp (a.g.data() + i, b.g.data() + i, sizeof (float) * (size_t) taille), 0) << "bloc " << bloc;
            ASSERT_EQ (std::memcmp (a.d.data() + i, b.d.data() + i, sizeof (float) * (size_t) taille), 0) << "bloc " << bloc;
        });
    }
}

TEST (Moteur, GlissementDesCoupesApresPreparation)
{
    // 500/2000/8000 are reached from 120/800/5000 with a 50 ms constant, one
    // step per started chunk of 32 samples: blocks of 7 step once per block.
    const double fs = 48000;
    // Amounts that are not neutral: a neutral engine gives its input back
    // whatever its crossovers do.
    const auto r = reglages ({ 500, 2000, 8000 }, { 30, 0, 60, 0 }, { 0, 40, 0, 0 });
    // The share of the remaining distance covered by one step: 32 samples against a constant of
    // 2400 give about 0.0132. It is rounded to float before being used in double.
    const double c = (float) (1 - std::exp (-32 / (0.05 * fs)));

    for (const int bloc : { 7, 32, 100 })
    {
        SCOPED_TRACE (bloc);
        essais::MoteurReference reference;
        reference.preparer (fs);
        auto s = bruit (4800, 2);
        auto copie = s;
        traiter (reference, s, bloc, r);

        // Counts the started chunks. Blocks of 7 give 685 full blocks plus a rest of 5, so 686
        // steps; blocks of 32 give 150; blocks of 100 hold 4 chunks each, so 48 * 4 = 192.
        const int troncons = bloc < 32 ? 4800 / bloc + (4800 % bloc ? 1 : 0)
                                       : (4800 / bloc) * ((bloc + 31) / 32) + ((4800 % bloc + 31) / 32);
        const double depart[3] { 120, 800, 5000 }, cible[3] { 500, 2000, 8000 };

        for (int k = 0; k < 3; ++k)
        {
            // The glide is exponential in the logarithm of the frequency: each step leaves 1 - c
            // of the log distance. After 150 steps about 0.135 of it remains, which puts the first
            // crossover near 412 Hz on its way from 120 to 500.
            const double attendu = std::exp (std::log (cible[k]) + (std::log (depart[k]) - std::log (cible[k])) * std::pow (1 - c, troncons));
            EXPECT_NEAR (reference.frequencesActives[k] / attendu, 1.0, 0.001) << k;
        }

        // The engine follows the same glide bit for bit.
        auto moteur = std::make_unique<Moteur>();
        moteur->preparer (fs);
        traiter (*moteur, copie, bloc, r);
        EXPECT_TRUE (memesBits (copie.g, s.g));
    }
}

TEST (Moteur, AffichageDesLargeursEtDeLaCorrelation)
{
    struct Cas { const char* nom; float signeDroite; float largeur; float correlation; };

    // Identical channels have no side, so the width is 0. Opposite channels have no mid to divide
    // by, and the display must then read exactly 10 rather than an infinity.
    for (const Cas c : { Cas { "L = R", 1.0f, 0.0f, 1.0f }, Cas { "L = -R", -1.0f, 10.0f, -1.0f } })
    {
        SCOPED_TRACE (c.nom);
        auto moteur = std::make_unique<Moteur>();
        moteur->preparer (48000);
        auto s = bruit (48000, 3, 0.0f);

        for (size_t i = 0; i < s.taille(); ++i)
            s.d[i] = c.signeDroite * s.g[i];

        traiter (*moteur, s, 512, Reglages {});

        for (size_t b = 0; b < 4; ++b)
            EXPECT_EQ (moteur->largeurs[b].load(), c.largeur) << b;

        EXPECT_NEAR (moteur->correlation.load(), c.correlation, 1e-6);
        // Width 0 and correlation 1 are also what an idle display shows. A level above -60 proves
        // that the signal was really measured in the L = R case.
        EXPECT_GT (moteur->niveaux[1].load(), -60.0f);
    }
}

TEST (Moteur, LeSilenceRameneLAffichageAuRepos)
{
    juce::ScopedNoDenormals sansDenormaux; // as in the audio callback
    auto moteur = std::make_unique<Moteur>();
    moteur->preparer (48000);
    auto s = bruit (48000, 5);
    traiter (*moteur, s, 256, Reglages {});
    // The display must have left its resting values first, or the checks after the silence would
    // prove nothing.
    ASSERT_LT (moteur->correlation.load(), 0.99f);
    ASSERT_GT (moteur->largeurs[2].load(), 0.1f);

    // The checks that follow are exact, so 15 seconds must be enough for the values to land on 1
    // and 0, not merely come close.
    Stereo silence (48000 * 15);
    traiter (*moteur, silence, 256, Reglages {});

    EXPECT_EQ (moteur->correlation.load(), 1.0f);

    for (size_t b = 0; b < 4; ++b)
        EXPECT_EQ (moteur->largeurs[b].load(), 0.0f);
}

TEST (Moteur, AnneauDesDerniersPoints)
{
    auto moteur = std::make_unique<Moteur>();
    moteur->preparer (48000);
    auto s = bruit (5000, 6);
    traiter (*moteur, s, 333, reglages ({ 120, 800, 5000 }, { 50, 0, 0, 0 }, { 0, 0, 40, 0 }));

    const int dernier = moteur->dernierPoint.load (std::memory_order_acquire);
    // The index moves on before each write: sample 0 goes to slot 1, and after 5000 samples the
    // index names the slot holding sample 4999.
    EXPECT_EQ (dernier, 5000 % Moteur::TAILLE_POINTS);

    // Walks back from the newest sample through the whole ring. Adding TAILLE_POINTS before the
    // modulo keeps the slot from going negative. The points are compared with s after processing,
    // so the ring holds the output, not the input.
    for (int j = 0; j < Moteur::TAILLE_POINTS; ++j)
    {
        const auto k = (size_t) ((dernier - j + Moteur::TAILLE_POINTS) % Moteur::TAILLE_POINTS);
        ASSERT_EQ (moteur->pointsGauche[k].load(), s.g[4999 - (size_t) j]) << j;
        ASSERT_EQ (moteur->pointsDroite[k].load(), s.d[4999 - (size_t) j]) << j;
    }

    // Preparing again restarts the index; the old samples stay in the ring.
    moteur->preparer (44100);
    EXPECT_EQ (moteur->dernierPoint.load(), 0);
    EXPECT_EQ (moteur->pointsGauche[(size_t) dernier].load(), s.g[4999]);
    EXPECT_EQ (moteur->correlation.load(), 1.0f);
    EXPECT_EQ (moteur->niveaux[0].load(), -100.0f);
}

TEST (Moteur, CanalNulOuBlocVideNeChangeRien)
{
    auto moteur = std::make_unique<Moteur>();
    moteur->preparer (48000);
    auto s = bruit (512, 7);
    // Moves the display away from its resting state, so that a reset caused by one of the calls
    // below would be noticed as well as an update.
    traiter (*moteur, s, 512, reglages ({ 120, 800, 5000 }, { 100, 0, 0, 0 }, { 0, 0, 0, 0 }));

    const float correlation = moteur->correlation.load();
    const int dernier = moteur->dernierPoint.load();
    auto entree = bruit (512, 8);
    auto copie = entree;

    // A null pointer on either side, a zero size and a negative size must each leave the channels,
    // the correlation and the ring index as they were.
    moteur->traiter (entree.g.data(), nullptr, 512, Reglages {});
    moteur->traiter (nullptr, entree.d.data(), 512, Reglages {});
    moteur->traiter (entree.g.data(), entree.d.data(), 0, Reglages {});
    moteur->traiter (entree.g.data(), entree.d.data(), -3, Reglages {});

    EXPECT_TRUE (memesBits (entree.g, copie.g));
    EXPECT_TRUE (memesBits (entree.d, copie.d));
    EXPECT_EQ (moteur->correlation.load(), correlation);
    EXPECT_EQ (moteur->dernierPoint.load(), dernier);
}

TEST (Moteur, UneSalveDeNaNNeBloquePasLaSortie)
{
    for (const float mauvais : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        SCOPED_TRACE (mauvais);
        auto moteur = std::make_unique<Moteur>();
        moteur->preparer (48000);
        const auto r = reglages ({ 200, 1000, 6000 }, { 30, 0, 60, 0 }, { 0, 40, 0, 0 });

        auto s = bruit (48000, 9);
        traiter (*moteur, s, 512, r, 0, 4096);

        // A burst inside one block, then clean input.
        for (size_t i = 4100; i < 4110; ++i)
            s.g[i] = mauvais;

        // The burst lies wholly inside this block, whose output is not checked. Only the left
        // input is spoiled, but both channels are checked afterwards because mid and side mix
        // them.
        traiter (*moteur, s, 512, r, 4096, 4608);
        traiter (*moteur, s, 512, r, 4608);

        for (size_t i = 4608; i < s.taille(); ++i)
            ASSERT_TRUE (std::isfinite (s.g[i]) && std::isfinite (s.d[i])) << i;

        EXPECT_TRUE (std::isfinite (moteur->correlation.load()));
        EXPECT_TRUE (std::isfinite (moteur->largeurs[0].load()));
    }
}

TEST_P (MoteurParNoyau, UneSalveDeNaNNeCouteQuUnSegment)
{
    // 20 bad samples in the third segment of a 4096-sample block: what
    // follows that segment is what a fresh engine would give from there.
    const int segment = Moteur::TAILLE_SEGMENT;
    // These crossovers are the ones a prepared engine starts from, so no crossover glide is under
    // way that would make the older engine differ from the fresh one.
    const auto r = reglages ({ 120, 800, 5000 }, { 30, 0, 60, 0 }, { 0, 40, 0, 0 });

    auto moteur = std::make_unique<Moteur>();
    auto neuf = std::make_unique<Moteur>();
    moteur->utiliser (jeu());
    neuf->utiliser (jeu());
    moteur->preparer (48000);
    neuf->preparer (48000);

    auto s = bruit (4096, 21);
    // Offsets 76 to 95 of the third segment. What comes out between the first bad sample and the
    // end of that segment is left unchecked.
    for (int i = 2 * segment + 76; i < 2 * segment + 96; ++i)
        s.g[(size_t) i] = std::numeric_limits<float>::quiet_NaN();

    // Everything from the fourth segment on, copied before processing overwrites s. The fresh
    // engine receives it as a single block, shorter than the 4096 asked for.
    Stereo suite (4096 - 3 * segment);
    std::copy (s.g.begin() + 3 * segment, s.g.end(), suite.g.begin());
    std::copy (s.d.begin() + 3 * segment, s.d.end(), suite.d.begin());

    traiter (*moteur, s, 4096, r);
    traiter (*neuf, suite, 4096, r);

    for (int i = 0; i < 2 * segment + 76; ++i)
        ASSERT_TRUE (std::isfinite (s.g[(size_t) i]) && std::isfinite (s.d[(size_t) i])) << i;

    const std::vector<float> apresG (s.g.begin() + 3 * segment, s.g.end()), apresD (s.d.begin() + 3 * segment, s.d.end());
    EXPECT_TRUE (memesBits (apresG, suite.g));
    EXPECT_TRUE (memesBits (apresD, suite.d));
    // Equal bits alone would also accept the same NaN on both sides.
    EXPECT_TRUE (std::all_of (apresG.begin(), apresG.end(), [] (float x) { return std::isfinite (x); }));
}

TEST (Moteur, ReglagesNonFinisCommeLeurRepli)
{
    // Whatever slips past the parameters: an amount that is not finite counts
    // as 0, a crossover limit as its default, bit for bit, and the output stays finite.
    const auto base = reglages ({ 200, 1000, 6000 }, { 30, 0, 60, 0 }, { 0, 40, 0, 0 });
    const auto entree = bruit (9600, 4);

    // Fields 0 to 2 are the crossovers, 3 to 6 the widening amounts and 7 to 10 the mono amounts.
    // Field 8, for example, gives (8 - 3) % 4 = 1, the second band's mono amount.
    for (int champ = 0; champ < 11; ++champ)
    {
        for (const float mauvais : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                     -std::numeric_limits<float>::infinity() })
        {
            SCOPED_TRACE (std::to_string (champ) + " / " + std::to_string (mauvais));
            auto r = base, repli = base;
            float* valeurs = champ < 3 ? r.coupes : (champ < 7 ? r.elargir : r.mono);
            float* replis = champ < 3 ? repli.coupes : (champ < 7 ? repli.elargir : repli.mono);
            const int i = champ < 3 ? champ : (champ - 3) % 4;
            valeurs[i] = mauvais;
            replis[i] = champ < 3 ? orvanel::autostereo::COUPES[i] : 0.0f;

            auto a = std::make_unique<Moteur>(), b = std::make_unique<Moteur>();
            a->preparer (48000);
            b->preparer (48000);
            auto sa = entree, sb = entree;
            traiter (*a, sa, 512, r);
            traiter (*b, sb, 512, repli);

            EXPECT_TRUE (memesBits (sa.g, sb.g));
            EXPECT_TRUE (memesBits (sa.d, sb.d));
            EXPECT_TRUE (std::all_of (sa.g.begin(), sa.g.end(), [] (float x) { return std::isfinite (x); }));
            EXPECT_TRUE (std::isfinite (a->correlation.load()));
        }
    }
}

TEST (Moteur, FrequenceDEchantillonnageInvalideRetombeA48k)
{
    // At or below 1000 Hz, or not a number at all, the engine runs as at 48 kHz.
    const auto r = reglages ({ 120, 800, 5000 }, { 50, 50, 50, 50 }, { 0, 0, 0, 0 });
    const auto entree = bruit (4800, 6);
    auto reference = std::make_unique<Moteur>();
    reference->preparer (48000);
    auto attendu = entree;
    traiter (*reference, attendu, 256, r);

    // 1000 is itself refused, and so is infinity, although it lies above the limit.
    for (const double fs : { 1000.0, 1.0, 0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity() })
    {
        SCOPED_TRACE (fs);
        auto moteur = std::make_unique<Moteur>();
        moteur->preparer (fs);
        auto s = entree;
        traiter (*moteur, s, 256, r);
        EXPECT_TRUE (memesBits (s.g, attendu.g));
        EXPECT_TRUE (memesBits (s.d, attendu.d));
    }
}

//==============================================================================
namespace
{
    // Runs signals through the whole processor. It is prepared for blocks of 512, so traiter
    // should not be given larger ones.
    struct Processeur
    {
        explicit Processeur (double fs = 48000) { p.prepareToPlay (fs, 512); }

        void regler (const juce::String& id, float valeur)
        {
            auto* param = p.parametres.getParameter (id);
            // The parameter takes a normalised value, so the plain value is converted through the
            // parameter's own range first.
            param->setValueNotifyingHost (param->convertTo0to1 (valeur));
        }

        void reglerBandes (const char* prefixe, float valeur)
        {
            for (int b = 1; b <= 4; ++b)
                regler (prefixe + juce::String (b), valeur);
        }

        void traiter (Stereo& s, size_t debut, size_t fin, int bloc = 512)
        {
            for (size_t i = debut; i < fin; i += (size_t) bloc)
            {
                const int n = (int) std::min ((size_t) bloc, fin - i);
                // The buffer refers to the signal's own memory instead of copying it, so the
                // processor's output replaces the input in s.
                float* canaux[] { s.g.data() + i, s.d.data() + i };
                juce::AudioBuffer<float> tampon (canaux, 2, n);
                p.processBlock (tampon, midi);
            }
        }

        OrvanelProcessor p;
        juce::MidiBuffer midi;
    };

    /** The input's mid and side through the trees' all-pass at the default crossovers. */
    std::pair<std::vector<double>, std::vector<double>> passeTout (const Stereo& s)
    {
        // One tree each for mid and side, because a tree carries filter state from sample to
        // sample. The crossovers and the rate are fixed at 120, 800, 5000 and 48000, so the result
        // only matches a processor left at those values.
        Moteur::Arbre am, ac;
        const double f[3] { 120, 800, 5000 };
        am.regler (f, 48000);
        ac.regler (f, 48000);
        std::vector<double> m (s.taille()), c (s.taille());
        double b[4];

        for (size_t i = 0; i < s.taille(); ++i)
        {
            am.separer (((double) s.g[i] + s.d[i]) * 0.5, b);
            // The four bands added back together keep the level of each frequency but not its
            // phase. That is why processed output is compared with this sum and not with the raw
            // input.
            m[i] = b[0] + b[1] + b[2] + b[3];
            ac.separer (((double) s.g[i] - s.d[i]) * 0.5, b);
            c[i] = b[0] + b[1] + b[2] + b[3];
        }

        return { m, c };
    }
}

TEST (Moteur, NeutreRedevientTransparentAuBit)
{
    for (const int bloc : { 64, 512, 1 })
    {
        SCOPED_TRACE (bloc);
        Processeur p;
        auto s = bruit (48000, 12);
        const auto entree = s;

        p.regler ("elargir2", 60);
        p.regler ("mono4", 30);
        p.traiter (s, 0, 19200, bloc);
        // Makes sure the processor was really altering the signal, otherwise its return to
        // transparency would be shown by a processor that never did anything.
        ASSERT_FALSE (memesBits (s.g, entree.g));

        p.reglerBandes ("elargir", 0);
        p.reglerBandes ("mono", 0);
        p.traiter (s, 19200, s.taille(), bloc);

        // No later than 20 ms (960 samples) after the settings became neutral.
        for (size_t i = 19200 + 960; i < s.taille(); ++i)
        {
            ASSERT_EQ (s.g[i], entree.g[i]) << i;
            ASSERT_EQ (s.d[i], entree.d[i]) << i;
        }
    }
}

TEST (Moteur, ElargirDoubleLeCoteEtGardeLeMilieu)
{
    Processeur p;
    p.reglerBandes ("elargir", 100);
    auto s = bruit (48000, 13, 0.3f);
    // Has to be computed before the processor runs, since processing overwrites s.
    const auto [milieu, cote] = passeTout (s);
    p.traiter (s, 0, s.taille());

    // Once the gains have settled (20 ms constant): 0.5 s on.
    for (size_t i = 24000; i < s.taille(); ++i)
    {
        const double m = ((double) s.g[i] + s.d[i]) * 0.5, c = ((double) s.g[i] - s.d[i]) * 0.5;
        ASSERT_NEAR (m, milieu[i], 1e-6) << i;
        // The tolerance grows with the side itself, and the fixed part covers float rounding where
        // the side is close to zero.
        ASSERT_NEAR (c, 2 * cote[i], 1e-4 * std::abs (cote[i]) + 1e-6) << i;
    }
}

TEST (Moteur, MonoRendLesCanauxIdentiques)
{
    // Both channels carry the mid, through the trees' all-pass like any
    // band's mid: not silence, not one channel copied to the other.
    Processeur p;
    p.reglerBandes ("mono", 100);
    auto s = bruit (48000 * 3, 14);
    const auto milieu = passeTout (s).first;
    p.traiter (s, 0, s.taille());

    // Exact equality needs a longer wait than a tolerance does: two seconds are 100 time constants
    // of 20 ms, which leaves nothing of the side that a float sum could show.
    for (size_t i = 48000 * 2; i < s.taille(); ++i)
    {
        ASSERT_EQ (s.g[i], s.d[i]) << i;
        ASSERT_NEAR (s.g[i], milieu[i], 1e-6) << i;
    }

    EXPECT_GT (*std::max_element (s.g.begin() + 48000 * 2, s.g.end()), 0.1f);
}

TEST (Moteur, UnSautDeReglageNeFaitPasDeMarche)
{
    // A sine with some side; the widen amount jumps from 0 to 100 between blocks.
    const double fs = 48000;
    Stereo s (24000);

    for (size_t i = 0; i < s.taille(); ++i)
    {
        s.g[i] = (float) (0.5 * std::sin (2 * M_PI * 440 * (double) i / fs));
        // With the right channel at 0.2 of the left, the mid is 0.6 and the side 0.4 of the left
        // channel.
        s.d[i] = 0.2f * s.g[i];
    }

    // The control signal goes through its own processor in the same blocks, so the only difference
    // between the two outputs is the jump.
    auto sansSaut = s;
    Processeur a, b;
    a.traiter (s, 0, 12000);
    b.traiter (sansSaut, 0, 12000);
    a.reglerBandes ("elargir", 100);
    a.traiter (s, 12000, s.taille());
    b.traiter (sansSaut, 12000, s.taille());

    // The first sample after the jump barely moves; 50 ms later the change is plain.
    EXPECT_LT (std::abs (s.g[12000] - sansSaut.g[12000]), 0.002f);
    // The sine is at about 0.029 here. Doubling the side at once would move the left channel by
    // roughly 0.0115, leaving phase aside, so the limit tells a glide from a step.
    EXPECT_LT (std::abs (s.g[12001] - sansSaut.g[12001]), 0.004f);

    float ecartMax = 0;
    for (size_t i = 14400; i < s.taille(); ++i)
        ecartMax = std::max (ecartMax, std::abs (s.g[i] - sansSaut.g[i]));

    // Once settled, the left channel has 1.4 times its former amplitude of 0.5. Whatever the phase
    // shift of the filters, the peak difference is then at least about 0.2, twice the limit.
    EXPECT_GT (ecartMax, 0.1f);
}
