#include "auto/AutoStereo.h"
#include "processor/OrvanelProcessor.h"
#include "support/Disposition.h"
#include "support/Gestes.h"
#include "support/Signaux.h"
#include "support/Texte.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
    using quilmet::autoreglage::Auto;

    using essais::utf8;

    using essais::Gestes;

    /** A prepared processor whose controller runs on a clock the test moves. */
    struct Banc
    {
        explicit Banc (double fs = 48000, bool preparer = true) : fs (fs)
        {
            if (preparer)
                p.prepareToPlay (fs, 512);

            a.arbre = &p.parametres;
            a.horloge = [this] { return maintenant; };
        }

        /** Plays `secondes` of the signal through processBlock, in blocks of `bloc`. */
        void jouer (const juce::AudioBuffer<float>& signal, int bloc = 512)
        {
            for (int i = 0; i + bloc <= signal.getNumSamples(); i += bloc)
            {
                juce::AudioBuffer<float> tampon (2, bloc);
                for (int c = 0; c < 2; ++c)
                    tampon.copyFrom (c, 0, signal, std::min (c, signal.getNumChannels() - 1), i, bloc);
                p.processBlock (tampon, midi);
            }
        }

        /** Runs the message loop until the controller leaves `etat` (or 20 s of real time). */
        void attendreSortieDe (int etat)
        {
            const auto fin = juce::Time::getMillisecondCounter() + 20000;

            while (a.etat.load() == etat && juce::Time::getMillisecondCounter() < fin)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        }

        void tic() { juce::MessageManager::getInstance()->runDispatchLoopUntil (250); }

        double fs;
        double maintenant = 1000.0;
        OrvanelProcessor p;
        Auto& a = p.reglageAuto;
        juce::MidiBuffer midi;
    };

    juce::AudioBuffer<float> niveau (int n, float crete)
    {
        juce::AudioBuffer<float> b (2, n);
        b.clear();
        b.setSample (0, n / 2, crete);
        b.setSample (1, n / 3, -crete * 0.5f);
        return b;
    }

    float valeur (OrvanelProcessor& p, const char* id) { return p.parametres.getRawParameterValue (id)->load(); }
}

TEST (Auto, PasPretAvantLaPreparation)
{
    Banc b (48000, false);
    b.a.lancer();
    EXPECT_EQ (b.a.etat.load(), Auto::echec);
    EXPECT_EQ (b.a.lireMessage(), utf8 ("Auto : le plugin n'est pas encore prêt : relance la lecture."));
    EXPECT_FALSE (b.a.isTimerRunning());

    // Without an analysis function as well.
    Banc c;
    c.a.analyse = nullptr;
    c.a.lancer();
    EXPECT_EQ (c.a.etat.load(), Auto::echec);
}

TEST (Auto, PorteDeSilence)
{
    Banc b;
    b.a.lancer();
    EXPECT_EQ (b.a.etat.load(), Auto::ecoute);
    EXPECT_TRUE (b.a.isTimerRunning());

    b.jouer (niveau (512, 0.000999f));
    EXPECT_EQ (b.a.ecrits(), 0);

    b.jouer (niveau (512, 0.001f));
    EXPECT_EQ (b.a.ecrits(), 512);

    b.jouer (niveau (512, 0.0f));
    EXPECT_EQ (b.a.ecrits(), 512);

    // A loud block with one sample that is not a number is skipped like a pause.
    for (const float mauvais : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity() })
    {
        auto bloc = niveau (512, 0.5f);
        bloc.setSample (1, 300, mauvais);
        b.jouer (bloc);
        EXPECT_EQ (b.a.ecrits(), 512) << mauvais;
    }

    EXPECT_TRUE (b.a.enEcoute());
}

TEST (Auto, LaCaptureEntendLEntreeAvantLeMoteur)
{
    // Every band in mono: what leaves the processor has L == R, what the
    // Auto setting hears is the stereo input, bit for bit.
    Banc b;
    for (int bande = 0; bande < 4; ++bande)
    {
        auto* param = b.p.parametres.getParameter (orvanel::parametres::idMono (bande));
        param->setValueNotifyingHost (1.0f);
    }

    const auto signal = essais::bruitParBande (48000, 2.1, { 1, 1, 1, 1 }, { 0.3, 0.3, 0.3, 0.3 });
    bool memeEntree = false;
    b.a.analyse = [&] (const juce::AudioBuffer<float>& capture, double)
    {
        memeEntree = capture.getNumChannels() == 2;
        for (int c = 0; c < 2 && memeEntree; ++c)
            memeEntree = std::memcmp (capture.getReadPointer (c), signal.getReadPointer (c),
                                      sizeof (float) * (size_t) capture.getNumSamples()) == 0;
        return quilmet::autoreglage::Resultat { {}, {}, "fin" };
    };

    b.a.lancer();
    b.jouer (signal);
    b.maintenant += 25000;
    b.attendreSortieDe (Auto::ecoute);
    b.attendreSortieDe (Auto::calcul);
    EXPECT_TRUE (memeEntree);
}

