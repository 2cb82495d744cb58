// `orvanel render` end to end: a ten-minute 48 kHz stereo float WAV read,
// processed and written, as a multiple of real time; and a batch of sixteen
// one-minute 24-bit stems, one file at a time against one per core.

#include "Commandes.h"
#include "support/Signaux.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
    constexpr double FS = 48000;
    constexpr double DUREE = 600;
    constexpr int STEMS = 16;

    /** Removed at exit by its own destructor: a separate static object could
        outlive it. */
    struct DossierTemporaire
    {
        ~DossierTemporaire() { f.deleteRecursively(); }
        juce::File f;
    };

    const juce::File& dossier()
    {
        static const DossierTemporaire d { []
        {
            auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("orvanel-bench", {});
            f.getChildFile ("stems").createDirectory();

            // One minute of band noise, written ten times over.
            const auto minute = essais::bruitParBande (FS, 60, { 0.8, 0.6, 0.4, 0.3 }, { 0.3, 0.2, 0.2, 0.1 });
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> ecrivain (
                wav.createWriterFor (f.getChildFile ("dix-minutes.wav").createOutputStream().release(), FS, 2, 32, {}, 0));

            for (int i = 0; i < (int) (DUREE / 60); ++i)
                ecrivain->writeFromAudioSampleBuffer (minute, 0, minute.getNumSamples());

            ecrivain.reset();

            for (int k = 0; k < STEMS; ++k)
            {
                std::unique_ptr<juce::AudioFormatWriter> stem (
                    wav.createWriterFor (f.getChildFile ("stems").getChildFile ("stem" + juce::String (k) + ".wav").createOutputStream().release(),
                                         FS, 2, 24, {}, 0));
                stem->writeFromAudioSampleBuffer (minute, 0, minute.getNumSamples());
            }

            return f;
        }() };

        return d.f;
    }

    void BM_rendu (benchmark::State& etat)
    {
        outil::OptionsRendu options;
        options.entrees = { { dossier().getChildFile ("dix-minutes.wav"), "dix-minutes.wav", {} } };
        options.sortie = dossier().getChildFile ("sortie.wav");
        options.lot.silencieux = true;
        options.reglages = { { "elargir2", 60.0f }, { "mono1", 100.0f }, { "mono4", 30.0f } };

        for (auto _ : etat)
            outil::rendre (options);

        etat.SetItemsProcessed ((int64_t) (etat.iterations() * DUREE * FS));
        etat.counters["x_temps_reel"] = benchmark::Counter ((double) etat.iterations() * DUREE, benchmark::Counter::kIsRate);
    }

    /** Taches: 0 for one per core, as the tool's default. */
    void BM_lot (benchmark::State& etat, int taches)
    {
        outil::OptionsRendu options;

        for (int k = 0; k < STEMS; ++k)
            options.entrees.push_back ({ dossier().getChildFile ("stems").getChildFile ("stem" + juce::String (k) + ".wav"), "stem" + juce::String (k), {} });

        options.dossierSortie = dossier().getChildFile ("lot");
        options.ecraser = true;
        options.lot = { taches > 0 ? taches : juce::SystemStats::getNumCpus(), true };
        options.reglages = { { "elargir2", 60.0f }, { "mono1", 100.0f }, { "mono4", 30.0f } };

        for (auto _ : etat)
            outil::rendre (options);

        etat.SetItemsProcessed ((int64_t) (etat.iterations() * STEMS * 60 * FS));
        etat.counters["taches"] = options.lot.taches;
    }
}

BENCHMARK (BM_rendu)->Name ("BM_outil/rendu_dix_minutes")->Unit (benchmark::kMillisecond)->UseRealTime();

// Frames per second over the sixteen files: the ratio of the two is the batch's speed-up.
BENCHMARK_CAPTURE (BM_lot, reference, 1)->Name ("BM_lot_16_stems/reference")->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE (BM_lot, tous_les_coeurs, 0)->Name ("BM_lot_16_stems/tous_les_coeurs")->Unit (benchmark::kMillisecond)->UseRealTime();
