/*
 * Collects writes in a buffer of CAPACITE bytes and hands them to the descriptor when it fills, on
 * a flush, before a seek and on destruction.
 */
#include "FluxDescripteur.h"

#include <cerrno>
#include <unistd.h>

namespace outil
{
namespace
{
    // Large writes: the file is written once, front to back.
    constexpr size_t CAPACITE = 1 << 20;
}

FluxDescripteur::FluxDescripteur (int d, int& e) : descripteur (d), erreur (e)
{
    tampon.reserve (CAPACITE);
}

FluxDescripteur::~FluxDescripteur()
{
    // Nobody sees this result except through erreur, so the int it refers to must outlive the
    // stream.
    vider();
}

bool FluxDescripteur::vider()
{
    for (size_t ecrits = 0; ecrits < tampon.size();)
    {
        const auto n = ::write (descripteur, tampon.data() + ecrits, tampon.size() - ecrits);

        if (n < 0 && errno == EINTR)
            continue;

        if (n <= 0)
        {
            // A write that returns 0 sets no errno, so EIO stands in.
            if (erreur == 0)
                erreur = n < 0 ? errno : EIO;

            // Dropped so that the destructor does not try the same bytes again.
            tampon.clear();
            return false;
        }

        ecrits += (size_t) n;
    }

    tampon.clear();
    return erreur == 0;
}

void FluxDescripteur::flush()
{
    vider();
}

bool FluxDescripteur::setPosition (juce::int64 nouvellePosition)
{
    // Buffered bytes belong at the old offset.
    if (! vider())
        return false;

    if (::lseek (descripteur, (off_t) nouvellePosition, SEEK_SET) < 0)
    {
        if (erreur == 0)
            erreur = errno;

        return false;
    }

    position = nouvellePosition;
    return true;
}

bool FluxDescripteur::write (const void* donnees, size_t nombre)
{
    if (erreur != 0)
        return false;

    const auto* octets = static_cast<const char*> (donnees);
    position += (juce::int64) nombre;

    if (tampon.size() + nombre > CAPACITE && ! vider())
        return false;

    if (nombre >= CAPACITE)
    {
        // The buffer is empty here: anything pending made the sum exceed CAPACITE and was written
        // out above.
        tampon.assign (octets, octets + nombre);
        return vider();
    }

    tampon.insert (tampon.end(), octets, octets + nombre);
    return true;
}
}