TEST (Auto, UneSalveDeNaNPendantLEcouteGardeLeVerdictStereo)
{
    // Blocks with bad samples are not recorded; the run still hears six
    // seconds of the track and judges it stereo.
    Banc b;
    auto signal = essais::bruitParBande (48000, 7.5, { 1, 1, 1, 1 }, { 0.5, essais::coteDb (-16), 0.35, essais::coteDb (-2) });
    for (int i = 48000; i < 48000 + 2048; i += 7)
        signal.setSample (0, i, std::numeric_limits<float>::quiet_NaN());

    b.a.lancer();
    b.jouer (signal);
    b.attendreSortieDe (Auto::ecoute);
    b.attendreSortieDe (Auto::calcul);

    ASSERT_EQ (b.a.etat.load(), Auto::applique) << b.a.lireMessage();
    EXPECT_TRUE (b.a.lireMessage().startsWith ("Grave en mono sous 120 Hz, "));
    EXPECT_FALSE (b.a.lireMessage().contains ("piste mono"));
    EXPECT_GT (valeur (b.p, "elargir2"), 0.0f);
}

TEST (Auto, RepreparerPendantLEcoute)
{
    Banc b;
    b.a.lancer();
    b.jouer (essais::bruitParBande (48000, 1, { 1, 1, 1, 1 }, { 0.3, 0.3, 0.3, 0.3 }));
    const int joues = 48000 / 512 * 512;
    ASSERT_EQ (b.a.ecrits(), joues);

    // The same rate again (a new block size, say): the run goes on untouched.
    b.p.prepareToPlay (48000, 1024);
    EXPECT_EQ (b.a.ecrits(), joues);
    EXPECT_TRUE (b.a.enEcoute());

    // Twenty seconds on, the host switches to 44.1 kHz: the capture starts
    // over at the new rate, still listening, with 25 seconds of its own.
    b.maintenant += 20000;
    b.p.prepareToPlay (44100, 512);
    EXPECT_EQ (b.a.ecrits(), 0);
    EXPECT_TRUE (b.a.enEcoute());
    EXPECT_EQ (b.a.longueurCapture(), 264600);
    b.tic();

    b.maintenant += 10000;
    b.tic();
    ASSERT_EQ (b.a.etat.load(), Auto::ecoute);

    double frequenceAnalysee = 0.0;
    b.a.analyse = [&] (const juce::AudioBuffer<float>& capture, double fs)
    {
        frequenceAnalysee = fs;
        EXPECT_EQ (capture.getNumSamples(), 264600);
        return quilmet::autoreglage::Resultat { {}, {}, "fin" };
    };

    b.jouer (essais::bruitParBande (44100, 6.1, { 1, 1, 1, 1 }, { 0.3, 0.3, 0.3, 0.3 }));
    b.attendreSortieDe (Auto::ecoute);
    b.attendreSortieDe (Auto::calcul);
    EXPECT_EQ (frequenceAnalysee, 44100.0);

    // The same change after the capture filled, before the timer saw it:
    // listening starts over rather than waiting on a capture that cannot fill.
    b.a.analyse = orvanel::autostereo::proposerReglages;
    b.a.lancer();
    b.jouer (essais::bruitParBande (44100, 6.1, { 1, 1, 1, 1 }, { 0.3, 0.3, 0.3, 0.3 }));
    ASSERT_FALSE (b.a.enEcoute());
    b.p.prepareToPlay (48000, 512);
    EXPECT_TRUE (b.a.enEcoute());
    EXPECT_EQ (b.a.ecrits(), 0);
}

TEST (Auto, LaCaptureSArreteJusteASixSecondes)
{
    for (const double fs : { 48000.0, 44100.0 })
    {
        SCOPED_TRACE (fs);
        Banc b (fs);
        const int longueur = (int) std::ceil (6 * fs);
        EXPECT_EQ (b.a.longueurCapture(), longueur);

        b.a.analyse = [] (const juce::AudioBuffer<float>&, double) { return quilmet::autoreglage::Resultat { {}, {}, "test" }; };
        b.a.lancer();

        // Blocks of 4096 overfill the last one.
        const auto signal = essais::bruitParBande (fs, 7, { 1, 1, 1, 1 }, { 0.3, 0.3, 0.3, 0.3 });
        b.jouer (signal, 4096);

        EXPECT_EQ (b.a.ecrits(), longueur);
        EXPECT_FALSE (b.a.enEcoute());
    }
}

