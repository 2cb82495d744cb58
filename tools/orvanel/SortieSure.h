#pragma once

#include "EnTete.h"
#include "Echantillons.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace outil
{
/** The containers the tool writes, chosen by the output's extension. */
enum class Conteneur { wav, aiff, flac };

/** The container an output name asks for: .wav/.wave, .aif/.aiff/.aifc,
    .flac, whatever the case; nothing for any other. */
std::optional<Conteneur> conteneurDe (const juce::File& sortie);

/** The samples an output gets: the input's format unless `bits` (16, 24 or
    32 for floats) says otherwise, in the nearest depth the container holds
    above it (FLAC 16 or 24, AIFF 8 to 24); throws ErreurTraitement, naming
    the output, for what the container cannot hold. */
FormatEchantillons formatDeSortie (Conteneur, FormatEchantillons entree, std::optional<int> bits, const juce::File& sortie);

/** Writes to a temporary file beside the target and renames it over the
    target only when everything is written: an interrupted or failed run
    never leaves a partial file, and what stood at the target's name (a
    symbolic link included) is replaced, never written through. The
    temporary file is created exclusively, never through a link, with a
    short name of its own. An interruption (SIGINT, SIGTERM, SIGHUP,
    SIGPIPE, SIGQUIT) removes it before the tool ends as the signal says.
    Every failure names the target and says why, in French.

    The encoding and writing run on a thread of their own, a few chunks
    behind, so that reading and processing overlap with the disk; or, when
    other files already keep the cores busy, on the caller's thread. */
class SortieSure
{
public:
    enum class Ecriture
    {
        enFond,     // on a thread of its own
        surPlace    // in `ecrire`, on the caller's thread
    };

    /** `entree` is read again for the chunks a WAV output carries over. */
    SortieSure (const juce::File& cible, Conteneur, FormatEchantillons, double sampleRate, unsigned int canaux,
                const juce::File& entree, const EnTete& enTeteEntree, Ecriture);
    ~SortieSure();

    /** Queues `trames` frames, channel after channel in `echantillons`
        (left-justified integers, or floats' bits); waits while the queue
        is full. */
    void ecrire (const std::vector<std::int32_t>& echantillons, int trames);

    /** Waits for everything to be written, completes and closes the file,
        and moves it into place. */
    void terminer();

private:
    struct Bloc
    {
        std::vector<std::int32_t> echantillons;
        int trames;
    };

    void ecrireEnFond();
    bool ecrireBloc (const std::vector<std::int32_t>& echantillons, int trames);
    void arreterFil();
    void abandonner();
    [[noreturn]] void echouer (int erreurSysteme);

    const juce::File cible;
    juce::File temporaire;
    int descripteur = -1;
    int erreurSysteme = 0;
    std::unique_ptr<juce::AudioFormatWriter> ecrivain;
    const unsigned int canaux;

    std::mutex verrou;
    std::condition_variable changement;
    std::deque<Bloc> enAttente;
    bool plusRien = false;
    bool echecEcriture = false;
    std::thread fil;
    int place = -1;             // among the files to remove on interruption
};
}
