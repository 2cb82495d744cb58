#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace outil
{
/** Writes to a temporary file beside the target and renames it over the
    target only when everything is written: an interrupted or failed run
    never leaves a partial file. Ctrl-C (SIGINT, SIGTERM) removes the
    temporary file before the tool exits, for every output being written.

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

    SortieSure (const juce::File& cible, const juce::File& entree, double sampleRate,
                unsigned int canaux, int bits, Ecriture);
    ~SortieSure();

    /** Queues the first `nombre` frames of `tampon`; waits while the queue is full. */
    void ecrire (const juce::AudioBuffer<float>& tampon, int nombre);

    /** Waits for everything to be written, closes the file and moves it into place. */
    void terminer();

private:
    void ecrireEnFond();
    void arreterFil();

    juce::File cible;
    juce::TemporaryFile temporaire;
    std::unique_ptr<juce::AudioFormatWriter> ecrivain;

    std::mutex verrou;
    std::condition_variable changement;
    std::deque<juce::AudioBuffer<float>> enAttente;
    bool plusRien = false;
    bool echecEcriture = false;
    std::thread fil;
    int place = -1;             // among the files to remove on interruption
};
}