TEST (Auto, DeuxSecondesAuMoinsDansLesVingtCinq)
{
    struct Cas { double secondes; bool calcule; };

    for (const Cas c : { Cas { 1.9, false }, Cas { 2.0, true } })
    {
        SCOPED_TRACE (c.secondes);
        Banc b;
        int echantillonsAnalyses = -1;
        b.a.analyse = [&] (const juce::AudioBuffer<float>& capture, double)
        {
            echantillonsAnalyses = capture.getNumSamples();
            return quilmet::autoreglage::Resultat { {}, {}, utf8 ("arrêt du test") };
        };

        b.a.lancer();
        const auto signal = essais::bruitParBande (48000, c.secondes + 0.02, { 1, 1, 1, 1 }, { 0.3, 0.3, 0.3, 0.3 });
        juce::AudioBuffer<float> extrait (2, (int) std::lround (c.secondes * 48000));
        for (int ch = 0; ch < 2; ++ch)
            extrait.copyFrom (ch, 0, signal, ch, 0, extrait.getNumSamples());
        b.jouer (extrait, 480);

        // Still listening before the 25 seconds are up.
        b.maintenant += 24900;
        b.tic();
        ASSERT_EQ (b.a.etat.load(), Auto::ecoute);

        b.maintenant += 200;
        b.attendreSortieDe (Auto::ecoute);

        if (c.calcule)
        {
            b.attendreSortieDe (Auto::calcul);
            EXPECT_EQ (echantillonsAnalyses, 96000);
            EXPECT_EQ (b.a.lireMessage(), utf8 ("Auto : arrêt du test."));
        }
        else
        {
            EXPECT_EQ (echantillonsAnalyses, -1);
            EXPECT_EQ (b.a.lireMessage(),
                       utf8 ("Auto : je n'ai rien entendu : lance la lecture d'un passage où ta piste joue, puis clique sur Auto."));
        }

        EXPECT_EQ (b.a.etat.load(), Auto::echec);
        EXPECT_FALSE (b.a.isTimerRunning());
    }
}

TEST (Auto, AppliqueEnGestesPuisAnnule)
{
    Banc b;
    Gestes gestes;

    for (auto* param : b.p.getParameters())
        param->addListener (&gestes);

    // Settings from before the run, which the undo must bring back.
    const float avant[] { 95, 1200, 7000, 10, 20, 30, 40, 50, 60, 70, 80 };
    for (int i = 0; i < 11; ++i)
    {
        auto* param = b.p.parametres.getParameter (orvanel::parametres::ids()[i]);
        param->setValueNotifyingHost (param->convertTo0to1 (avant[i]));
    }

    b.a.lancer();
    b.jouer (essais::bruitParBande (48000, 6.5, { 1, 1, 1, 1 }, { 0.5, essais::coteDb (-16), 0.35, essais::coteDb (-2) }));
    b.attendreSortieDe (Auto::ecoute);
    b.attendreSortieDe (Auto::calcul);

    ASSERT_EQ (b.a.etat.load(), Auto::applique);
    EXPECT_FALSE (b.a.isTimerRunning());
    EXPECT_TRUE (b.a.lireMessage().startsWith ("Grave en mono sous 120 Hz"));
    EXPECT_EQ (gestes.debuts, 11);
    EXPECT_EQ (gestes.fins, 11);
    EXPECT_EQ (valeur (b.p, "coupe1"), 120.0f);
    EXPECT_EQ (valeur (b.p, "mono1"), 100.0f);
    EXPECT_GT (valeur (b.p, "elargir2"), 0.0f);
    EXPECT_EQ (b.a.avant.size(), 11u);

    b.a.annuler();
    EXPECT_EQ (b.a.etat.load(), Auto::repos);
    EXPECT_TRUE (b.a.avant.empty());
    EXPECT_EQ (b.a.lireMessage(), utf8 ("Réglages d'avant l'Auto remis."));
    EXPECT_EQ (gestes.debuts, 22);
    EXPECT_EQ (gestes.fins, 22);

    for (int i = 0; i < 11; ++i)
        EXPECT_EQ (valeur (b.p, orvanel::parametres::ids()[i].toRawUTF8()), avant[i]) << i;

    for (auto* param : b.p.getParameters())
        param->removeListener (&gestes);
}

