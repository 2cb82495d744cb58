#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

// Every test runs with JUCE initialised on the main thread, which is then the
// message thread: the parameter tree, timers and windows need one.
int main (int argc, char** argv)
{
    // Every processor joins the link: each test program has ports of its own,
    // never the default ones, whatever the environment says.
    setenv ("QUILMET_PORT_ESSAI", ORVANEL_PORT_ESSAI, 1);

    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
