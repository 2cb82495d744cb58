// The window while an audio thread plays: built into the threaded suite,
// which also runs under ThreadSanitizer.

#include "editor/BoutonAuto.h"
#include "editor/BoutonEcoute.h"
#include "support/Editeur.h"
#include "support/Texte.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
    using quilmet::autoreglage::Auto;
    using essais::utf8;
}

TEST (Editeur, OuvertEtFermeCentFoisPendantLeSon)
{
    OrvanelProcessor p;
    p.prepareToPlay (48000, 512);
    std::atomic<bool> fini { false };

    std::thread audio ([&]
    {
        while (! fini.load())
            essais::jouerBruit (p, 0.05);
    });

    for (int i = 0; i < 100; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> e (p.createEditorIfNeeded());
        ASSERT_NE (dynamic_cast<OrvanelEditor*> (e.get()), nullptr);
        EXPECT_EQ (p.getActiveEditor(), e.get());

        // Let a few ticks run now and then, and paint as a window would.
        if (i % 10 == 0)
        {
            essais::attendre (70);
            essais::rendu (*e);
        }

        // As a host closes it: the processor is told, then the editor goes.
        p.editorBeingDeleted (e.get());
        e.reset();
        EXPECT_EQ (p.getActiveEditor(), nullptr);
    }

    // No tick may reach a destroyed editor.
    essais::attendre (100);
    fini = true;
    audio.join();
}

TEST (Editeur, DeuxFenetresEcoutentPendantLeSon)
{
    // Two windows on one instance while an audio thread plays, on a stereo
    // and then a mono track: each solos, latches or holds a mode, and they
    // close in either order, some with a switch still held down. The output
    // stays finite, and the last window closed leaves the normal output and
    // no band measure.
    for (const auto& bus : { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono() })
    {
        SCOPED_TRACE (bus.getDescription());
        OrvanelProcessor p;
        juce::AudioProcessor::BusesLayout disposition;
        disposition.inputBuses.add (bus);
        disposition.outputBuses.add (bus);
        ASSERT_TRUE (p.setBusesLayout (disposition));
        p.prepareToPlay (48000, 512);
        p.parametres.getParameter ("elargir2")->setValueNotifyingHost (0.8f);
        std::atomic<bool> fini { false }, finie { true };

        std::thread audio ([&]
        {
            juce::Random aleatoire (3);
            juce::AudioBuffer<float> tampon (bus.size(), 300);
            juce::MidiBuffer midi;

            while (! fini.load())
            {
                for (int c = 0; c < tampon.getNumChannels(); ++c)
                    for (int i = 0; i < tampon.getNumSamples(); ++i)
                        tampon.setSample (c, i, aleatoire.nextFloat() - 0.5f);

                p.processBlock (tampon, midi);

                for (int c = 0; c < tampon.getNumChannels(); ++c)
                    for (int i = 0; i < tampon.getNumSamples(); ++i)
                        if (! std::isfinite (tampon.getSample (c, i)))
                            finie = false;
            }
        });

        for (int tour = 0; tour < 12; ++tour)
        {
            std::unique_ptr<OrvanelEditor> a (dynamic_cast<OrvanelEditor*> (p.createEditor()));
            std::unique_ptr<OrvanelEditor> b (dynamic_cast<OrvanelEditor*> (p.createEditor()));
            ASSERT_NE (a, nullptr);
            ASSERT_NE (b, nullptr);

            auto& solo = *a->boutonsSolo[(size_t) (tour % 4)];
            solo.mouseUp (essais::souris (solo, solo.getLocalBounds().getCentre()));
            auto& ajout = *b->boutonsSolo[(size_t) ((tour + 1) % 4)];
            ajout.mouseUp (essais::souris (ajout, ajout.getLocalBounds().getCentre(), 1,
                                           juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::commandModifier)));

            auto& mode = tour % 3 == 0 ? *b->boutonCotes : tour % 3 == 1 ? *a->boutonMilieu : *b->boutonMonoEcoute;
            mode.mouseDown (essais::souris (mode, mode.getLocalBounds().getCentre()));

            // Released on every other round; held down while its window goes on the others.
            if (tour % 2 == 0)
                mode.mouseUp (essais::souris (mode, mode.getLocalBounds().getCentre()));

            essais::attendre (40);
            a->timerCallback();
            b->timerCallback();
            EXPECT_FALSE (p.ecoute.lire().neutre());

            if (tour % 4 < 2)
                a.reset();
            else
                b.reset();

            EXPECT_TRUE (p.moteur.mesurerBandes.load());
            essais::attendre (10);
            a.reset();
            b.reset();

            EXPECT_TRUE (p.ecoute.lire().neutre()) << tour;
            EXPECT_FALSE (p.moteur.mesurerBandes.load()) << tour;
            EXPECT_EQ (p.fenetresOuvertes, 0);
        }

        fini = true;
        audio.join();
        EXPECT_TRUE (finie.load());
    }
}