TEST (Auto, ArreterEtEchecDeLAnalyse)
{
    Banc b;
    b.a.lancer();
    b.a.arreter();
    EXPECT_EQ (b.a.etat.load(), Auto::repos);
    EXPECT_FALSE (b.a.enEcoute());
    EXPECT_EQ (b.a.lireMessage(), utf8 ("Auto arrêté."));

    // An analysis that throws ends the run with its own message; nothing is applied.
    b.a.analyse = [] (const juce::AudioBuffer<float>&, double) -> quilmet::autoreglage::Resultat { throw std::runtime_error ("x"); };
    const float coupe2 = valeur (b.p, "coupe2");
    b.a.lancer();
    b.jouer (essais::bruitParBande (48000, 6.1, { 1, 1, 1, 1 }, { 0.3, 0.3, 0.3, 0.3 }));
    b.attendreSortieDe (Auto::ecoute);
    b.attendreSortieDe (Auto::calcul);
    EXPECT_EQ (b.a.etat.load(), Auto::echec);
    EXPECT_EQ (b.a.lireMessage(), utf8 ("Auto : le calcul a échoué."));
    EXPECT_EQ (valeur (b.p, "coupe2"), coupe2);
}

TEST (Auto, DetruireLeProcesseurAttendLeCalcul)
{
    std::atomic<bool> fini { false };

    {
        Banc b;
        b.a.analyse = [&] (const juce::AudioBuffer<float>&, double)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (300));
            fini = true;
            return quilmet::autoreglage::Resultat {};
        };

        b.a.lancer();
        b.jouer (essais::bruitParBande (48000, 6.1, { 1, 1, 1, 1 }, { 0.3, 0.3, 0.3, 0.3 }));

        b.attendreSortieDe (Auto::ecoute);
        ASSERT_EQ (b.a.etat.load(), Auto::calcul);
        EXPECT_FALSE (fini.load());
    }

    EXPECT_TRUE (fini.load());
}

TEST (Auto, ArreterPuisRelancerPendantQueLAudioTourne)
{
    // A block recorded for a run that was stopped meanwhile is never counted
    // in the next one: each new run starts empty and keeps listening until
    // its capture is full. On a mono bus the callback is mostly the capture's
    // copy, so a stop and a start often fall inside one; at 16 kHz the
    // capture fills quickly.
    Banc b (16000, false);
    b.p.setBusesLayout (essais::disposition (juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono()));
    b.p.prepareToPlay (16000, 1024);
    const int longueur = b.a.longueurCapture();
    constexpr int BLOC = 1024;
    std::atomic<int> blocs { 0 };
    std::atomic<bool> continuer { true };
    const auto signal = essais::bruitParBande (16000, 1, { 1, 1, 1, 1 }, { 0.3, 0.3, 0.3, 0.3 });

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> tampon (1, BLOC);
        juce::MidiBuffer midi;
        int position = 0;

        while (continuer.load())
        {
            tampon.copyFrom (0, 0, signal, 0, position, BLOC);
            b.p.processBlock (tampon, midi);
            ++blocs;
            position = (position + BLOC) % (signal.getNumSamples() - BLOC);
        }
    });

    auto jusquA = [] (auto condition)
    {
        const auto fin = juce::Time::getMillisecondCounter() + 10000;
        while (! condition() && juce::Time::getMillisecondCounter() < fin)
            std::this_thread::yield();
        return condition();
    };

    juce::Random aleatoire (3);

    for (int tour = 0; tour < 300; ++tour)
    {
        // Stopped a third of the way, or just before the block that fills
        // the capture (which would end the listening), at a random point of
        // the audio thread's cycle.
        const int seuil = tour % 2 == 0 ? longueur / 3 : longueur - 2 * BLOC;
        b.a.lancer();
        ASSERT_TRUE (jusquA ([&] { return b.a.ecrits() >= seuil; }));
        const auto reprise = std::chrono::steady_clock::now() + std::chrono::nanoseconds (aleatoire.nextInt (20000));
        while (std::chrono::steady_clock::now() < reprise) {}

        b.a.arreter();
        const int avant = blocs.load();
        b.a.lancer();

        // The first count the new run shows is at most the blocks the audio
        // thread played since it began (and the one in flight then), never
        // the old run's count carried over.
        int premier = 0;
        ASSERT_TRUE (jusquA ([&] { return (premier = b.a.ecrits()) > 0; })) << tour;
        EXPECT_LE (premier, (blocs.load() - avant + 1) * BLOC) << tour;
        ASSERT_TRUE (jusquA ([&] { return b.a.ecrits() == longueur; })) << tour;
        EXPECT_FALSE (b.a.enEcoute());
    }

    b.a.arreter();
    continuer = false;
    audio.join();
}

