#include "engine/Moteur.h"
#include "processor/EcouteEnCours.h"
#include "support/Ecoutes.h"
#include "support/ParNoyau.h"
#include "support/Signaux.h"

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

    Stereo depuis (const juce::AudioBuffer<float>& tampon)
    {
        Stereo s ((size_t) tampon.getNumSamples());
        std::copy_n (tampon.getReadPointer (0), s.taille(), s.g.begin());
        std::copy_n (tampon.getReadPointer (1), s.taille(), s.d.begin());
        return s;
    }

    std::array<double, 4> gainsDe (const Reglages& r)
    {
        std::array<double, 4> g {};
        for (int b = 0; b < 4; ++b)
            g[(size_t) b] = Moteur::gainCote (r.elargir[b], r.mono[b]);
        return g;
    }

    /** The input's mid and side split into the four bands at the default crossovers. */
    struct Bandes
    {
        std::vector<std::array<double, 4>> milieu, cote;

        Bandes (const Stereo& s, double fs) : milieu (s.taille()), cote (s.taille())
        {
            Moteur::Arbre am, ac;
            const double f[3] { 120, 800, 5000 };
            am.regler (f, fs);
            ac.regler (f, fs);

            for (size_t i = 0; i < s.taille(); ++i)
            {
                am.separer (((double) s.g[i] + s.d[i]) * 0.5, milieu[i].data());
                ac.separer (((double) s.g[i] - s.d[i]) * 0.5, cote[i].data());
            }
        }
    };

    /** What a listening mode should give once settled, straight from what
        each mode means: the soloed bands' mid ± their side after its gain,
        then sides or mid alone, then mono. */
    Stereo attendu (const Bandes& bandes, const std::array<double, 4>& gains, const Ecoute& e)
    {
        const int soloes = (e.solo & Ecoute::TOUTES_LES_BANDES) == 0 ? Ecoute::TOUTES_LES_BANDES : e.solo;
        Stereo s (bandes.milieu.size());

        for (size_t i = 0; i < s.taille(); ++i)
        {
            double g = 0, d = 0;

            for (int b = 0; b < 4; ++b)
            {
                if ((soloes >> b) & 1)
                {
                    g += bandes.milieu[i][(size_t) b] + gains[(size_t) b] * bandes.cote[i][(size_t) b];
                    d += bandes.milieu[i][(size_t) b] - gains[(size_t) b] * bandes.cote[i][(size_t) b];
                }
            }

            if (e.signal == Signal::cotesSeuls)
            {
                const double c = (g - d) / 2;
                g = c;
                d = -c;
            }
            else if (e.signal == Signal::milieuSeul)
            {
                g = d = (g + d) / 2;
            }

            if (e.mono)
                g = d = (g + d) / 2;

            s.g[i] = (float) g;
            s.d[i] = (float) d;
        }

        return s;
    }

    /** A run through an engine in blocks, with the listening each block is given. */
    template <typename EcouteA>
    void traiter (Moteur& moteur, Stereo& s, int bloc, const Reglages& r, EcouteA&& ecouteA)
    {
        for (size_t i = 0; i < s.taille(); i += (size_t) bloc)
        {
            const int n = (int) std::min ((size_t) bloc, s.taille() - i);
            moteur.traiter (s.g.data() + i, s.d.data() + i, n, r, ecouteA (i));
        }
    }

    std::unique_ptr<Moteur> moteurPret (double fs, orvanel::JeuInstructions jeu = orvanel::JeuInstructions::avx512)
    {
        auto m = std::make_unique<Moteur>();
        m->utiliser (jeu);
        m->preparer (fs);
        m->mesurerBandes = true;
        return m;
    }

    bool memesBits (const std::vector<float>& a, const std::vector<float>& b, size_t debut = 0, size_t fin = SIZE_MAX)
    {
        fin = std::min (fin, a.size());
        return a.size() == b.size() && std::memcmp (a.data() + debut, b.data() + debut, (fin - debut) * sizeof (float)) == 0;
    }

    float ecartMax (const Stereo& a, const Stereo& b, size_t debut, size_t fin)
    {
        float e = 0;
        for (size_t i = debut; i < fin; ++i)
            e = std::max ({ e, std::abs (a.g[i] - b.g[i]), std::abs (a.d[i] - b.d[i]) });
        return e;
    }

    class EcouteParNoyau : public essais::ParNoyau {};
}

