// The width engine against the plain scalar implementation written straight
// from the formulas, per stereo frame, at 48 kHz: with each kernel this CPU
// runs forced in turn (AVX-512, AVX2, portable). Then the trees' kernel alone
// against the whole engine, so that what the per-sample mixing costs shows.
// Then the listening modes against the normal output, and the per-band
// correlations against the same engine without them, widest kernel, 512 frames.

#include "engine/Moteur.h"
#include "engine/NoyauArbres.h"
#include "reference/MoteurReference.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>
#include <memory>

namespace
{
    constexpr double FS = 48000;
    // Two seconds of audio, 96000 frames, which the benchmarks read in a loop.
    constexpr size_t LONGUEUR = 48000 * 2;

    struct Signal
    {
        std::vector<float> g = std::vector<float> (LONGUEUR), d = std::vector<float> (LONGUEUR);

        // The same as the engine's mid and side, for the kernel alone.
        std::vector<std::array<double, 2>> milieuCote = std::vector<std::array<double, 2>> (LONGUEUR);

        Signal()
        {
            juce::Random aleatoire (1);

            for (size_t i = 0; i < LONGUEUR; ++i)
            {
                // m lies within ±0.5 and c within ±0.2, so the channels stay within ±0.7.
                const float m = aleatoire.nextFloat() - 0.5f, c = 0.4f * (aleatoire.nextFloat() - 0.5f);
                g[i] = m + c;
                d[i] = m - c;
                // Converted to double before adding, so the sum is not rounded to float. For
                // example, 0.5 and 0.3 give a mid of 0.4 and a side of 0.1.
                milieuCote[i] = { ((double) g[i] + d[i]) * 0.5, ((double) g[i] - d[i]) * 0.5 };
            }
        }
    };

    // Built once, at the first call, then shared read-only by every benchmark.
    const Signal& signal()
    {
        static const Signal s;
        return s;
    }

    // Settings that give each of the four bands work: the first is only narrowed to mono, the
    // middle two only widened, and the last gets both.
    orvanel::Reglages actifs()
    {
        orvanel::Reglages r;
        const float elargir[4] { 0, 40, 80, 20 }, mono[4] { 100, 0, 0, 30 };
        std::copy (elargir, elargir + 4, r.elargir);
        std::copy (mono, mono + 4, r.mono);
        return r;
    }

    enum class Scenario { actif, glissement };

    /** Plays the signal in blocks of `bloc` for as long as the benchmark
        runs, handing each block and the frames played before it to `jouer`. */
    template <typename Jouer>
    void parBlocs (benchmark::State& etat, int bloc, Jouer jouer)
    {
        std::vector<float> g ((size_t) bloc), d ((size_t) bloc);
        size_t position = 0, trames = 0;

        for (auto _ : etat)
        {
            if (position + (size_t) bloc > LONGUEUR)
                position = 0;

            std::memcpy (g.data(), signal().g.data() + position, sizeof (float) * (size_t) bloc);
            std::memcpy (d.data(), signal().d.data() + position, sizeof (float) * (size_t) bloc);
            jouer (g.data(), d.data(), trames);
            benchmark::DoNotOptimize (g.data());
            position += (size_t) bloc;
            trames += (size_t) bloc;
        }

        etat.SetItemsProcessed ((int64_t) trames);
    }

    template <typename M>
    void BM_traiter (benchmark::State& etat, Scenario scenario, orvanel::JeuInstructions jeu)
    {
        juce::ScopedNoDenormals sansDenormaux;
        const int bloc = (int) etat.range (0);
        auto moteur = std::make_unique<M>();

        if constexpr (std::is_same_v<M, orvanel::Moteur>)
            moteur->utiliser (jeu);

        moteur->preparer (FS);

        auto r = actifs();
        auto autre = r;
        autre.coupes[0] = 300;
        autre.coupes[1] = 2000;
        autre.coupes[2] = 9000;

        parBlocs (etat, bloc, [&] (float* g, float* d, size_t trames)
        {
            // Switching the targets every 100 ms keeps the crossovers gliding,
            // so the trees are redesigned every chunk.
            const bool bascule = scenario == Scenario::glissement && (trames / 4800) % 2 == 1;
            moteur->traiter (g, d, bloc, bascule ? autre : r);
        });
    }