TEST (Auto, FilAudioContreFilDesMessages)
{
    // The host's audio thread feeds processBlock without pause while the
    // message thread starts, stops and completes runs and the worker computes.
    Banc b;
    std::atomic<bool> continuer { true };
    const auto signal = essais::bruitParBande (48000, 1, { 1, 1, 1, 1 }, { 0.3, 0.3, 0.3, 0.3 });

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> tampon (2, 256);
        juce::MidiBuffer midi;
        int position = 0;

        while (continuer.load())
        {
            for (int c = 0; c < 2; ++c)
                tampon.copyFrom (c, 0, signal, c, position, 256);

            b.p.processBlock (tampon, midi);
            position = (position + 256) % (signal.getNumSamples() - 256);
        }
    });

    for (int tour = 0; tour < 3; ++tour)
    {
        b.a.lancer();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
        b.a.arreter();

        b.a.lancer();
        b.attendreSortieDe (Auto::ecoute);
        b.attendreSortieDe (Auto::calcul);
        ASSERT_EQ (b.a.etat.load(), Auto::applique) << b.a.lireMessage();
        b.a.annuler();
    }

    continuer = false;
    audio.join();
    EXPECT_EQ (b.a.etat.load(), Auto::repos);
}

TEST (Auto, UnAutreNombreDeCanauxRecommenceLEcoute)
{
    // Three seconds heard in stereo, then the host makes the input mono:
    // listening starts over on the mono input, with 25 seconds of its own,
    // and the analysis gets one channel.
    Banc b;
    b.a.lancer();
    b.jouer (essais::bruitParBande (48000, 3, { 1, 1, 1, 1 }, { 0.3, 0.3, 0.3, 0.3 }));
    ASSERT_GT (b.a.ecrits(), 2 * 48000);

    b.maintenant += 20000;
    b.a.preparer (48000, 1);
    EXPECT_EQ (b.a.ecrits(), 0);
    EXPECT_TRUE (b.a.enEcoute());
    b.tic();

    b.maintenant += 10000;
    b.tic();
    ASSERT_EQ (b.a.etat.load(), Auto::ecoute);

    int canaux = 0;
    b.a.analyse = [&] (const juce::AudioBuffer<float>& capture, double)
    {
        canaux = capture.getNumChannels();
        return quilmet::autoreglage::Resultat { {}, {}, "fin" };
    };

    b.jouer (essais::bruitParBande (48000, 6.1, { 1, 1, 1, 1 }, { 0.3, 0.3, 0.3, 0.3 }));
    b.attendreSortieDe (Auto::ecoute);
    b.attendreSortieDe (Auto::calcul);
    EXPECT_EQ (canaux, 1);
}

TEST (Auto, RepreparerQuandLeTempsEstEcouleRecommence)
{
    // 25 seconds are up with three seconds heard; the host re-prepares at
    // another rate just as the timer reads the clock, after it has read the
    // count. The run starts over at the new rate: it neither gives up ("je
    // n'ai rien entendu") nor analyses frames of the old one.
    Banc b;
    b.a.lancer();
    b.jouer (essais::bruitParBande (48000, 3, { 1, 1, 1, 1 }, { 0.3, 0.3, 0.3, 0.3 }));
    ASSERT_GT (b.a.ecrits(), 2 * 48000);

    bool repreparee = false;
    b.a.horloge = [&]
    {
        if (! repreparee && b.maintenant > 26000.0)
        {
            repreparee = true;
            b.p.prepareToPlay (44100, 512);
        }

        return b.maintenant;
    };

    b.maintenant += 25500;
    b.tic();
    ASSERT_TRUE (repreparee);
    EXPECT_EQ (b.a.etat.load(), Auto::ecoute) << b.a.lireMessage();
    EXPECT_TRUE (b.a.enEcoute());
    EXPECT_EQ (b.a.ecrits(), 0);

    // And it has 25 seconds of its own from there.
    b.maintenant += 20000;
    b.tic();
    EXPECT_EQ (b.a.etat.load(), Auto::ecoute);
}