INSTANTIATE_TEST_SUITE_P (Noyaux, EcouteParNoyau, essais::tousLesNoyaux, essais::nomDuNoyau);

TEST_P (EcouteParNoyau, ChaqueModeDonneCeQuIlAnnonce)
{
    // 0.4 s of noise with every band's gain different, the mode asked from
    // the first block; from 0.3 s on, gains and fades have long settled.
    const double fs = 48000;
    const size_t n = 19200, regle = 14400;
    const auto r = reglagesDeBandes();
    const auto entree = bruit (n, 31);
    const Bandes bandes (entree, fs);

    auto normal = entree;
    auto temoin = moteurPret (fs, jeu());
    traiter (*temoin, normal, 256, r, [] (size_t) { return Ecoute {}; });

    struct Cas { const char* nom; Ecoute ecoute; bool auBit; };
    const Cas cas[] {
        { "aucune écoute", {}, true },
        { "toutes les bandes en solo", { 0b1111, Signal::tout, false }, true },
        { "grave seul", { 0b0001, Signal::tout, false }, false },
        { "bas-médium seul", { 0b0010, Signal::tout, false }, false },
        { "haut-médium seul", { 0b0100, Signal::tout, false }, false },
        { "aigu seul", { 0b1000, Signal::tout, false }, false },
        { "grave et haut-médium", { 0b0101, Signal::tout, false }, false },
        { "côtés seuls", { 0, Signal::cotesSeuls, false }, false },
        { "milieu seul", { 0, Signal::milieuSeul, false }, false },
        { "mono", { 0, Signal::tout, true }, false },
        { "mono sur un solo", { 0b0010, Signal::tout, true }, false },
        { "côtés seuls de deux bandes", { 0b1001, Signal::cotesSeuls, false }, false },
        { "mono des côtés seuls : silence", { 0, Signal::cotesSeuls, true }, false },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        auto s = entree;
        auto moteur = moteurPret (fs, jeu());
        traiter (*moteur, s, 256, r, [&] (size_t) { return c.ecoute; });

        if (c.auBit)
        {
            EXPECT_TRUE (memesBits (s.g, normal.g));
            EXPECT_TRUE (memesBits (s.d, normal.d));
            continue;
        }

        const auto voulu = attendu (bandes, gainsDe (r), c.ecoute);

        // The mode changes the sound, so ignoring it could not pass.
        ASSERT_GT (ecartMax (voulu, normal, regle, n), 0.05f);

        for (size_t i = regle; i < n; ++i)
        {
            ASSERT_NEAR (s.g[i], voulu.g[i], 1e-4) << i;
            ASSERT_NEAR (s.d[i], voulu.d[i], 1e-4) << i;
        }
    }
}

