#include "Programmes.h"

namespace orvanel::programmes
{
juce::String nom (const Programme& p)
{
    return juce::String::fromUTF8 (p.nom);
}

namespace
{
    /** The lower case of the letters French writes, accented capitals
        included, whatever the process's locale (JUCE's own comparison goes
        through it, and the usual "C" locale folds ASCII only). */
    juce::juce_wchar minuscule (juce::juce_wchar c) noexcept
    {
        if ((c >= 'A' && c <= 'Z') || (c >= 0xc0 && c <= 0xde && c != 0xd7))
            return c + 0x20;

        if (c == 0x152) return 0x153; // Œ
        if (c == 0x178) return 0xff;  // Ÿ
        return c;
    }
}

bool egauxSansCasse (const juce::String& a, const juce::String& b) noexcept
{
    auto p = a.getCharPointer(), q = b.getCharPointer();

    for (;;)
    {
        const auto x = minuscule (p.getAndAdvance()), y = minuscule (q.getAndAdvance());

        if (x != y)
            return false;

        if (x == 0)
            return true;
    }
}

int trouver (const juce::String& n, bool sansCasse)
{
    for (size_t i = 0; i < USINE.size(); ++i)
        if (sansCasse ? egauxSansCasse (nom (USINE[i]), n) : nom (USINE[i]) == n)
            return (int) i;

    return -1;
}

std::vector<std::pair<juce::String, float>> valeurs (const Programme& p)
{
    std::vector<std::pair<juce::String, float>> v;

    for (int i = 0; i < parametres::NOMBRE; ++i)
        v.emplace_back (parametres::ids()[i], p.valeurs[i]);

    return v;
}

int correspondant (const parametres::Valeurs& v)
{
    // The programs as a host's setting of them holds them: made once, as the
    // host asks for the current program at every look.
    static const auto tenus = []
    {
        std::array<parametres::Valeurs, USINE.size()> t {};

        for (size_t n = 0; n < USINE.size(); ++n)
            for (size_t i = 0; i < t[n].size(); ++i)
                t[n][i] = parametres::ajuster (parametres::ids()[(int) i], USINE[n].valeurs[i]);

        return t;
    }();

    for (size_t n = 0; n < tenus.size(); ++n)
        if (parametres::memes (v, tenus[n]))
            return (int) n;

    return -1;
}
}
