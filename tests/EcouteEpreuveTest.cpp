// The listening aids under rough use: modes switched at every block of every
// size, rates changed and the engine prepared again between blocks, input
// that is not a number or far beyond full scale, a mono track, and windows
// that come and go while a switch is held.

#include "editor/BoutonEcoute.h"
#include "engine/Moteur.h"
#include "support/Ecoutes.h"
#include "support/CompteurAllocations.h"
#include "support/Disposition.h"
#include "support/Editeur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace
{
    using orvanel::Ecoute;
    using orvanel::Moteur;
    using orvanel::Reglages;
    using Signal = Ecoute::Signal;
    using essais::Stereo;
    using essais::bruit;
    using essais::reglagesDeBandes;
    using essais::decrire;

    std::unique_ptr<Moteur> moteurPret (double fs)
    {
        auto m = std::make_unique<Moteur>();
        m->preparer (fs);
        m->mesurerBandes = true;
        return m;
    }

    bool finie (const Stereo& s, size_t debut, size_t fin)
    {
        for (size_t i = debut; i < fin; ++i)
            if (! std::isfinite (s.g[i]) || ! std::isfinite (s.d[i]))
                return false;
        return true;
    }

    ::testing::AssertionResult correlationsSures (const Moteur& m)
    {
        for (size_t b = 0; b < 4; ++b)
        {
            const float c = m.correlationsBandes[b].load();
            if (! (c >= -1.0f && c <= 1.0f))
                return ::testing::AssertionFailure() << "bande " << b << " : " << c;
        }
        return ::testing::AssertionSuccess();
    }

    const Ecoute MODES[] {
        {},
        { 0b0001, Signal::tout, false },
        { 0b0110, Signal::tout, false },
        { 0, Signal::cotesSeuls, false },
        { 0, Signal::milieuSeul, false },
        { 0, Signal::tout, true },
        { 0b1000, Signal::cotesSeuls, true },
    };
}

//==============================================================================
TEST (EcouteEpreuve, ModesChangesAChaqueBlocDeToutesTailles)
{
    // One engine hears a mode drawn at random for every block, of sizes from
    // 0 to 4096, at rates from 22.05 to 192 kHz, prepared again now and then.
    // Reference engines fed the same blocks each hear one mode all along.
    // What is heard is a mix of those modes, its weights moving by at most
    // 1 / (5 ms) per sample: from one sample to the next it moves no faster
    // than they do, plus their spread over the fade. Once the last change
    // back to normal has faded, it is the normal output bit for bit.
    const auto r = reglagesDeBandes();
    const int tailles[] { 0, 1, 7, 512, 4096, 3, 64, 1000 };
    const double taux[] { 22050, 44100, 48000, 96000, 192000 };
    juce::Random hasard (77);
    constexpr size_t N = std::size (MODES);

    for (int essai = 0; essai < 6; ++essai)
    {
        SCOPED_TRACE (essai);
        double fs = taux[hasard.nextInt ((int) std::size (taux))];
        auto moteur = moteurPret (fs);
        std::unique_ptr<Moteur> references[N];
        for (auto& m : references)
            m = moteurPret (fs);

        const size_t n = 60000;
        const auto entree = bruit (n, 100 + essai);
        auto s = entree;
        std::vector<Stereo> purs (N, entree);
        std::vector<bool> verifiable (n, true);
        std::vector<double> pas (n, 0.0);
        size_t finDeLEcoute = 0;

        for (size_t i = 0; i < n;)
        {
            if (hasard.nextInt (20) == 0)
            {
                fs = taux[hasard.nextInt ((int) std::size (taux))];
                moteur->preparer (fs);
                for (auto& m : references)
                    m->preparer (fs);

                // The references fade in again: not pure for a while.
                const size_t fondu = (size_t) std::ceil (0.005 * fs) + 2;
                for (size_t k = i; k < std::min (n, i + fondu); ++k)
                    verifiable[k] = false;
            }

            const int taille = (int) std::min<size_t> ((size_t) tailles[hasard.nextInt ((int) std::size (tailles))], n - i);
            const size_t choix = i > n * 3 / 4 ? 0 : (size_t) hasard.nextInt ((int) N);
            const Ecoute e = MODES[choix];

            moteur->traiter (s.g.data() + i, s.d.data() + i, taille, r, e);
            for (size_t k = 0; k < N; ++k)
                references[k]->traiter (purs[k].g.data() + i, purs[k].d.data() + i, taille, r, MODES[k]);

            ASSERT_TRUE (correlationsSures (*moteur));

            if (! e.neutre() && taille > 0)
                finDeLEcoute = i + (size_t) taille;

            for (size_t k = i; k < i + (size_t) taille; ++k)
                pas[k] = 1.0 / std::ceil (0.005 * fs);

            i += (size_t) std::max (taille, 0);
        }

        // The references' first fade in.
        for (size_t k = 0; k < 1000; ++k)
            verifiable[k] = false;

        for (size_t i = 1; i < n; ++i)
        {
            if (! verifiable[i] || ! verifiable[i - 1])
                continue;

            for (const auto canal : { &Stereo::g, &Stereo::d })
            {
                float pasPropre = 0, etendue = 0;
                for (size_t a = 0; a < N; ++a)
                {
                    pasPropre = std::max (pasPropre, std::abs ((purs[a].*canal)[i] - (purs[a].*canal)[i - 1]));
                    for (size_t b = 0; b < N; ++b)
                        etendue = std::max (etendue, std::abs ((purs[a].*canal)[i - 1] - (purs[b].*canal)[i - 1]));
                }

                const float saut = std::abs ((s.*canal)[i] - (s.*canal)[i - 1]);
                ASSERT_LE (saut, pasPropre + (float) pas[i] * etendue * 1.01f + 1e-5f) << i;
            }
        }

        const size_t normal = finDeLEcoute + (size_t) std::ceil (0.005 * 192000) + 1;
        ASSERT_LT (normal, n);
        EXPECT_EQ (std::memcmp (s.g.data() + normal, purs[0].g.data() + normal, (n - normal) * sizeof (float)), 0);
        EXPECT_EQ (std::memcmp (s.d.data() + normal, purs[0].d.data() + normal, (n - normal) * sizeof (float)), 0);
    }
}