TEST (Ecoute, FonduDeCinqMillisecondesSansMarche)
{
    // A loud two-tone signal, different in each channel; the mode switches on
    // at 0.3 s and off at 0.5 s, in blocks of 64 so that fades cross blocks.
    // The last case changes its mind a third to a half of the way through the fade.
    struct Cas { const char* nom; Ecoute ecoute; Ecoute ensuite; };
    const Cas cas[] {
        { "aigu seul", { 0b1000, Signal::tout, false }, { 0b1000, Signal::tout, false } },
        { "côtés seuls", { 0, Signal::cotesSeuls, false }, { 0, Signal::cotesSeuls, false } },
        { "mono sur un solo", { 0b0011, Signal::tout, true }, { 0b0011, Signal::tout, true } },
        { "solo, puis côtés seuls en plein fondu", { 0b0010, Signal::tout, false }, { 0, Signal::cotesSeuls, false } },
    };

    const auto r = reglagesDeBandes();

    for (const double fs : { 44100.0, 48000.0, 96000.0 })
    {
        // Changes land on block starts, where the engine takes them.
        const auto debutDeBloc = [] (double i) { return (size_t) i / 64 * 64; };
        const size_t n = (size_t) (0.7 * fs), marche = debutDeBloc (0.3 * fs), arret = debutDeBloc (0.5 * fs);
        const double duree = 0.005 * fs;
        const size_t changement = marche + debutDeBloc (duree / 3 + 63);

        Stereo entree (n);
        for (size_t i = 0; i < n; ++i)
        {
            const double t = (double) i / fs;
            entree.g[i] = (float) (0.6 * std::sin (2 * M_PI * 150 * t) + 0.3 * std::sin (2 * M_PI * 3000 * t));
            entree.d[i] = (float) (0.6 * std::sin (2 * M_PI * 150 * t + 2.0) + 0.3 * std::sin (2 * M_PI * 7000 * t));
        }

        const Bandes bandes (entree, fs);
        auto normal = entree;
        auto temoin = moteurPret (fs);
        traiter (*temoin, normal, 64, r, [] (size_t) { return Ecoute {}; });

        for (const auto& c : cas)
        {
            SCOPED_TRACE (std::string (c.nom) + " à " + std::to_string ((int) fs) + " Hz");
            auto s = entree;
            auto moteur = moteurPret (fs);
            traiter (*moteur, s, 64, r, [&] (size_t i)
            {
                return i < marche || i >= arret ? Ecoute {} : (i < changement ? c.ecoute : c.ensuite);
            });

            const auto premier = attendu (bandes, gainsDe (r), c.ecoute);
            const auto voulu = attendu (bandes, gainsDe (r), c.ensuite);

            // Untouched before, reached about 5 ms after the last change,
            // left after about 5 ms, bit-identical again after.
            const size_t fondu = c.ecoute == c.ensuite ? marche : changement;
            EXPECT_TRUE (memesBits (s.g, normal.g, 0, marche));
            EXPECT_GT (ecartMax (s, voulu, fondu + (size_t) (0.8 * duree), fondu + (size_t) (0.9 * duree)), 0.01f);
            EXPECT_LT (ecartMax (s, voulu, fondu + (size_t) (1.1 * duree), arret), 1e-4f);
            EXPECT_GT (ecartMax (s, normal, arret + (size_t) (0.8 * duree), arret + (size_t) (0.9 * duree)), 0.01f);
            EXPECT_TRUE (memesBits (s.g, normal.g, arret + (size_t) (1.1 * duree)));
            EXPECT_TRUE (memesBits (s.d, normal.d, arret + (size_t) (1.1 * duree)));

            // A crossfade between signals moves no faster than they do, plus
            // their distance spread over the fade: a switch would jump by that distance.
            const Stereo* entendus[] { &normal, &premier, &voulu };
            for (size_t i = marche; i < arret + (size_t) (1.2 * duree); ++i)
            {
                for (const auto canal : { &Stereo::g, &Stereo::d })
                {
                    float pasPropre = 0, distance = 0;
                    for (const auto* a : entendus)
                    {
                        pasPropre = std::max (pasPropre, std::abs ((a->*canal)[i] - (a->*canal)[i - 1]));
                        for (const auto* b : entendus)
                            distance = std::max (distance, std::abs ((a->*canal)[i - 1] - (b->*canal)[i - 1]));
                    }

                    const float pas = std::abs ((s.*canal)[i] - (s.*canal)[i - 1]);
                    ASSERT_LE (pas, pasPropre + 1.1f * distance / (float) duree + 3e-4f) << i;
                }
            }
        }
    }
}

TEST (Ecoute, LAffichageMesureLaSortieNormale)
{
    // Whatever is heard, the meters show the mix: every display value the
    // same, bit for bit, as an engine that is not monitored.
    const double fs = 48000;
    const auto r = reglagesDeBandes();
    auto a = bruit (48000, 32), b = a;
    auto ecoute = moteurPret (fs), temoin = moteurPret (fs);

    for (size_t i = 0, k = 0; i < a.taille(); i += 300, ++k)
    {
        const int n = (int) std::min<size_t> (300, a.taille() - i);
        const Ecoute e { (std::uint8_t) (k % 16), (Signal) (k % 3), k % 4 == 1 };
        ecoute->traiter (a.g.data() + i, a.d.data() + i, n, r, e);
        temoin->traiter (b.g.data() + i, b.d.data() + i, n, r);

        ASSERT_EQ (ecoute->correlation.load(), temoin->correlation.load()) << i;
        for (size_t j = 0; j < 4; ++j)
        {
            ASSERT_EQ (ecoute->largeurs[j].load(), temoin->largeurs[j].load()) << i;
            ASSERT_EQ (ecoute->niveaux[j].load(), temoin->niveaux[j].load()) << i;
            ASSERT_EQ (ecoute->correlationsBandes[j].load(), temoin->correlationsBandes[j].load()) << i;
        }
    }

    ASSERT_FALSE (memesBits (a.g, b.g));
    ASSERT_EQ (ecoute->dernierPoint.load(), temoin->dernierPoint.load());

    for (size_t k = 0; k < (size_t) Moteur::TAILLE_POINTS; ++k)
    {
        ASSERT_EQ (ecoute->pointsGauche[k].load(), temoin->pointsGauche[k].load()) << k;
        ASSERT_EQ (ecoute->pointsDroite[k].load(), temoin->pointsDroite[k].load()) << k;
    }
}

