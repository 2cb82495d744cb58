// libFuzzer target: any file given as a user's preset or a settings file.

#include "processor/PreReglages.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    static juce::ScopedJuceInitialiser_GUI juce;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* octets, std::size_t taille)
{
    namespace pr = orvanel::prereglages;
    const auto lu = pr::lire (octets, taille);

    // Either eleven legal values or a reason, never both nor neither.
    if (lu.valeurs.has_value() == lu.raison.isNotEmpty())
        std::abort();

    if (! lu.valeurs.has_value())
        return 0;

    // Each value is what the parameter can hold (a NaN fails the comparison),
    // and a preset written with them reads back the same.
    const auto& ids = orvanel::parametres::ids();

    for (size_t i = 0; i < lu.valeurs->size(); ++i)
    {
        const auto plage = orvanel::parametres::plage (ids[(int) i]);
        const float v = (*lu.valeurs)[i];

        if (! (v >= plage.start && v <= plage.end))
            std::abort();
    }

    const auto texte = pr::texte (*lu.valeurs).toStdString();
    const auto relu = pr::lire (texte.data(), texte.size());

    if (! relu.valeurs.has_value() || ! orvanel::parametres::memes (*relu.valeurs, *lu.valeurs))
        std::abort();

    return 0;
}
