// `orvanel render` end to end: a ten-minute 48 kHz stereo float WAV read,
// processed and written, as a multiple of real time.

#include "Commandes.h"
#include "support/Signaux.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
    constexpr double FS = 48000;
    constexpr double DUREE = 600;

    const juce::File& dossier()
    {
        static const juce::File d = []
        {
            auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("orvanel-bench", {});
            f.createDirectory();

            // One minute of band noise, written ten times over.
            const auto minute = essais::bruitParBande (FS, 60, { 0.8, 0.6, 0.4, 0.3 }, { 0.3, 0.2, 0.2, 0.1 });
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> ecrivain (
                wav.createWriterFor (f.getChildFile ("dix-minutes.wav").createOutputStream().release(), FS, 2, 32, {}, 0));

            for (int i = 0; i < (int) (DUREE / 60); ++i)
                ecrivain->writeFromAudioSampleBuffer (minute, 0, minute.getNumSamples());

            return f;
        }();

        return d;
    }

    void BM_rendu (benchmark::State& etat)
    {
        outil::OptionsRendu options;
        options.entree = dossier().getChildFile ("dix-minutes.wav");
        options.sortie = dossier().getChildFile ("sortie.wav");
        options.silencieux = true;
        options.reglages = { { "elargir2", 60.0f }, { "mono1", 100.0f }, { "mono4", 30.0f } };

        for (auto _ : etat)
            outil::rendre (options);

        etat.SetItemsProcessed ((int64_t) (etat.iterations() * DUREE * FS));
        etat.counters["x_temps_reel"] = benchmark::Counter ((double) etat.iterations() * DUREE, benchmark::Counter::kIsRate);
    }

    struct Nettoyage
    {
        ~Nettoyage() { dossier().deleteRecursively(); }
    } nettoyage;
}

BENCHMARK (BM_rendu)->Name ("BM_outil/rendu_dix_minutes")->Unit (benchmark::kMillisecond)->UseRealTime();