TEST (Ecoute, CorrelationDeChaqueBande)
{
    // Mid and side are independent noises per band: a band with no side is
    // in phase (1), one with no mid in opposite phase (-1, short of it by
    // what the neighbours' mids leak in), equal mid and side after the gain
    // uncorrelated (0), a side half the mid 0.6. Gains 1, 2, 0.5, 2 on sides
    // 0, 1, 1, 0.5.
    juce::ScopedNoDenormals sansDenormaux;
    const double fs = 48000;
    const auto entree = depuis (essais::bruitParBande (fs, 3.0, { 1, 0, 1, 1 }, { 0, 1, 1, 0.5 }, 7));
    Reglages r;
    r.elargir[1] = 100;
    r.mono[2] = 50;
    r.elargir[3] = 100;
    const auto gains = gainsDe (r);
    const double theorie[4] { 1, -1, 0.6, 0 };

    // The band outputs' correlation computed directly, over the same 0.3 s
    // constant, with the gains gliding from 1 over 20 ms as the engine's do.
    const Bandes bandes (entree, fs);
    const double c = 1.0 - std::exp (-1.0 / (0.3 * fs));
    const float coefGain = (float) (1.0 - std::exp (-1.0 / (0.02 * fs)));
    float lisses[4] { 1, 1, 1, 1 };
    double lr[4] {}, ll[4] {}, rr[4] {};
    auto directe = [&] (int b) { return lr[b] / std::sqrt (ll[b] * rr[b]); };

    auto s = entree;
    auto moteur = moteurPret (fs);
    const int bloc = 512;

    for (size_t i = 0; i < s.taille(); i += bloc)
    {
        const int n = (int) std::min<size_t> (bloc, s.taille() - i);

        // A listening mode must not change it either.
        moteur->traiter (s.g.data() + i, s.d.data() + i, n, r, { 0b0100, Signal::cotesSeuls, false });

        for (size_t k = i; k < i + (size_t) n; ++k)
        {
            for (int b = 0; b < 4; ++b)
            {
                lisses[b] += ((float) gains[(size_t) b] - lisses[b]) * coefGain;
                const double m = bandes.milieu[k][(size_t) b], sc = lisses[b] * bandes.cote[k][(size_t) b];
                lr[b] += ((m + sc) * (m - sc) - lr[b]) * c;
                ll[b] += ((m + sc) * (m + sc) - ll[b]) * c;
                rr[b] += ((m - sc) * (m - sc) - rr[b]) * c;
            }
        }

        if (i < (size_t) (0.5 * fs))
            continue;

        for (int b = 0; b < 4; ++b)
            ASSERT_NEAR (moteur->correlationsBandes[(size_t) b].load(), directe (b), 1e-3) << "bande " << b << ", " << i;
    }

    for (int b = 0; b < 4; ++b)
        EXPECT_NEAR (moteur->correlationsBandes[(size_t) b].load(), theorie[b], 0.15) << "bande " << b;

    // Silence brings every band back to 1, as the whole output's correlation.
    Stereo silence ((size_t) (12 * fs));
    traiter (*moteur, silence, bloc, r, [] (size_t) { return Ecoute {}; });

    for (size_t b = 0; b < 4; ++b)
        EXPECT_EQ (moteur->correlationsBandes[b].load(), 1.0f) << b;
}

