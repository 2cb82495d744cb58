#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace outil
{
/** What a file's container says, read from its chunks before any decoder
    sees the file, and checked against the file's size.

    JUCE's WAV and AIFF readers take a data chunk's announced length as the
    length of the sound (and return silence past the end of the file), and
    allocate metadata chunks at their announced size; its FLAC reader takes
    the stream's announced sample count, 32 bits of it. What the tool hands
    them is therefore settled here first. */
struct EnTete
{
    enum class Famille { wav, aiff, flac, autre };

    Famille famille = Famille::autre;

    /** wav, aiff: how many bytes of samples the header announces, and how
        many the file really holds. */
    juce::int64 octetsAnnonces = 0;
    juce::int64 octetsPresents = 0;

    /** How many bytes of the file a decoder may see: the whole file, or up
        to a damaged chunk that follows the samples. */
    juce::int64 longueurVisible = 0;

    /** wav: the channel mask of an extensible format, as it stands (none
        when the format is not extensible), and the chunks a WAV output carries over: all but the
        format, the samples, what only describes their layout (fact, ds64,
        padding) and peaks computed from them (PEAK, levl), whole and
        before the end a decoder sees. */
    std::optional<juce::uint32> masqueCanaux;

    struct Bloc
    {
        juce::int64 debut = 0;   // of its 8-byte header
        juce::int64 taille = 0;  // header and body, padding byte included
    };

    std::vector<Bloc> blocs;

    /** flac: the sample count the stream announces (0: not given), and
        where in the file its 36 bits are. */
    juce::uint64 echantillonsAnnonces = 0;
    static constexpr int POSITION_COMPTE_FLAC = 21;
};

/** Reads the layout of a RIFF/RF64 WAV, an AIFF/AIFC or a FLAC stream; any
    other file is `autre`, left to the decoders. Throws ErreurTraitement,
    "format non reconnu ou fichier abîmé (…) : chemin", when a chunk before
    the samples runs past the end of the file or the samples are missing. */
EnTete lireEnTete (juce::InputStream& flux, const juce::File& fichier);
}
