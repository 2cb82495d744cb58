/*
 * Reads a regular file through its own descriptor, with the size taken once at opening and used
 * for the end test and for seeks.
 */
#include "FluxEntree.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace outil
{
std::unique_ptr<FluxEntree> FluxEntree::ouvrir (const juce::File& fichier)
{
    // Opening a FIFO for reading waits for a writer, unless told not to.
    const int d = ::open (fichier.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

    if (d < 0)
        return nullptr;

    struct stat s {};

    // Asks the open descriptor, not the path, so the answer is about the very file that will be
    // read.
    if (::fstat (d, &s) != 0 || ! S_ISREG (s.st_mode))
    {
        ::close (d);
        return nullptr;
    }

    return std::unique_ptr<FluxEntree> (new FluxEntree (d, (juce::int64) s.st_size));
}

FluxEntree::FluxEntree (int d, juce::int64 t) : descripteur (d), taille (t) {}

FluxEntree::~FluxEntree()
{
    ::close (descripteur);
}

int FluxEntree::read (void* destination, int nombre)
{
    auto* vers = static_cast<char*> (destination);
    int lus = 0;

    while (lus < nombre)
    {
        const auto n = ::pread (descripteur, vers + lus, (size_t) (nombre - lus), (off_t) position);

        if (n < 0 && errno == EINTR)
            continue;

        // End of file and a read error both end the loop; the caller sees a short count.
        if (n <= 0)
            break;

        lus += (int) n;
        position += n;
    }

    return lus;
}

bool FluxEntree::setPosition (juce::int64 nouvellePosition)
{
    // A target outside 0 to taille moves to the nearest end and returns false.
    position = juce::jlimit ((juce::int64) 0, taille, nouvellePosition);
    return position == nouvellePosition;
}
}