TEST (BoutonAuto, DeboutEnBoutAvecLaFenetreOuverte)
{
    OrvanelProcessor p;
    p.prepareToPlay (48000, 512);
    std::unique_ptr<OrvanelEditor> editeur (dynamic_cast<OrvanelEditor*> (p.createEditor()));
    auto& bouton = *editeur->boutonAuto;
    const auto jouer = [&] (double secondes, int graine)
    {
        std::thread audio ([&] { essais::jouerBruit (p, secondes, graine); });
        audio.join();
    };

    const auto avant = p.lireReglages();
    bouton.mouseUp (essais::souris (bouton, { 89, 15 }));
    essais::attendre (100);
    EXPECT_EQ (bouton.libelle, utf8 ("LANCE LA LECTURE…"));

    // Half of it heard: the countdown shows what is left.
    jouer (2.5, 1);
    essais::attendre (100);
    EXPECT_EQ (bouton.libelle, utf8 ("ÉCOUTE… 4 s"));
    essais::enregistrerCapture (essais::rendu (*editeur), "editeur-ecoute");

    jouer (4.0, 2);
    const auto fin = juce::Time::getMillisecondCounter() + 20000;
    while (p.reglageAuto.etat.load() != Auto::applique && juce::Time::getMillisecondCounter() < fin)
        essais::attendre (50);
    essais::attendre (100);

    ASSERT_EQ (p.reglageAuto.etat.load(), Auto::applique);
    EXPECT_EQ (bouton.libelle, "ANNULER L'AUTO");
    EXPECT_TRUE (editeur->messageAffiche.isNotEmpty());
    EXPECT_EQ (editeur->messageAffiche, p.reglageAuto.lireMessage());

    // The noise's side is 0.6 of its mid (-4.4 dB) in every band. Against a
    // finished mix's -7, -8.4 and -9.5 dB, with its window of 1 dB below to
    // 3 dB above: the low end goes mono, the low mids (2.6 dB over) stay, the
    // high mids and highs are narrowed onto their targets, by
    // 1 - 10^((-8.4 + 4.4) / 20) = 37 % and 1 - 10^((-9.5 + 4.4) / 20) = 44 %.
    const auto apres = p.lireReglages();
    EXPECT_EQ (apres.mono[0], 100.0f);
    EXPECT_EQ (apres.mono[1], 0.0f);
    EXPECT_NEAR (apres.mono[2], 37.0f, 2.0f);
    EXPECT_NEAR (apres.mono[3], 44.0f, 2.0f);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (apres.elargir[k], 0.0f) << "bande " << k + 1;
    essais::enregistrerCapture (essais::rendu (*editeur), "editeur-auto");

    bouton.mouseUp (essais::souris (bouton, { 89, 15 }));
    essais::attendre (100);
    const auto remis = p.lireReglages();
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ (remis.elargir[k], avant.elargir[k]);
        EXPECT_EQ (remis.mono[k], avant.mono[k]);
    }
    EXPECT_EQ (bouton.libelle, "AUTO");

    editeur.reset();
}
