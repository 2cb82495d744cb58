#pragma once

#include "Echantillons.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <optional>

namespace outil
{
/** Writes a WAV file as the tool wants it, which JUCE's writer cannot:
    8-bit (unsigned), 16, 24 and 32-bit integers as well as 32-bit floats,
    the input's channel mask (in an extensible format whenever the input
    gave one), and chunks carried over from the input (a
    broadcast "bext", "LIST" texts, cue points...) between the format and
    the samples. Past 4 GiB it becomes an RF64 file, whose "ds64" chunk takes
    the place kept for it at the start.

    `write` takes left-justified integers, or a float's bits, as JUCE's
    writers do. The header is completed when the writer is destroyed. */
class EcrivainWav final : public juce::AudioFormatWriter
{
public:
    /** Writes the chunks from `copier (destination)` after the format. An
        input's mask is kept as it is, whatever its bits: fewer than the
        channels leave the others unplaced, as the format allows. */
    EcrivainWav (juce::OutputStream* flux, double sampleRate, unsigned int canaux, FormatEchantillons format,
                 std::optional<juce::uint32> masqueCanaux, const std::function<bool (juce::OutputStream&)>& copier);
    ~EcrivainWav() override;

    bool write (const int** echantillons, int nombre) override;

    /** The mask a file of so many channels gets when its input gave none. */
    static juce::uint32 masqueParDefaut (unsigned int canaux) noexcept;

private:
    bool ecrireEntete();
    bool completerEntete();

    const FormatEchantillons formatEchantillons;
    const juce::uint32 masque;
    const bool extensible;      // WAVE_FORMAT_EXTENSIBLE: beyond stereo or 16 bits, or a mask to keep
    juce::int64 debutDonnees = 0, octetsEcrits = 0;
    juce::int64 positionFact = -1;
    juce::HeapBlock<char> tampon;
    size_t tailleTampon = 0;
    bool entreeEcrite = false;
};
}