TEST (EcouteEpreuve, UneSalveMauvaiseNeCouteQuUnSegmentDansChaqueMode)
{
    // Ten samples that are not numbers, or far beyond any signal, in every
    // mode and at block sizes from 1 to 4096: every band's correlation stays
    // a number in -1..1 throughout, a finite burst leaves every sample finite,
    // and past the segment it falls in (and a fade, since a fresh engine
    // starts from the normal output) the output is what a fresh engine
    // gives from there, bit for bit.
    const auto r = reglagesDeBandes();
    const size_t debutSalve = 6000, finSalve = 6010, n = 20000;
    const float mauvais[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::max(), -1.0e35f };

    for (const auto& e : MODES)
    {
        for (const float x : mauvais)
        {
            for (const size_t bloc : { 1, 7, 512, 4096 })
            {
                SCOPED_TRACE (decrire (e) + " / " + std::to_string (x) + " / " + std::to_string (bloc));
                auto s = bruit (n, 5);
                for (size_t i = debutSalve; i < finSalve; ++i)
                    s.g[i] = x;

                // The end of the segment holding the burst's last sample.
                const size_t segment = std::min (bloc, (size_t) Moteur::TAILLE_SEGMENT);
                const size_t finSegment = (finSalve - 1) / segment * segment + segment;
                Stereo suite (n - finSegment);
                std::copy (s.g.begin() + (long) finSegment, s.g.end(), suite.g.begin());
                std::copy (s.d.begin() + (long) finSegment, s.d.end(), suite.d.begin());

                auto moteur = moteurPret (48000), neuf = moteurPret (48000);
                for (size_t i = 0; i < n; i += bloc)
                {
                    moteur->traiter (s.g.data() + i, s.d.data() + i, (int) std::min (bloc, n - i), r, e);
                    ASSERT_TRUE (correlationsSures (*moteur)) << i;
                }
                for (size_t i = 0; i < suite.taille(); i += bloc)
                    neuf->traiter (suite.g.data() + i, suite.d.data() + i, (int) std::min (bloc, suite.taille() - i), r, e);

                EXPECT_TRUE (finie (s, 0, debutSalve));
                EXPECT_TRUE (finie (s, finSegment, n));
                if (std::isfinite (x))
                {
                    EXPECT_TRUE (finie (s, debutSalve, finSegment));
                }

                const size_t fondu = 256;
                EXPECT_EQ (std::memcmp (s.g.data() + finSegment + fondu, suite.g.data() + fondu, (suite.taille() - fondu) * sizeof (float)), 0);
                EXPECT_EQ (std::memcmp (s.d.data() + finSegment + fondu, suite.d.data() + fondu, (suite.taille() - fondu) * sizeof (float)), 0);
            }
        }
    }
}

