#include "Trame.h"

namespace quilmet::reseau
{
namespace
{
    // What a stream of ordinary frames keeps between two reads.
    constexpr std::size_t RESERVE = 64u << 10;

    void ecrire32 (std::string& s, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            s.push_back ((char) ((v >> (8 * i)) & 0xff));
    }

    std::uint32_t lire32 (const std::string& s, std::size_t position) noexcept
    {
        std::uint32_t v = 0;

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
    if (echec)
        return false;

    // Payloads already handed out leave the buffer once per call, not once
    // per frame: a stream of tiny frames stays linear.
    tampon.erase (0, debut);
    debut = 0;

    // The room a large frame took is given back once it has gone.
    if (tampon.empty() && tampon.capacity() > RESERVE)
        std::string().swap (tampon);

    tampon.append (octets, nombre);
    verifierEntete();
    return ! echec;
}

std::optional<std::string> Decoupeur::suivante()
{
    if (echec || tampon.size() - debut < 8)
        return std::nullopt;

    const auto longueur = (std::size_t) lire32 (tampon, debut + 4);

    if (tampon.size() - debut < 8 + longueur)
        return std::nullopt;

    auto charge = tampon.substr (debut + 8, longueur);
    debut += 8 + longueur;
    verifierEntete();
    return charge;
}

void Decoupeur::verifierEntete() noexcept
{
    if (tampon.size() - debut >= 8 && (lire32 (tampon, debut) != MAGIQUE || lire32 (tampon, debut + 4) > TAILLE_MAX))
        echec = true;
}
}
