#include "Valeurs.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

namespace lien
{
juce::String lisible (const juce::String& texte)
{
    // Byte by byte into one buffer (appending to a juce::String measures it
    // again each time): control characters are one byte in UTF-8, C1 ones
    // two (C2 80 to C2 9F), and the text is valid UTF-8.
    std::string resultat;
    resultat.reserve (texte.getNumBytesAsUTF8());
    const auto echapper = [&resultat] (unsigned int c)
    {
        resultat += "\\x";
        resultat += juce::String::toHexString ((int) c).paddedLeft ('0', 2).toStdString();
    };

    for (auto* p = texte.toRawUTF8(); *p != 0; ++p)
    {
        const auto octet = (unsigned char) *p;

        if (octet < 0x20 || octet == 0x7f)
        {
            echapper (octet);
        }
        else if (octet == 0xc2 && (unsigned char) p[1] >= 0x80 && (unsigned char) p[1] < 0xa0)
        {
            echapper ((unsigned char) p[1]);
            ++p;
        }
        else
        {
            resultat += (char) octet;
        }
    }

    return juce::String::fromUTF8 (resultat.data(), (int) resultat.size());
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
