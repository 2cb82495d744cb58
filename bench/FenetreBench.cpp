// What an open window costs its host: the editor in a real peer window (on
// Xvfb here), its own 33 ms timer and the message loop running, as a host
// shows it. Measured as CPU time of the message thread, which lays out,
// paints and hands the pixels to the display, per second of wall time: with
// nothing changing, with music playing (an audio thread at real-time pace),
// and with a limit being dragged.

#include "editor/OrvanelEditor.h"
#include "processor/OrvanelProcessor.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <ctime>
#include <string>
#include <thread>

// A host answers the X server's errors; without a window manager, Xvfb has
// no WM_STATE atom and the default handler would end the process. Declared
// here rather than through Xlib.h, whose macros clash with JUCE's names.
extern "C"
{
    struct _XDisplay;
    using GestionnaireErreursX = int (*) (_XDisplay*, void*);
    GestionnaireErreursX XSetErrorHandler (GestionnaireErreursX);
}

namespace
{
    enum class Scene { repos, musique, glisser, cadreVide };

    double tempsDuFil()
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
    }

    /** Blocks of 512 frames of a wide, moving signal at 48 kHz pace. */
    class Musique
    {
    public:
        explicit Musique (OrvanelProcessor& p) : fil ([this, &p] { jouer (p); }) {}
        ~Musique() { fin = true; fil.join(); }

    private:
        void jouer (OrvanelProcessor& p)
        {
            juce::AudioBuffer<float> tampon (2, 512);
            juce::MidiBuffer midi;
            juce::Random aleatoire (7);
            auto prochain = std::chrono::steady_clock::now();

            while (! fin.load())
            {
                for (int i = 0; i < 512; ++i)
                {
                    const float m = 0.4f * (aleatoire.nextFloat() - 0.5f), c = 0.15f * (aleatoire.nextFloat() - 0.5f);
                    tampon.setSample (0, i, m + c);
                    tampon.setSample (1, i, m - c);
                }

                p.processBlock (tampon, midi);
                prochain += std::chrono::microseconds (10667);
                std::this_thread::sleep_until (prochain);
            }
        }

        std::atomic<bool> fin { false };
        std::thread fil;
    };

    /** A limit moved a little at every frame, as a hand would. */
    struct Glissement : juce::Timer
    {
        explicit Glissement (OrvanelProcessor& p) : parametre (*p.parametres.getParameter ("coupe2")) { startTimer (16); }
        ~Glissement() override { stopTimer(); }

        void timerCallback() override
        {
            phase += 0.02f;
            parametre.setValueNotifyingHost (0.5f + 0.2f * std::sin (phase));
        }

        juce::RangedAudioParameter& parametre;
        float phase = 0.0f;
    };

    void BM_fenetreOuverte (benchmark::State& etat, int largeur, int hauteur, Scene scene)
    {
        static const juce::ScopedJuceInitialiser_GUI juce;

        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        {
            etat.SkipWithError ("pas d'affichage (lancer sous xvfb-run)");
            return;
        }

        XSetErrorHandler ([] (_XDisplay*, void*) { return 0; });

        OrvanelProcessor p;
        p.prepareToPlay (48000, 512);

        // The empty frame: what the framework and the display cost for a
        // window of that size that draws nothing, the floor under the rest.
        std::unique_ptr<juce::Component> editeur (scene == Scene::cadreVide ? new juce::Component() : p.createEditor());
        editeur->setSize (largeur, hauteur);
        editeur->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editeur->setVisible (true);

        std::unique_ptr<Musique> musique;
        std::unique_ptr<Glissement> glissement;

        if (scene == Scene::musique)
            musique = std::make_unique<Musique> (p);
        else if (scene == Scene::glisser)
            glissement = std::make_unique<Glissement> (p);

        // The first frames (background cache, fonts) are not the steady state.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1000);

        double processeur = 0.0, duree = 0.0;

        for (auto _ : etat)
        {
            const auto debut = juce::Time::getMillisecondCounterHiRes();
            const auto cpu = tempsDuFil();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (2000);
            processeur += tempsDuFil() - cpu;
            duree += (juce::Time::getMillisecondCounterHiRes() - debut) / 1000.0;
        }

        etat.counters["cpu_pct"] = 100.0 * processeur / juce::jmax (duree, 1.0e-9);
        musique.reset();
        glissement.reset();
        editeur->removeFromDesktop();
    }

    /** One tick of the window's timer with nothing new to show: the
        comparisons that decide that nothing needs painting. */
    void BM_ticAuRepos (benchmark::State& etat)
    {
        static const juce::ScopedJuceInitialiser_GUI juce;
        OrvanelProcessor p;
        p.prepareToPlay (48000, 512);
        std::unique_ptr<OrvanelEditor> editeur (dynamic_cast<OrvanelEditor*> (p.createEditor()));

        for (int i = 0; i < 200; ++i)
            editeur->timerCallback();   // the peak follower settles

        for (auto _ : etat)
            editeur->timerCallback();
    }

    /** One full paint through a graphics context at twice the window's size. */
    void BM_peintureEchelle2 (benchmark::State& etat)
    {
        static const juce::ScopedJuceInitialiser_GUI juce;
        OrvanelProcessor p;
        p.prepareToPlay (48000, 512);
        std::unique_ptr<juce::AudioProcessorEditor> editeur (p.createEditor());
        juce::Image image (juce::Image::ARGB, 1800, 1120, true);

        for (auto _ : etat)
        {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (2.0f));
            editeur->paintEntireComponent (g, true);
            benchmark::DoNotOptimize (image.getPixelAt (900, 560));
        }
    }
}

const bool fenetresEnregistrees = []
{
    struct Variante { const char* nom; int largeur, hauteur; Scene scene; };

    for (const auto& v : { Variante { "cadre_vide", 900, 560, Scene::cadreVide },
                           Variante { "cadre_vide_1400x900", 1400, 900, Scene::cadreVide },
                           Variante { "reference", 900, 560, Scene::repos },
                           Variante { "repos_1400x900", 1400, 900, Scene::repos },
                           Variante { "musique", 900, 560, Scene::musique },
                           Variante { "musique_1400x900", 1400, 900, Scene::musique },
                           Variante { "glisser", 900, 560, Scene::glisser },
                           Variante { "glisser_1400x900", 1400, 900, Scene::glisser } })
        benchmark::RegisterBenchmark ((std::string ("BM_fenetreOuverte/") + v.nom).c_str(), BM_fenetreOuverte, v.largeur, v.hauteur, v.scene)
            ->Unit (benchmark::kMillisecond)->Iterations (2)->UseRealTime();

    return true;
}();

BENCHMARK (BM_ticAuRepos)->Name ("BM_fenetre/tic_au_repos")->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_peintureEchelle2)->Name ("BM_fenetre/900x560@2x")->Unit (benchmark::kMillisecond);