TEST (EcouteEpreuve, EntreeDemesureeDonneUneSortieFinie)
{
    // Samples far beyond full scale but finite, from a broken source upstream:
    // with the widened bands on top, what comes out is still a float, in
    // every mode.
    struct Cas { const char* nom; float niveau; int periodeG, periodeD; };
    const Cas cas[] {
        { "plus grand float, carrés décalés", std::numeric_limits<float>::max(), 40, 33 },
        { "3e38 en opposition", 3.0e38f, 40, 40 },
        { "1e38", 1.0e38f, 17, 29 },
    };

    for (const auto& c : cas)
    {
        for (const auto& e : MODES)
        {
            SCOPED_TRACE (std::string (c.nom) + " / " + decrire (e));
            auto moteur = moteurPret (48000);
            Stereo s (24000);
            for (size_t i = 0; i < s.taille(); ++i)
            {
                s.g[i] = (i / (size_t) c.periodeG) % 2 ? c.niveau : -c.niveau;
                s.d[i] = (i / (size_t) c.periodeD) % 2 ? -c.niveau : c.niveau;
            }

            for (size_t i = 0; i < s.taille(); i += 512)
            {
                moteur->traiter (s.g.data() + i, s.d.data() + i, (int) std::min<size_t> (512, s.taille() - i), reglagesDeBandes(), e);
                ASSERT_TRUE (correlationsSures (*moteur)) << i;
            }

            EXPECT_TRUE (finie (s, 0, s.taille()));
        }
    }
}

TEST (EcouteEpreuve, CorrelationDesBandesSurDesSignauxExtremes)
{
    // Gains 2, 0.5, 0, 1.5. Silence and denormals read as silence (1); noise
    // on the left alone gives each band Lb = (1 + g) M and Rb = (1 - g) M:
    // -1 where the band is widened, 1 where it is narrowed; a constant on
    // both sides is in the lowest band only, L 0.875 and R -0.625 there.
    // Whatever is heard meanwhile.
    constexpr double LIBRE = 2.0;   // any value in -1..1
    struct Cas { const char* nom; float (*g) (size_t); float (*d) (size_t); std::array<double, 4> attendues; };
    const Cas cas[] {
        { "silence", [] (size_t) { return 0.0f; }, [] (size_t) { return 0.0f; }, { 1, 1, 1, 1 } },
        { "dénormaux", [] (size_t i) { return (i % 2 ? 1 : -1) * 1.0e-40f; }, [] (size_t i) { return (i % 3 ? 1 : -1) * 3.0e-41f; }, { 1, 1, 1, 1 } },
        { "gauche seule", [] (size_t i) { return (float) ((i * 2654435761u) % 1000) / 1000.0f - 0.5f; }, [] (size_t) { return 0.0f; }, { -1, 1, 1, -1 } },
        { "continu", [] (size_t) { return 0.5f; }, [] (size_t) { return -0.25f; }, { -1, LIBRE, LIBRE, LIBRE } },
        { "carrés à pleine échelle", [] (size_t i) { return (i / 40) % 2 ? 1.0f : -1.0f; }, [] (size_t i) { return (i / 33) % 2 ? 1.0f : -1.0f; },
          { LIBRE, LIBRE, LIBRE, LIBRE } },
    };

    for (const auto& c : cas)
    {
        for (const auto& e : MODES)
        {
            SCOPED_TRACE (std::string (c.nom) + " / " + decrire (e));
            auto moteur = moteurPret (48000);
            Stereo s (48000);
            for (size_t i = 0; i < s.taille(); ++i)
            {
                s.g[i] = c.g (i);
                s.d[i] = c.d (i);
            }

            for (size_t i = 0; i < s.taille(); i += 512)
            {
                moteur->traiter (s.g.data() + i, s.d.data() + i, (int) std::min<size_t> (512, s.taille() - i), reglagesDeBandes(), e);
                ASSERT_TRUE (correlationsSures (*moteur)) << i;
            }

            EXPECT_TRUE (finie (s, 0, s.taille()));
            // Short of ±1 by what the gains' first 20 ms glide from 1 still weighs.
            for (size_t b = 0; b < 4; ++b)
            {
                if (c.attendues[b] != LIBRE)
                {
                    EXPECT_NEAR (moteur->correlationsBandes[b].load(), c.attendues[b], 5e-3) << "bande " << b;
                }
            }
        }
    }
}

