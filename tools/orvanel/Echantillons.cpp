#include "Echantillons.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace outil
{
namespace
{
    /** Rounding to `bits`, with what depends on the depth worked out once.
        Branch-free on doubles so that the loops over a chunk vectorise. */
    struct Pas
    {
        explicit Pas (int bits) noexcept
            : echelle (std::ldexp (1.0, bits - 1)), maximum (echelle - 1.0), decalage (32 - bits) {}

        /** `x` in [-1, 1) full scale: a float as the engine gives it, or a
            left-justified integer × 2^-31. */
        std::int32_t operator() (double x) const noexcept
        {
            // x × 2^(bits-1) is exact in a double, and so is adding one half
            // (x has at most 32 significant bits): the conversion's
            // truncation then rounds a tie away from zero.
            double v = x * echelle;
            v = v == v ? v : 0.0; // a NaN is no step at all: silence
            v = std::clamp (v + std::copysign (0.5, v), -echelle, maximum);
            return (std::int32_t) ((std::uint32_t) (std::int32_t) v << decalage);
        }

        const double echelle, maximum;
        const int decalage;
    };

    constexpr double UN_SUR_2_31 = 1.0 / 2147483648.0;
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
    const int n = lues; // a local: the stores below could otherwise alias it
    sortie.resize ((size_t) canaux() * (size_t) n);

    for (int k = 0; k < canaux(); ++k)
    {
        const auto* brut = pointeurs[(size_t) k];
        const auto* f = flottants.getReadPointer (k);
        auto* s = sortie.data() + (size_t) k * (size_t) n;

        if (format.flottant)
        {
            std::memcpy (s, f, sizeof (float) * (size_t) n);
            continue;
        }

        const Pas pas (format.bits);

        if (sourceFlottante)
        {
            for (int i = 0; i < n; ++i)
                s[i] = pas (f[i]);

            continue;
        }

        for (int i = 0; i < n; ++i)
        {
            // Untouched: the engine left the float the reader's sample gave
            // (±0 aside, which round alike), so the integer read is exact.
            const bool intact = versFlottant (brut[i]) == f[i];
            s[i] = pas (intact ? brut[i] * UN_SUR_2_31 : (double) f[i]);
        }
    }
}
}
