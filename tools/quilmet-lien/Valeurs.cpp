#include "Valeurs.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace lien
{
juce::String lisible (const juce::String& texte)
{
    juce::String resultat;
    resultat.preallocateBytes (texte.getNumBytesAsUTF8());

    for (auto p = texte.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (c < 0x20 || (c >= 0x7f && c < 0xa0))
            resultat << "\\x" << juce::String::toHexString ((int) c).paddedLeft ('0', 2);
        else
            resultat << juce::String::charToString (c);
    }

    return resultat;
}

std::optional<double> nombre (const juce::var& valeur)
{
    if (valeur.isInt() || valeur.isInt64() || valeur.isDouble())
    {
        const auto x = (double) valeur;
        return std::isfinite (x) ? std::optional<double> (x) : std::nullopt;
    }

    if (! valeur.isString())
        return std::nullopt;

    const auto texte = valeur.toString().trim().toStdString();
    char* fin = nullptr;
    errno = 0;
    const double x = std::strtod (texte.c_str(), &fin);

    if (texte.empty() || fin != texte.c_str() + texte.size() || errno == ERANGE || ! std::isfinite (x))
        return std::nullopt;

    return x;
}
}