//==============================================================================
TEST (EcouteEpreuve, PisteMonoDansChaqueMode)
{
    // A mono track: a 40 Hz tone and a 12 kHz one, well inside the lowest
    // and the highest band, a band widened. What the window says is heard
    // is heard: the Aigu alone leaves the 12 kHz tone only, the sides alone
    // are silence. Without the audio thread allocating or waiting, and
    // once the mode ends and its fade is over, the input again, bit for bit.
    const double fs = 48000;
    const int n = 24000, bloc = 512, regle = 12000, apres = 2400;
    juce::AudioBuffer<float> entree (1, n + apres);
    for (int i = 0; i < n + apres; ++i)
        entree.setSample (0, i, (float) (0.5 * std::sin (2 * M_PI * 40 * i / fs) + 0.3 * std::sin (2 * M_PI * 12000 * i / fs)));

    struct Cas { const char* nom; Ecoute e; double graves, aigus; };   // amplitudes from `regle` on
    const Cas cas[] {
        { "aigu seul", { 0b1000, Signal::tout, false }, 0.0, 0.3 },
        { "grave seul", { 0b0001, Signal::tout, false }, 0.5, 0.0 },
        { "côtés seuls", { 0, Signal::cotesSeuls, false }, 0.0, 0.0 },
        { "milieu seul", { 0, Signal::milieuSeul, false }, 0.5, 0.3 },
        { "mono", { 0, Signal::tout, true }, 0.5, 0.3 },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        OrvanelProcessor p;
        ASSERT_TRUE (p.setBusesLayout (essais::disposition (juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono())));
        p.prepareToPlay (fs, bloc);
        p.parametres.getParameter ("elargir4")->setValueNotifyingHost (0.5f);
        p.ecoute.poser (c.e);

        juce::AudioBuffer<float> tampon (entree);
        juce::MidiBuffer midi;
        std::size_t allocations = 0, verrous = 0;
        {
            essais::CompteurAllocations compteur;
            // Blocks of a few samples, and longer than a segment.
            const int tailles[] { bloc, 3 * bloc, 7 };

            for (int i = 0, k = 0; i < n + apres; ++k)
            {
                if (i >= n)
                    p.ecoute.poser ({});

                const int taille = std::min (tailles[k % 3], n + apres - i);
                juce::AudioBuffer<float> morceau (tampon.getArrayOfWritePointers(), 1, i, taille);
                p.processBlock (morceau, midi);
                i += taille;
            }
            allocations = compteur.allocations();
            verrous = compteur.verrous();
        }
        EXPECT_EQ (allocations, 0u);
        EXPECT_EQ (verrous, 0u);

        // Each tone's amplitude from its projection on 0.25 s (whole periods of both).
        const auto amplitude = [&] (double f)
        {
            double a = 0, b = 0;
            for (int i = regle; i < n; ++i)
            {
                a += tampon.getSample (0, i) * std::sin (2 * M_PI * f * i / fs);
                b += tampon.getSample (0, i) * std::cos (2 * M_PI * f * i / fs);
            }
            return 2.0 * std::sqrt (a * a + b * b) / (n - regle);
        };

        EXPECT_NEAR (amplitude (40), c.graves, 0.03);
        EXPECT_NEAR (amplitude (12000), c.aigus, 0.03);

        const int normal = n + 3 * bloc + 241;
        EXPECT_EQ (std::memcmp (tampon.getReadPointer (0, normal), entree.getReadPointer (0, normal),
                                sizeof (float) * (size_t) (n + apres - normal)), 0);
    }
}

TEST (EcouteEpreuve, FenetreDetruitePendantUnAppuiTenu)
{
    // Two windows on one instance; the first holds "Écouter en mono" down
    // and goes away before the release, which it takes as the release then:
    // held past the momentary delay, or on before, the mode ends; pressed an
    // instant ago, it stays on as a click would leave it. The other window
    // shows what is left, and the last window closed ends everything.
    struct Cas { const char* nom; bool avant; int tenuMs; bool apres; };
    const Cas cas[] {
        { "tenu 800 ms", false, 800, false },
        { "à peine appuyé", false, 0, true },
        { "allumé avant, à peine appuyé", true, 0, false },
        { "allumé avant, tenu", true, 800, false },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        OrvanelProcessor p;
        p.prepareToPlay (48000, 512);
        std::unique_ptr<OrvanelEditor> a (dynamic_cast<OrvanelEditor*> (p.createEditor()));
        std::unique_ptr<OrvanelEditor> b (dynamic_cast<OrvanelEditor*> (p.createEditor()));
        p.ecoute.poser ({ 0b0100, Signal::tout, c.avant });

        auto& mono = *a->boutonMonoEcoute;
        const auto debut = juce::Time::getCurrentTime() - juce::RelativeTime::milliseconds (c.tenuMs);
        const auto milieu = mono.getLocalBounds().getCentre().toFloat();
        mono.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), milieu,
                                          juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                          juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                          juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                          juce::MouseInputSource::defaultTiltY, &mono, &mono, debut, milieu, debut, 1, false));
        ASSERT_TRUE (p.ecoute.lire().mono);

        a.reset();
        EXPECT_EQ (p.ecoute.lire(), (Ecoute { 0b0100, Signal::tout, c.apres }));
        b->timerCallback();
        EXPECT_EQ (b->boutonMonoEcoute->allume, c.apres);
        EXPECT_TRUE (b->boutonsSolo[2]->allume);

        b.reset();
        EXPECT_TRUE (p.ecoute.lire().neutre());
        EXPECT_FALSE (p.moteur.mesurerBandes.load());
    }
}
