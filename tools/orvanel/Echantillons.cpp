#include "Echantillons.h"

#include <cmath>
#include <cstring>

namespace outil
{
namespace
{
    /** Rounding to `bits`, with what depends on the depth worked out once. */
    struct Pas
    {
        explicit Pas (int bits) noexcept
            : echelle (std::ldexp (1.0, bits - 1)), maximum (((std::int64_t) 1 << (bits - 1)) - 1), decalage (32 - bits) {}

        std::int32_t operator() (float valeur) const noexcept
        {
            // y × 2^(bits-1) is exact in a double, and so is adding one half:
            // the conversion's truncation then rounds a tie away from zero.
            const double v = (double) valeur * echelle;

            if (v != v)
                return 0; // a NaN is no step at all: silence

            const double borne = juce::jlimit (-echelle - 1.0, echelle + 1.0, v);
            const auto pas = juce::jlimit (-maximum - 1, maximum, (std::int64_t) (borne + std::copysign (0.5, borne)));
            return (std::int32_t) (pas * ((std::int64_t) 1 << decalage));
        }

        const double echelle;
        const std::int64_t maximum;
        const int decalage;
    };
}

std::int32_t quantifier (float valeur, int bits) noexcept
{
    return Pas (bits) (valeur);
}

std::int32_t arrondir (std::int32_t valeur, int bits) noexcept
{
    if (bits >= 32)
        return valeur;

    const int decalage = 32 - bits;
    const std::int64_t moitie = (std::int64_t) 1 << (decalage - 1);
    const std::int64_t v = valeur;
    const std::int64_t pas = v >= 0 ? (v + moitie) >> decalage : -((-v + moitie) >> decalage);
    const std::int64_t maximum = ((std::int64_t) 1 << (bits - 1)) - 1;
    return (std::int32_t) (std::min (pas, maximum) * ((std::int64_t) 1 << decalage));
}

Morceau::Morceau (int canaux, int c)
    : flottants (canaux, c), bruts ((size_t) canaux * (size_t) c), pointeurs ((size_t) canaux), capacite (c)
{
    for (int k = 0; k < canaux; ++k)
        pointeurs[(size_t) k] = bruts.data() + (size_t) k * (size_t) capacite;
}

bool Morceau::lire (juce::AudioFormatReader& lecteur, juce::int64 position, int nombre)
{
    jassert (nombre <= capacite);
    sourceFlottante = lecteur.usesFloatingPointData;
    lues = nombre;

    if (! lecteur.read (pointeurs.data(), canaux(), position, nombre, true))
        return false;

    for (int k = 0; k < canaux(); ++k)
    {
        const auto* brut = pointeurs[(size_t) k];
        auto* f = flottants.getWritePointer (k);

        if (sourceFlottante)
            std::memcpy (f, brut, sizeof (float) * (size_t) nombre);
        else
            for (int i = 0; i < nombre; ++i)
                f[i] = versFlottant (brut[i]);
    }

    return true;
}

void Morceau::versSortie (FormatEchantillons format, std::vector<std::int32_t>& sortie) const
{
    sortie.resize ((size_t) canaux() * (size_t) lues);

    for (int k = 0; k < canaux(); ++k)
    {
        const auto* brut = pointeurs[(size_t) k];
        const auto* f = flottants.getReadPointer (k);
        auto* s = sortie.data() + (size_t) k * (size_t) lues;

        if (format.flottant)
        {
            std::memcpy (s, f, sizeof (float) * (size_t) lues);
            continue;
        }

        const Pas pas (format.bits);

        for (int i = 0; i < lues; ++i)
        {
            // Untouched: the engine left the very bits the reader's sample gave.
            const auto lu = versFlottant (brut[i]);
            const bool intact = ! sourceFlottante && std::memcmp (&lu, &f[i], sizeof (float)) == 0;
            s[i] = intact ? arrondir (brut[i], format.bits) : pas (f[i]);
        }
    }
}
}
