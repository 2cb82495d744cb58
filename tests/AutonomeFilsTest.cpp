// The Standalone's audio host with its device calling from a thread of its
// own, as a sound card's driver does, while the window's user acts.

#include "standalone/Hote.h"
#include "support/PeripheriqueEssai.h"
#include "support/Signaux.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

TEST (AutonomeFils, LePiloteContreLesGestesDeLUtilisateur)
{
    orvanel::autonome::Hote hote (std::make_unique<OrvanelProcessor>(), nullptr);
    hote.peripheriques.addAudioDeviceType (
        std::make_unique<essais::TypeEssai> (std::vector<essais::TypeEssai::Carte> { { "Carte", 2, 2 } }));
    hote.demarrer();

    auto* carte = essais::PeripheriqueEssai::courant;
    ASSERT_NE (carte, nullptr);

    const auto bruit = essais::bruitParBande (48000, 0.1, { 0.5, 0.5, 0.5, 0.5 }, { 0.3, 0.3, 0.3, 0.3 });
    std::atomic<bool> continuer { true };
    std::atomic<int> blocs { 0 }, nonFinis { 0 };

    std::thread pilote ([&]
    {
        while (continuer.load())
        {
            const auto sortie = carte->jouer (bruit);

            for (int i = 0; i < sortie.getNumSamples(); ++i)
                if (! std::isfinite (sortie.getSample (0, i)))
                    ++nonFinis;

            ++blocs;

            // A driver waits for its hardware between blocks.
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
    });

    // The input muted and opened, Auto started and stopped, the defaults
    // restored, in turn, all while the driver plays.
    auto& reglage = hote.processeur().reglageAuto;
    reglage.arbre = &hote.processeur().parametres;
    const auto fin = juce::Time::getMillisecondCounter() + 20000;

    for (int tour = 0; tour < 12 && juce::Time::getMillisecondCounter() < fin; ++tour)
    {
        hote.entreeCoupee = tour % 3 == 0;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (15);
        reglage.lancer();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (15);
        hote.remettreParDefaut();
        reglage.arreter();
    }

    continuer = false;
    pilote.join();

    EXPECT_GT (blocs.load(), 0);
    EXPECT_EQ (nonFinis.load(), 0);
}