TEST (Auto, RepreparerDUnAutreFilNeDonneQueDesCadresEnregistres)
{
    // The host re-prepares from a thread of its own (as LV2 hosts do) while
    // runs finish on the message thread: an analysis only ever sees frames
    // recorded at the rate it is given, never a capture reallocated under it.
    // As every host does, it never runs a block while it prepares.
    Banc b;
    std::mutex hoteActif;
    std::atomic<bool> continuer { true };
    std::atomic<int> analyses { 0 };
    double frequenceJouee = 48000.0;   // under hoteActif

    // Every frame tells the rate it was played at, and is far from zero: a
    // frame of the other rate, an uninitialised or a cleared one shows.
    const auto gauchePour = [] (double fs) { return fs == 44100.0 ? 0.25f : 0.5f; };

    b.a.analyse = [&] (const juce::AudioBuffer<float>& capture, double fs)
    {
        ++analyses;
        quilmet::autoreglage::Resultat r;
        const float attendu = gauchePour (fs);

        for (int i = 0; i < capture.getNumSamples() && r.erreur.isEmpty(); ++i)
            if (! (capture.getSample (0, i) >= attendu && capture.getSample (0, i) <= attendu + 0.05f
                   && capture.getSample (1, i) <= -0.3f && capture.getSample (1, i) >= -0.35f))
                r.erreur = "cadre étranger " + juce::String (i) + " à " + juce::String (fs);

        if (r.erreur.isEmpty())
            r.texte = "vu";

        return r;
    };
    b.a.horloge = [] { return juce::Time::getMillisecondCounterHiRes(); };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> tampon (2, 512);
        juce::MidiBuffer midi;
        juce::Random aleatoire (5);

        while (continuer.load())
        {
            {
                const std::lock_guard<std::mutex> garde (hoteActif);
                const float gauche = gauchePour (frequenceJouee);

                for (int i = 0; i < tampon.getNumSamples(); ++i)
                {
                    tampon.setSample (0, i, gauche + 0.05f * aleatoire.nextFloat());
                    tampon.setSample (1, i, -0.3f - 0.05f * aleatoire.nextFloat());
                }

                b.p.processBlock (tampon, midi);
            }

            std::this_thread::sleep_for (std::chrono::microseconds (100));
        }
    });

    std::thread hote ([&]
    {
        juce::Random attente (8);

        for (int i = 0; continuer.load(); ++i)
        {
            {
                const std::lock_guard<std::mutex> garde (hoteActif);
                frequenceJouee = i % 2 == 0 ? 44100.0 : 48000.0;
                b.p.prepareToPlay (frequenceJouee, 512);
            }

            // Sometimes twice in a row, sometimes long enough for a run to finish.
            std::this_thread::sleep_for (std::chrono::milliseconds (attente.nextInt ({ 1, 400 })));
        }
    });

    // Twenty runs take seconds; the limit only keeps a fault from hanging the suite.
    const auto fin = juce::Time::getMillisecondCounter() + 180000;
    int runs = 0;

    for (; runs < 20 && juce::Time::getMillisecondCounter() < fin; ++runs)
    {
        b.a.lancer();

        while ((b.a.etat == Auto::ecoute || b.a.etat == Auto::calcul) && juce::Time::getMillisecondCounter() < fin)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

        const auto message = b.a.lireMessage();
        const bool propose = b.a.etat.load() == Auto::applique && message == "vu";
        const bool echoue = b.a.etat.load() == Auto::echec && message == utf8 ("Auto : le calcul a échoué.");
        EXPECT_TRUE (propose || echoue) << "tour " << runs << " : " << message;
    }

    continuer = false;
    audio.join();
    hote.join();

    EXPECT_EQ (runs, 20);
    EXPECT_GT (analyses.load(), 0);
}

namespace
{
    /** `secondes` of loud blocks of 512 straight into the capture: left in
        [gauche, gauche + 0.05], right in [-0.35, -0.3]. */
    void nourrir (Auto& a, float gauche, double fs, double secondes)
    {
        juce::AudioBuffer<float> tampon (2, 512);
        juce::Random aleatoire (9);

        for (int i = 0; i + 512 <= (int) (secondes * fs); i += 512)
        {
            for (int j = 0; j < 512; ++j)
            {
                tampon.setSample (0, j, gauche + 0.05f * aleatoire.nextFloat());
                tampon.setSample (1, j, -0.3f - 0.05f * aleatoire.nextFloat());
            }

            a.capturer (tampon);
        }
    }

    /** What one analysis was given. */
    struct Vu
    {
        double fs = 0.0;
        int canaux = 0, frames = 0;
        float min = 0.0f, max = 0.0f;   // of the left channel
    };

