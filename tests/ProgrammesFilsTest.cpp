// Programs picked from a host's own thread while the program tracking
// looks from the message loop: built into the threaded suite, which also
// runs under ThreadSanitizer.

#include "processor/OrvanelProcessor.h"
#include "processor/Programmes.h"
#include "processor/PreReglages.h"
#include "support/Editeur.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST (ProgrammesFils, ChoisisDepuisLeFilDeLHotePendantLeSuivi)
{
    // An LV2 host restores a program preset from its own thread, while the
    // plug-in's message thread runs the tracking's timer.
    OrvanelProcessor p;
    const int n = (int) orvanel::programmes::USINE.size();
    std::atomic<bool> fini { false };

    std::thread hote ([&]
    {
        // Every program, and the list's "Aucun préréglage", which only
        // asks that the host be told again.
        for (int i = 0; i < 400; ++i)
        {
            p.setCurrentProgram (i % 2 == 0 ? n : (i / 2) % n);
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }

        p.setCurrentProgram (3);
        fini = true;
    });

    while (! fini.load())
        essais::attendre (5);

    hote.join();
    essais::attendre (120);
    EXPECT_EQ (p.getCurrentProgram(), 3);
    EXPECT_EQ (orvanel::programmes::correspondant (orvanel::prereglages::actuelles (p.parametres)), 3);
}
