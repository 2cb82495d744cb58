// The width engine against the plain scalar implementation written straight
// from the formulas, per stereo frame, at 48 kHz.

#include "engine/Moteur.h"
#include "reference/MoteurReference.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cstring>
#include <memory>

namespace
{
    constexpr double FS = 48000;
    constexpr size_t LONGUEUR = 48000 * 2;

    struct Signal
    {
        std::vector<float> g = std::vector<float> (LONGUEUR), d = std::vector<float> (LONGUEUR);

        Signal()
        {
            juce::Random aleatoire (1);

            for (size_t i = 0; i < LONGUEUR; ++i)
            {
                const float m = aleatoire.nextFloat() - 0.5f, c = 0.4f * (aleatoire.nextFloat() - 0.5f);
                g[i] = m + c;
                d[i] = m - c;
            }
        }
    };

    const Signal& signal()
    {
        static const Signal s;
        return s;
    }

    orvanel::Reglages actifs()
    {
        orvanel::Reglages r;
        const float elargir[4] { 0, 40, 80, 20 }, mono[4] { 100, 0, 0, 30 };
        std::copy (elargir, elargir + 4, r.elargir);
        std::copy (mono, mono + 4, r.mono);
        return r;
    }

    enum class Scenario { actif, glissement };

    template <typename M>
    void BM_traiter (benchmark::State& etat, Scenario scenario)
    {
        juce::ScopedNoDenormals sansDenormaux;
        const int bloc = (int) etat.range (0);
        auto moteur = std::make_unique<M>();
        moteur->preparer (FS);

        auto r = actifs();
        auto autre = r;
        autre.coupes[0] = 300;
        autre.coupes[1] = 2000;
        autre.coupes[2] = 9000;

        std::vector<float> g ((size_t) bloc), d ((size_t) bloc);
        size_t position = 0, trames = 0;

        for (auto _ : etat)
        {
            if (position + (size_t) bloc > LONGUEUR)
                position = 0;

            std::memcpy (g.data(), signal().g.data() + position, sizeof (float) * (size_t) bloc);
            std::memcpy (d.data(), signal().d.data() + position, sizeof (float) * (size_t) bloc);

            // Switching the targets every 100 ms keeps the crossovers gliding,
            // so the trees are redesigned every chunk.
            const bool bascule = scenario == Scenario::glissement && (trames / 4800) % 2 == 1;
            moteur->traiter (g.data(), d.data(), bloc, bascule ? autre : r);
            benchmark::DoNotOptimize (g.data());
            position += (size_t) bloc;
            trames += (size_t) bloc;
        }

        etat.SetItemsProcessed ((int64_t) trames);
    }

    void tailles (benchmark::internal::Benchmark* b)
    {
        for (int bloc : { 32, 64, 512, 4096 })
            b->Arg (bloc);
    }

const bool enregistres = []
{
    struct Variante { const char* nom; Scenario scenario; };

    for (const Variante v : { Variante { "BM_moteur_actif", Scenario::actif },
                              Variante { "BM_moteur_glissement", Scenario::glissement } })
    {
        const std::string nom = v.nom;
        benchmark::RegisterBenchmark ((nom + "/moteur").c_str(), BM_traiter<orvanel::Moteur>, v.scenario)->Apply (tailles);
        benchmark::RegisterBenchmark ((nom + "/reference").c_str(), BM_traiter<essais::MoteurReference>, v.scenario)->Apply (tailles);
    }

    return true;
}();
}