    /** An analysis that notes what it gets and proposes "course N" (N from 0). */
    struct Espion
    {
        std::mutex garde;
        std::vector<Vu> vus;
        std::function<void (int)> pendant;   // run on the worker, with the analysis' rank

        Auto::Analyse analyse()
        {
            return [this] (const juce::AudioBuffer<float>& capture, double fs)
            {
                int rang = 0;
                {
                    const std::lock_guard<std::mutex> g (garde);
                    rang = (int) vus.size();
                    vus.emplace_back();
                }

                // Before the capture is read: what `pendant` lets happen
                // must not change it under this thread.
                if (pendant)
                    pendant (rang);

                Vu vu { fs, capture.getNumChannels(), capture.getNumSamples(), 0.0f, 0.0f };

                if (vu.canaux > 0 && vu.frames > 0)
                {
                    const auto r = juce::FloatVectorOperations::findMinAndMax (capture.getReadPointer (0), vu.frames);
                    vu.min = r.getStart();
                    vu.max = r.getEnd();
                }

                {
                    const std::lock_guard<std::mutex> g (garde);
                    vus[(size_t) rang] = vu;
                }

                quilmet::autoreglage::Resultat r;
                r.texte = "course " + juce::String (rang);
                return r;
            };
        }

        std::vector<Vu> lire()
        {
            const std::lock_guard<std::mutex> g (garde);
            return vus;
        }
    };

    /** Runs the message loop until `condition` holds (or 20 s of real time). */
    template <typename Condition>
    bool jusquA (Condition condition)
    {
        const auto fin = juce::Time::getMillisecondCounter() + 20000;

        while (! condition() && juce::Time::getMillisecondCounter() < fin)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

        return condition();
    }

    bool finie (Auto& a) { return a.etat.load() != Auto::ecoute && a.etat.load() != Auto::calcul; }
}

TEST (Auto, RelancerPendantLeCalculNeGardeQueLaDerniereCourse)
{
    // A run is stopped while its worker computes and a new one started; the
    // new capture fills and the timer, after its look, waits for the old
    // worker, which (in the second case) is when the host prepares at
    // 44.1 kHz from that other thread. The old result is never applied, the
    // copy it reads is never overwritten under it, and the new run analyses
    // only its own frames at their rate.
    for (const bool repreparer : { false, true })
    {
        SCOPED_TRACE (repreparer ? "préparé pendant l'attente" : "sans préparation");
        Banc b;
        Espion espion;
        b.a.analyse = espion.analyse();
        bool arme = false;                         // message thread
        std::atomic<bool> dansLeMinuteur { false };
        b.a.raisonDuSilence = [&]
        {
            if (arme)
                dansLeMinuteur = true;
            return juce::String();
        };

        espion.pendant = [&] (int rang)
        {
            if (rang != 0)
                return;

            const auto fin = juce::Time::getMillisecondCounter() + 20000;
            while (! dansLeMinuteur.load() && juce::Time::getMillisecondCounter() < fin)
                std::this_thread::yield();

            // Long enough, most times, for the timer to be waiting on this
            // thread; either order is checked below.
            std::this_thread::sleep_for (std::chrono::milliseconds (50));

            if (repreparer)
                b.a.preparer (44100, 2);
        };

        b.a.lancer();
        nourrir (b.a, 0.5f, 48000, 6.1);
        ASSERT_TRUE (jusquA ([&] { return b.a.etat.load() != Auto::ecoute; }));
        ASSERT_EQ (b.a.etat.load(), Auto::calcul);

        b.a.arreter();
        b.a.lancer();
        nourrir (b.a, 0.25f, 48000, 6.1);
        arme = true;

        ASSERT_TRUE (jusquA ([&] { return b.a.enEcoute() || finie (b.a); }));

        // The preparation may also come once the copy is made: then the
        // 48 kHz frames are analysed at 48 kHz, which is just as right.
        if (b.a.etat.load() == Auto::ecoute)
        {
            EXPECT_TRUE (repreparer);
            EXPECT_EQ (b.a.ecrits(), 0);
            nourrir (b.a, 0.25f, 44100, 6.1);
            ASSERT_TRUE (jusquA ([&] { return finie (b.a); }));
        }

        EXPECT_EQ (b.a.etat.load(), Auto::applique) << b.a.lireMessage();
        EXPECT_EQ (b.a.lireMessage(), "course 1");

        const auto vus = espion.lire();
        ASSERT_EQ (vus.size(), 2u);
        EXPECT_EQ (vus[0].fs, 48000.0);
        EXPECT_GE (vus[0].min, 0.5f);
        EXPECT_TRUE (vus[1].fs == 48000.0 || (repreparer && vus[1].fs == 44100.0)) << vus[1].fs;
        EXPECT_EQ (vus[1].frames, (int) std::ceil (6 * vus[1].fs));
        EXPECT_GE (vus[1].min, 0.25f);
        EXPECT_LE (vus[1].max, 0.3f);
    }
}