    /** The trees alone, over blocks cut into segments as the engine cuts
        them (Moteur::TAILLE_SEGMENT samples), with a redesign every chunk
        of 32 samples when the crossovers glide. */
    void BM_noyau (benchmark::State& etat, orvanel::JeuInstructions jeu, Scenario scenario)
    {
        using orvanel::Moteur;
        const int segment = Moteur::TAILLE_SEGMENT;
        juce::ScopedNoDenormals sansDenormaux;
        const int bloc = (int) etat.range (0);
        // The kernel is chosen once, before the loop, so the choice is not timed.
        const auto noyau = orvanel::noyau::pour (jeu);
        auto arbres = std::make_unique<std::array<orvanel::Moteur::Arbre, 2>>();
        const double frequences[3] { 120, 800, 5000 };
        (*arbres)[0].regler (frequences, FS);
        (*arbres)[1].regler (frequences, FS);

        const auto& s = signal();
        // Room for one segment only: each call overwrites the bands of the one before, and nothing
        // reads them afterwards.
        std::vector<std::array<double, 8>> bandes ((size_t) orvanel::Moteur::TAILLE_SEGMENT);
        size_t position = 0, trames = 0;

        const double autres[3] { 300, 2000, 9000 };
        // Both designs are computed ahead, so the cost of concevoir stays out of the timing. The
        // changes below hold pointers to them, so this array must outlive the loop.
        const Moteur::Arbre::Conception conceptions[2] { Moteur::Arbre::concevoir (frequences, FS), Moteur::Arbre::concevoir (autres, FS) };
        std::vector<Moteur::Changement> changements;

        // One change at the start of each chunk, taking the two designs in turn: with chunks of
        // 32, design 0 at sample 0, design 1 at 32, design 0 at 64. Otherwise the list stays empty
        // and the kernel is told of zero changes.
        if (scenario == Scenario::glissement)
            for (int debut = 0; debut < segment; debut += Moteur::TAILLE_TRONCON)
                changements.push_back ({ debut, &conceptions[(debut / Moteur::TAILLE_TRONCON) % 2] });

        for (auto _ : etat)
        {
            if (position + (size_t) bloc > LONGUEUR)
                position = 0;

            for (int debut = 0; debut < bloc; debut += segment)
            {
                const int n = std::min (segment, bloc - debut);
                // The last segment of a block may be short, and changes beyond its end must not be
                // passed. They are in ascending order, so the count is also the length of the
                // prefix to use: with n = 40 and chunks of 32, those at 0 and 32 count, so 2.
                const auto redessins = (int) std::count_if (changements.begin(), changements.end(), [n] (const auto& c) { return c.debut < n; });
                noyau ((*arbres)[0], (*arbres)[1], reinterpret_cast<const double (*)[2]> (s.milieuCote.data() + position + (size_t) debut),
                       n, reinterpret_cast<double (*)[8]> (bandes.data()), changements.data(), redessins);
            }

            benchmark::DoNotOptimize (bandes.data());
            position += (size_t) bloc;
            trames += (size_t) bloc;
        }

        etat.SetItemsProcessed ((int64_t) trames);
    }

    /** The widest engine at 512 frames, heard through `ecoute`, with or
        without its per-band correlations measured. */
    void BM_ecoute (benchmark::State& etat, orvanel::Ecoute ecoute, bool correlationsBandes)
    {
        juce::ScopedNoDenormals sansDenormaux;
        constexpr int bloc = 512;
        auto moteur = std::make_unique<orvanel::Moteur>();
        moteur->preparer (FS);
        moteur->mesurerBandes = correlationsBandes;
        const auto r = actifs();

        parBlocs (etat, bloc, [&] (float* g, float* d, size_t) { moteur->traiter (g, d, bloc, r, ecoute); });
    }

    // Block sizes in frames; each becomes a separate run and reaches BM_traiter as range (0).
    void tailles (benchmark::internal::Benchmark* b)
    {
        for (int bloc : { 32, 64, 512, 4096 })
            b->Arg (bloc);
    }

const bool enregistres = []
{
    using orvanel::JeuInstructions;
    struct Variante { const char* nom; Scenario scenario; };

    // Every kernel this CPU runs, forced one after the other, side by side
    // with the plain reference: the widest is not assumed to be the fastest.
    std::vector<JeuInstructions> jeux;
    for (const auto jeu : { JeuInstructions::avx512, JeuInstructions::avx2, JeuInstructions::portable })
        if (orvanel::disponible (jeu))
            jeux.push_back (jeu);

    for (const Variante v : { Variante { "BM_moteur_actif", Scenario::actif }, Variante { "BM_moteur_glissement", Scenario::glissement } })
    {
        const std::string nom = v.nom;

        for (const auto jeu : jeux)
            benchmark::RegisterBenchmark ((nom + "/" + orvanel::nomDuJeu (jeu)).c_str(), BM_traiter<orvanel::Moteur>, v.scenario, jeu)->Apply (tailles);

        benchmark::RegisterBenchmark ((nom + "/reference").c_str(), BM_traiter<essais::MoteurReference>, v.scenario, jeux.front())->Apply (tailles);

        // The kernel's share: here the whole engine (widest code) stands as the reference.
        const auto part = "BM_part_du_noyau" + nom.substr (std::string ("BM_moteur").size());

        for (const auto jeu : jeux)
            benchmark::RegisterBenchmark ((part + "/noyau_" + orvanel::nomDuJeu (jeu)).c_str(), BM_noyau, jeu, v.scenario)->Arg (512);

        benchmark::RegisterBenchmark ((part + "/reference").c_str(), BM_traiter<orvanel::Moteur>, v.scenario, jeux.front())->Arg (512);
    }

    // Listening against the normal output, both with the per-band correlations on.
    using orvanel::Ecoute;
    benchmark::RegisterBenchmark ("BM_ecoute/reference", BM_ecoute, Ecoute {}, true);
    benchmark::RegisterBenchmark ("BM_ecoute/solo", BM_ecoute, Ecoute { 0b0010, Ecoute::Signal::tout, false }, true);
    benchmark::RegisterBenchmark ("BM_ecoute/mono", BM_ecoute, Ecoute { 0, Ecoute::Signal::tout, true }, true);
    benchmark::RegisterBenchmark ("BM_ecoute/mono_sur_solo", BM_ecoute, Ecoute { 0b0100, Ecoute::Signal::tout, true }, true);

    // What measuring the per-band correlations costs the normal path.
    benchmark::RegisterBenchmark ("BM_correlations_bandes/reference", BM_ecoute, Ecoute {}, false);
    benchmark::RegisterBenchmark ("BM_correlations_bandes/mesurees", BM_ecoute, Ecoute {}, true);

    return true;
}();
}
