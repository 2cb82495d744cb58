// The Auto setting's costs: the whole analysis of a six-second capture, the
// measurement pass against the plain engine, and what the capture adds to the
// audio callback, idle and while listening.

#include "auto/AutoStereo.h"
#include "processor/OrvanelProcessor.h"
#include "reference/MoteurReference.h"

#include <benchmark/benchmark.h>

namespace
{
    constexpr double FS = 48000;

    // Built by the lambda on the first call and kept for the whole run, so all the benchmarks here
    // read the same audio. It is const: a benchmark whose engine works in place must copy from it
    // first.
    const juce::AudioBuffer<float>& sixSecondes()
    {
        static const juce::AudioBuffer<float> capture = []
        {
            // 6 * 48000 = 288000 frames. The fixed seed below gives the same noise at every run,
            // so that timings can be compared.
            juce::AudioBuffer<float> b (2, (int) (6 * FS));
            juce::Random aleatoire (3);

            for (int i = 0; i < b.getNumSamples(); ++i)
            {
                // m is what both channels share, within ±0.5, and c is their difference, within
                // ±0.15, so samples stay within ±0.65.
                const float m = aleatoire.nextFloat() - 0.5f, c = 0.3f * (aleatoire.nextFloat() - 0.5f);
                b.setSample (0, i, m + c);
                b.setSample (1, i, m - c);
            }

            return b;
        }();

        return capture;
    }

    void BM_proposerReglages (benchmark::State& etat)
    {
        juce::ScopedNoDenormals sansDenormaux;

        for (auto _ : etat)
            benchmark::DoNotOptimize (orvanel::autostereo::proposerReglages (sixSecondes(), FS));

        // Items are stereo frames, 288000 per iteration: items per second divided by 48000 gives
        // the speed as a multiple of real time.
        etat.SetItemsProcessed (etat.iterations() * sixSecondes().getNumSamples());
    }

    void BM_mesurer (benchmark::State& etat)
    {
        for (auto _ : etat)
            benchmark::DoNotOptimize (orvanel::autostereo::mesurer (sixSecondes(), FS, 0));

        etat.SetItemsProcessed (etat.iterations() * sixSecondes().getNumSamples());
    }

    /** The plain engine over the same capture in blocks of 1024, as the checks run it. */
    void BM_moteurSimple (benchmark::State& etat)
    {
        juce::ScopedNoDenormals sansDenormaux;
        essais::MoteurReference moteur;
        moteur.preparer (FS);
        // traiter takes writable pointers, which the shared const capture cannot give. The copy is
        // made before the loop, so it is not timed.
        auto copie = sixSecondes();
        orvanel::Reglages r;
        r.mono[0] = 100;
        r.elargir[1] = 40;

        // 288000 frames make 281 blocks of 1024 and a last one of 256, which the std::min below
        // cuts to size.
        for (auto _ : etat)
            for (int i = 0; i < copie.getNumSamples(); i += 1024)
                moteur.traiter (copie.getWritePointer (0, i), copie.getWritePointer (1, i),
                                std::min (1024, copie.getNumSamples() - i), r);

        etat.SetItemsProcessed (etat.iterations() * copie.getNumSamples());
    }

    enum class Rappel { moteurSeul, repos, ecoute };

    /** processBlock with the controller idle or listening (started again
        whenever the capture is full), against the same work without the
        capture step. */
    void BM_rappel (benchmark::State& etat, Rappel rappel)
    {
        juce::ScopedNoDenormals sansDenormaux;
        OrvanelProcessor p;
        p.prepareToPlay (FS, 512);
        // The value is normalised, 0.5 being the middle of the parameter's range. It is set for
        // all three variants, so that the engine gets the same settings in each.
        p.parametres.getParameter ("elargir2")->setValueNotifyingHost (0.5f);

        juce::AudioBuffer<float> tampon (2, 512);
        juce::MidiBuffer midi;
        int position = 0;

        for (auto _ : etat)
        {
            // Only whole blocks are read: 562 of them fit, and the 256 frames left at the end are
            // skipped before starting over.
            if (position + 512 > sixSecondes().getNumSamples())
                position = 0;

            // The block is processed in place, so it is refilled every time. All three variants
            // pay for this copy, which leaves their differences meaningful.
            tampon.copyFrom (0, 0, sixSecondes(), 0, position, 512);
            tampon.copyFrom (1, 0, sixSecondes(), 1, position, 512);

            if (rappel == Rappel::ecoute && ! p.reglageAuto.enEcoute())
                p.reglageAuto.lancer();

            // The baseline still reads the parameters through lireReglages, so the gap to the
            // other variants is what processBlock does besides that and the engine.
            if (rappel == Rappel::moteurSeul)
                p.moteur.traiter (tampon.getWritePointer (0), tampon.getWritePointer (1), 512, p.lireReglages());
            else
                p.processBlock (tampon, midi);

            position += 512;
        }

        etat.SetItemsProcessed (etat.iterations() * 512);
    }
}

BENCHMARK (BM_proposerReglages)->Name ("BM_auto/proposerReglages")->Unit (benchmark::kMillisecond);
BENCHMARK (BM_mesurer)->Name ("BM_passe/mesurer")->Unit (benchmark::kMillisecond);
BENCHMARK (BM_moteurSimple)->Name ("BM_passe/reference")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_rappel, processBlock, Rappel::repos)->Name ("BM_rappel/processBlock");
BENCHMARK_CAPTURE (BM_rappel, ecoute, Rappel::ecoute)->Name ("BM_rappel/processBlock_ecoute");
BENCHMARK_CAPTURE (BM_rappel, reference, Rappel::moteurSeul)->Name ("BM_rappel/reference");
