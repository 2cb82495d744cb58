#pragma once

#include "processor/OrvanelProcessor.h"

#include <cstdlib>

namespace fuzz
{
/** The processor every input of a fuzz target goes to. Never destroyed: the
    fuzzer leaves through exit(), when JUCE's own statics may already be gone. */
inline OrvanelProcessor& processeur()
{
    static auto* juce = new juce::ScopedJuceInitialiser_GUI();
    static auto* p = new OrvanelProcessor();
    juce::ignoreUnused (juce);
    return *p;
}

/** Before the first input. The processor's own link member looks for a
    server: never on the default ports. */
inline void preparer()
{
    setenv ("QUILMET_PORT_ESSAI", "52510", 1);
    processeur();
}
}
