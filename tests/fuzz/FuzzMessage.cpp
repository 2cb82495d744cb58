// libFuzzer target: any payload a link server may send, through the member's
// dispatch and the parameter bridge of a live processor.

#include "Banc.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::preparer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* octets, std::size_t taille)
{
    auto& p = fuzz::processeur();
    quilmet::reseau::Membre::Connexion connexion (p.membre);
    connexion.messageReceived (juce::MemoryBlock (octets, taille));

    // Whatever arrived, every parameter stays a legal value.
    const auto r = p.lireReglages();
    for (float v : r.elargir)
        if (! (v >= 0.0f && v <= 100.0f))
            std::abort();

    return 0;
}
