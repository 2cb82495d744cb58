// What the window costs: one full paint of the editor, with the background
// cached as after the first frame and a signal playing, at the default size
// and at the largest; and the point cloud's 1024 squares drawn three ways.

#include "editor/OrvanelEditor.h"
#include "processor/OrvanelProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
    /** The benchmark's main thread becomes the message thread. */
    void initialiserJuce()
    {
        // A function-local static: JUCE starts at the first call and stays up until the process
        // exits, across successive benchmarks. Call this before creating any component or image.
        static const juce::ScopedJuceInitialiser_GUI juce;
    }

    // Feeds the processor 512 frames of noise, the shared part within ±0.2 and the difference
    // within ±0.05, so that the editor has a signal to show.
    void jouerUnBloc (OrvanelProcessor& p, juce::Random& aleatoire)
    {
        // Kept between calls to avoid an allocation each time; every sample is rewritten below, so
        // nothing carries over.
        static juce::AudioBuffer<float> tampon (2, 512);
        juce::MidiBuffer midi;

        for (int i = 0; i < 512; ++i)
        {
            const float m = 0.4f * (aleatoire.nextFloat() - 0.5f), c = 0.1f * (aleatoire.nextFloat() - 0.5f);
            tampon.setSample (0, i, m + c);
            tampon.setSample (1, i, m - c);
        }

        p.processBlock (tampon, midi);
    }

    void BM_fenetre (benchmark::State& etat, int largeur, int hauteur)
    {
        initialiserJuce();
        // Declared before the editor, and so destroyed after it: an editor refers to its processor
        // until its own destructor has run.
        OrvanelProcessor p;
        p.prepareToPlay (48000, 512);
        juce::Random aleatoire (5);

        // 51200 frames, a little over one second at 48 kHz, go through before the first paint.
        for (int i = 0; i < 100; ++i)
            jouerUnBloc (p, aleatoire);

        std::unique_ptr<juce::AudioProcessorEditor> editeur (p.createEditor());
        editeur->setSize (largeur, hauteur);
        // Painting goes straight into this image, so no window or display takes part in the
        // timing.
        juce::Image image (juce::Image::ARGB, largeur, hauteur, true);

        {
            juce::Graphics g (image);
            editeur->paintEntireComponent (g, true);   // the background's cache
        }

        for (auto _ : etat)
        {
            // Three blocks are 1536 frames, 32 ms at 48 kHz. Their processing is kept out of the
            // timing, which covers the paint alone.
            etat.PauseTiming();
            for (int i = 0; i < 3; ++i)
                jouerUnBloc (p, aleatoire);   // a frame's worth of new audio
            etat.ResumeTiming();

            juce::Graphics g (image);
            editeur->paintEntireComponent (g, true);
            benchmark::DoNotOptimize (image.getPixelAt (450, 280));
        }

        etat.SetItemsProcessed (etat.iterations());
    }

    //==============================================================================
    enum class Facon { carres, chemin, liste };

    // The fixed seed gives each of the three ways the same 1024 points, so only the drawing
    // differs.
    void BM_nuage (benchmark::State& etat, Facon facon)
    {
        initialiserJuce();
        juce::Image image (juce::Image::ARGB, 217, 217, true);
        juce::Random aleatoire (9);
        std::vector<juce::Point<float>> points (1024);
        // The sum of two uniform numbers less one lies between -1 and 1 and favours 0, so the
        // points crowd around the centre, 108.5, and reach at most 40 pixels sideways and 80 up or
        // down. All the squares stay inside the image.
        for (auto& pt : points)
            pt = { 108.5f + 40.0f * (aleatoire.nextFloat() + aleatoire.nextFloat() - 1.0f),
                   108.5f + 80.0f * (aleatoire.nextFloat() + aleatoire.nextFloat() - 1.0f) };

        juce::Path chemin;
        // Room for the path and the list is reserved before the loop, so that growing them is not
        // timed; refilling them is.
        chemin.preallocateSpace (1024 * 16);
        juce::RectangleList<float> liste;
        liste.ensureStorageAllocated (1024);

        for (auto _ : etat)
        {
            juce::Graphics g (image);
            // The colour is translucent, with an alpha of 0x8c or about 55 %. Squares filled one
            // by one therefore build up where they overlap, whereas a single path covers the
            // overlap once.
            g.setColour (juce::Colour (0x8c4d7c0f));

            switch (facon)
            {
                case Facon::carres:
                    for (const auto& pt : points)
                        g.fillRect (juce::Rectangle<float> (pt.x - 0.75f, pt.y - 0.75f, 1.5f, 1.5f));
                    break;

                case Facon::chemin:
                    chemin.clear();
                    for (const auto& pt : points)
                        chemin.addRectangle (pt.x - 0.75f, pt.y - 0.75f, 1.5f, 1.5f);
                    g.fillPath (chemin);
                    break;

                // addWithoutMerging appends as is; add would first compare each square with those
                // already there to remove overlaps.
                case Facon::liste:
                    liste.clear();
                    for (const auto& pt : points)
                        liste.addWithoutMerging ({ pt.x - 0.75f, pt.y - 0.75f, 1.5f, 1.5f });
                    g.fillRectList (liste);
                    break;
            }

            benchmark::DoNotOptimize (image.getPixelAt (108, 108));
        }

        // One item is one whole cloud, not one point.
        etat.SetItemsProcessed (etat.iterations());
    }
}

BENCHMARK_CAPTURE (BM_fenetre, reference, 900, 560)->Name ("BM_fenetre/reference")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_fenetre, 1400x900, 1400, 900)->Name ("BM_fenetre/1400x900")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_nuage, reference, Facon::carres)->Name ("BM_nuage/reference")->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (BM_nuage, chemin, Facon::chemin)->Name ("BM_nuage/chemin")->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (BM_nuage, liste, Facon::liste)->Name ("BM_nuage/liste")->Unit (benchmark::kMicrosecond);
