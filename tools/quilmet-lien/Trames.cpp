/*
 * Turns payloads into length-prefixed frames, and received bytes back into payloads. ajouter
 * gathers the bytes in tampon and checks the header at its front; suivante takes out one payload
 * per call, so it is called until it gives nothing. Both share echec, which nothing here resets.
 */
#include "Trames.h"

namespace lien
{
namespace
{
    void ecrire32 (std::string& s, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            s.push_back ((char) ((v >> (8 * i)) & 0xff));
    }

    std::uint32_t lire32 (const std::string& s, std::size_t position)
    {
        std::uint32_t v = 0;

        // Through unsigned char first: where char is signed, a byte such as 0xE8 would widen with
        // all its high bits set and spoil the others.
        for (int i = 0; i < 4; ++i)
            v |= (std::uint32_t) (unsigned char) s[position + (std::size_t) i] << (8 * i);

        return v;
    }
}

std::string trame (const std::string& charge)
{
    std::string t;
    t.reserve (8 + charge.size());
    ecrire32 (t, MAGIQUE);
    ecrire32 (t, (std::uint32_t) charge.size());
    t += charge;
    return t;
}

bool Decoupeur::ajouter (const char* octets, std::size_t nombre)
{
    if (! echec)
        tampon.append (octets, nombre);

    // Checked as soon as a header is complete: a bad length never waits for its bytes.
    if (! echec && tampon.size() >= 8 && (lire32 (tampon, 0) != MAGIQUE || lire32 (tampon, 4) > TAILLE_MAX))
        echec = true;

    return ! echec;
}

std::optional<std::string> Decoupeur::suivante()
{
    if (echec || tampon.size() < 8)
        return std::nullopt;

    const auto longueur = lire32 (tampon, 4);

    if (tampon.size() < 8 + (std::size_t) longueur)
        return std::nullopt;

    auto charge = tampon.substr (8, longueur);
    tampon.erase (0, 8 + (std::size_t) longueur);

    // The next header is checked too, if it is already here.
    if (tampon.size() >= 8 && (lire32 (tampon, 0) != MAGIQUE || lire32 (tampon, 4) > TAILLE_MAX))
        echec = true;

    // Still handed over when the next header has just set echec; the following call gives nothing.
    return charge;
}
}
