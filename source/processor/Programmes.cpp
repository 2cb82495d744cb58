#include "Programmes.h"

namespace orvanel::programmes
{
juce::String nom (const Programme& p)
{
    return juce::String::fromUTF8 (p.nom);
}

int trouver (const juce::String& n, bool sansCasse)
{
    for (size_t i = 0; i < USINE.size(); ++i)
        if (sansCasse ? nom (USINE[i]).equalsIgnoreCase (n) : nom (USINE[i]) == n)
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
}
