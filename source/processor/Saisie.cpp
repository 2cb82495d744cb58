#include "Saisie.h"

#include <charconv>
#include <cmath>
#include <string>

namespace orvanel::saisie
{
namespace
{
    bool espace (juce::juce_wchar c)
    {
        // Also the no-break and thin spaces a French keyboard layout types.
        return c == ' ' || c == '\t' || c == 0x00a0 || c == 0x202f || c == 0x2009;
    }

    bool chiffre (juce::juce_wchar c) { return c >= '0' && c <= '9'; }

    /** Reads one decimal number, French or English: a sign, digits that may
        be grouped by threes with spaces ("12 000"), one decimal comma or
        point, more digits. Leaves `c` after it and `nombre` in the C
        locale's spelling. */
    bool lireNombre (juce::String::CharPointerType& c, std::string& nombre)
    {
        if (*c == '+' || *c == '-' || *c == 0x2212)
            nombre += (*c++ == '+' ? "" : "-");

        std::string entiers, decimales;
        int groupe = 0;

        for (;;)
        {
            if (chiffre (*c))
            {
                entiers += (char) *c++;
                ++groupe;
                continue;
            }

            // A space between digits only as a thousands separator.
            auto suite = c;
            if (! entiers.empty() && groupe <= 3 && espace (*suite))
            {
                ++suite;
                int n = 0;
                while (chiffre (suite[n]))
                    ++n;

                if (n == 3)
                {
                    c = suite;
                    groupe = 0;
                    continue;
                }
            }

            break;
        }

        if (*c == ',' || *c == '.')
            for (++c; chiffre (*c); ++c)
                decimales += (char) *c;

        nombre += entiers.empty() ? "0" : entiers;
        if (! decimales.empty())
            nombre += "." + decimales;

        return ! (entiers.empty() && decimales.empty());
    }

    void sauterEspaces (juce::String::CharPointerType& c)
    {
        while (espace (*c))
            ++c;
    }

    /** The number and what follows it, trimmed and in lower case. */
    std::optional<std::pair<float, juce::String>> lire (const juce::String& texte)
    {
        auto c = texte.getCharPointer();
        sauterEspaces (c);

        std::string nombre;
        if (! lireNombre (c, nombre))
            return {};

        float valeur = 0.0f;
        const auto fin = nombre.data() + nombre.size();
        const auto [reste, erreur] = std::from_chars (nombre.data(), fin, valeur);

        if (erreur != std::errc() || reste != fin || ! std::isfinite (valeur))
            return {};

        sauterEspaces (c);
        auto unite = juce::String (c).toLowerCase();

        while (unite.isNotEmpty() && espace (unite.getLastCharacter()))
            unite = unite.dropLastCharacters (1);

        return std::pair { valeur, unite };
    }
}

std::optional<float> frequence (const juce::String& texte)
{
    const auto lu = lire (texte);

    if (! lu || lu->first <= 0.0f)
        return {};

    const auto& [valeur, unite] = *lu;

    if (unite.isEmpty() || unite == "hz")
        return valeur;

    if ((unite == "k" || unite == "khz") && std::isfinite (valeur * 1000.0f))
        return valeur * 1000.0f;

    return {};
}

std::optional<float> pourcentage (const juce::String& texte)
{
    const auto lu = lire (texte);

    if (! lu || ! (lu->second.isEmpty() || lu->second == "%"))
        return {};

    return lu->first;
}
}
