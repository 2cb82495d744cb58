// libFuzzer target: any block a host may hand back as saved state.

#include "Banc.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::preparer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* octets, std::size_t taille)
{
    auto& p = fuzz::processeur();
    p.setStateInformation (octets, (int) taille);

    // A load leaves every parameter legal (a NaN fails every comparison),
    // and the state can be saved again.
    const auto r = p.lireReglages();
    for (int i = 0; i < 3; ++i)
        if (! (r.coupes[i] >= 30.0f && r.coupes[i] <= 16000.0f))
            std::abort();

    for (int b = 0; b < 4; ++b)
        if (! (r.elargir[b] >= 0.0f && r.elargir[b] <= 100.0f && r.mono[b] >= 0.0f && r.mono[b] <= 100.0f))
            std::abort();

    juce::MemoryBlock etat;
    p.getStateInformation (etat);
    return 0;
}
