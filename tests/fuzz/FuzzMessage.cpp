// libFuzzer target: any payload a link server may send, through the member's
// dispatch and the parameter bridge of a live processor.

#include "Banc.h"

#include <cmath>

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

    // Whatever arrived, each of the eleven parameters holds a value its range
    // allows, as the engine reads it: finite, between the ends and on the
    // range's own grid (whole hertz, tens above 1 kHz, whole percents).
    using namespace orvanel::parametres;
    const auto r = p.lireReglages();
    const float lus[NOMBRE] { r.coupes[0], r.coupes[1], r.coupes[2],
                              r.elargir[0], r.mono[0], r.elargir[1], r.mono[1],
                              r.elargir[2], r.mono[2], r.elargir[3], r.mono[3] };

    for (int i = 0; i < NOMBRE; ++i)
    {
        const auto domaine = plage (ids()[i]);
        const float v = lus[i];

        if (! (std::isfinite (v) && v >= domaine.start && v <= domaine.end && domaine.snapToLegalValue (v) == v))
            std::abort();
    }

    return 0;
}