TEST_P (EcouteParNoyau, UneSalveDeNaNPendantUneEcouteNeCouteQuUnSegment)
{
    // Bad samples in the third segment of a 4096-sample block while a mode is
    // heard: what follows that segment is finite, the meters read what an
    // unmonitored engine's do, and mono is the mean of its output.
    const int segment = Moteur::TAILLE_SEGMENT;
    const auto r = reglagesDeBandes();

    for (const Ecoute e : { Ecoute { 0, Signal::tout, true }, Ecoute { 0b0110, Signal::cotesSeuls, false } })
    {
        SCOPED_TRACE ((int) e.solo);
        auto s = bruit (4096 * 3, 33);
        for (int i = 4096 + 2 * segment + 76; i < 4096 + 2 * segment + 96; ++i)
            s.g[(size_t) i] = std::numeric_limits<float>::quiet_NaN();

        auto normal = s;
        auto moteur = moteurPret (48000, jeu()), temoin = moteurPret (48000, jeu());
        traiter (*moteur, s, 4096, r, [&] (size_t) { return e; });
        traiter (*temoin, normal, 4096, r, [] (size_t) { return Ecoute {}; });

        for (size_t i = 4096 + 3 * (size_t) segment; i < s.taille(); ++i)
        {
            ASSERT_TRUE (std::isfinite (s.g[i]) && std::isfinite (s.d[i])) << i;

            if (e.mono && e.solo == 0)
            {
                ASSERT_FLOAT_EQ (s.g[i], (float) (((double) normal.g[i] + normal.d[i]) * 0.5)) << i;
                ASSERT_EQ (s.g[i], s.d[i]) << i;
            }
        }

        EXPECT_EQ (moteur->correlation.load(), temoin->correlation.load());
        for (size_t b = 0; b < 4; ++b)
        {
            EXPECT_TRUE (std::isfinite (moteur->correlationsBandes[b].load()));
            EXPECT_EQ (moteur->correlationsBandes[b].load(), temoin->correlationsBandes[b].load());
            EXPECT_EQ (moteur->largeurs[b].load(), temoin->largeurs[b].load());
        }
    }
}

TEST (Ecoute, UnMotInconnuNeDevientAucunMode)
{
    // Whatever signal value reaches the shared word, it never spills into
    // mono, and reads back as a signal the window can name.
    EcouteEnCours en;

    for (int valeur = 0; valeur < 256; ++valeur)
    {
        Ecoute e;
        e.signal = (Signal) (std::uint8_t) valeur;
        en.poser (e);
        EXPECT_FALSE (en.lire().mono) << valeur;
        EXPECT_EQ (en.lire().signal, valeur <= 2 ? (Signal) valeur : Signal::tout) << valeur;
    }
}

TEST (Ecoute, LaMesureDesBandesRepartDeZero)
{
    // 2 kHz on the left, the same a quarter period later on the right: the
    // third band's mid and side carry equal energy and no product, so its
    // correlation is 0. Measured again after a pause, it reads 0 at once,
    // not what the mixer's older energies would make of it.
    const double fs = 48000;
    const size_t bloc = 64, reprise = (size_t) (2.0 * fs), n = reprise + 40 * bloc;   // whole blocks, 53 ms after
    Stereo s (n);
    for (size_t i = 0; i < n; ++i)
    {
        s.g[i] = (float) (0.5 * std::sin (2 * M_PI * 2000 * (double) i / fs));
        s.d[i] = (float) (0.5 * std::cos (2 * M_PI * 2000 * (double) i / fs));
    }

    auto toujours = moteurPret (fs), rallume = moteurPret (fs);
    rallume->mesurerBandes = false;
    auto s2 = s;

    // The low end in mono, the third band untouched.
    Reglages r;
    r.mono[0] = 100;

    for (size_t i = 0; i < n; i += bloc)
    {
        if (i == reprise)
            rallume->mesurerBandes = true;

        toujours->traiter (s.g.data() + i, s.d.data() + i, (int) bloc, r, {});
        rallume->traiter (s2.g.data() + i, s2.d.data() + i, (int) bloc, r, {});
    }

    EXPECT_NEAR (toujours->correlationsBandes[2].load(), 0.0f, 0.05f);
    EXPECT_NEAR (rallume->correlationsBandes[2].load(), 0.0f, 0.1f);
}