TEST (Auto, UneFrequenceSansCaptureNeLanceAucuneAnalyse)
{
    // A preparation at a rate that gives no capture, while listening: there
    // is nothing to analyse, so the run must not compute a proposal from no
    // frames at that rate; once its 25 seconds are up it has heard nothing.
    for (const double fs : { 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(), 1.0e10 })
    {
        SCOPED_TRACE (fs);
        Banc b;
        Espion espion;
        b.a.analyse = espion.analyse();
        b.a.lancer();
        nourrir (b.a, 0.5f, 48000, 3);
        b.a.preparer (fs, 2);
        EXPECT_EQ (b.a.longueurCapture(), 0);

        for (int i = 0; i < 3 && ! finie (b.a); ++i)
        {
            b.maintenant += 26000;
            b.tic();
        }

        ASSERT_TRUE (jusquA ([&] { return finie (b.a); }));
        EXPECT_EQ (b.a.etat.load(), Auto::echec) << b.a.lireMessage();
        for (const auto& vu : espion.lire())
            ADD_FAILURE() << "analysé : " << vu.frames << " cadres à " << vu.fs << " Hz";
    }
}

TEST (Auto, BlocsDeFormeInhabituellePendantLEcoute)
{
    // Blocks of no frame, one frame, no channel, or another channel count
    // than prepared reach processBlock while listening: each records what it
    // holds (capture channel c from input channel min (c, last)), and the
    // analysis later sees exactly that.
    struct Cas { const char* nom; int canauxPrepares, canaux, frames, enregistres; };
    const Cas cas[] {
        { "aucun cadre", 2, 2, 0, 0 },
        { "un cadre", 2, 2, 1, 1 },
        { "aucun canal", 2, 0, 512, 0 },
        { "huit canaux en stéréo", 2, 8, 512, 512 },
        { "stéréo en mono", 1, 2, 512, 512 },
        { "mono en stéréo", 2, 1, 512, 512 },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        Banc b;
        b.a.preparer (48000, c.canauxPrepares);
        std::vector<std::vector<float>> debut;   // the first frames of each capture channel, from the worker
        b.a.analyse = [&] (const juce::AudioBuffer<float>& capture, double)
        {
            for (int ch = 0; ch < capture.getNumChannels(); ++ch)
                debut.emplace_back (capture.getReadPointer (ch), capture.getReadPointer (ch) + std::min (c.enregistres + 1, capture.getNumSamples()));
            quilmet::autoreglage::Resultat r;
            r.texte = "fin";
            return r;
        };

        b.a.lancer();
        juce::AudioBuffer<float> bloc (c.canaux, c.frames);
        for (int ch = 0; ch < c.canaux; ++ch)
            juce::FloatVectorOperations::fill (bloc.getWritePointer (ch), 0.1f * (float) (ch + 1), c.frames);
        b.p.processBlock (bloc, b.midi);
        EXPECT_EQ (b.a.ecrits(), c.enregistres);
        EXPECT_TRUE (b.a.enEcoute());

        // Then a second signal, -0.5 on both channels, up to six seconds.
        juce::AudioBuffer<float> suite (2, 512);
        for (int i = 0; i < 1000 && b.a.enEcoute(); ++i)
        {
            juce::FloatVectorOperations::fill (suite.getWritePointer (0), -0.5f, 512);
            juce::FloatVectorOperations::fill (suite.getWritePointer (1), -0.5f, 512);
            b.p.processBlock (suite, b.midi);
        }

        ASSERT_FALSE (b.a.enEcoute());
        ASSERT_TRUE (jusquA ([&] { return finie (b.a); }));
        ASSERT_EQ (b.a.lireMessage(), "fin");
        ASSERT_EQ ((int) debut.size(), c.canauxPrepares);

        for (int ch = 0; ch < c.canauxPrepares; ++ch)
            for (int i = 0; i <= c.enregistres; ++i)
                EXPECT_EQ (debut[(size_t) ch][(size_t) i], i < c.enregistres ? 0.1f * (float) (std::min (ch, c.canaux - 1) + 1) : -0.5f)
                    << "canal " << ch << ", cadre " << i;
    }
}
