#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace orvanel::fichiers
{
/** A system error (an errno value) in French: "disque plein",
    "permission refusée"... never the system's own English text. */
juce::String raisonSysteme (int erreur);

/** What reading a short file gave. */
struct FichierLu
{
    enum class Issue
    {
        lu,         // `octets` holds the whole file
        tropGrand,  // the file holds more than the bytes asked for
        echec       // `raison` says why, in French
    };

    Issue issue = Issue::echec;
    juce::MemoryBlock octets;
    juce::String raison;
};

/** Reads a regular file of at most `maximum` bytes. The file is opened
    without waiting and read only when it is a regular file, so a FIFO or a
    device put at that name is a failure, never a hang or an endless read;
    at most `maximum` + 1 bytes are read whatever the file claims. */
FichierLu lireCourt (const juce::File& fichier, size_t maximum);

/** Writes `taille` bytes as the whole content of `fichier`: into a
    temporary file beside it, created exclusively, synced, then renamed over
    the target, so that the target holds either its old content or the new
    one, never half of it. What stood at the name (a symbolic link included)
    is replaced, never written through; a file replaced keeps its
    permissions. On failure nothing is left behind and the result says why,
    in French. */
juce::Result ecrireAtomique (const juce::File& fichier, const void* donnees, size_t taille);
}
