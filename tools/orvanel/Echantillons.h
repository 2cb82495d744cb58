#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <vector>

namespace outil
{
/** How a file stores its samples: integers of `bits` bits, or 32-bit floats. */
struct FormatEchantillons
{
    int bits = 16;
    bool flottant = false;

    bool operator== (const FormatEchantillons& autre) const noexcept { return bits == autre.bits && flottant == autre.flottant; }
};

/** Frames of a file as read: each sample as the reader gives it (an integer
    left-justified to 32 bits, or a float's bits), and the same as floats
    for the engine, computed as JUCE computes them when it reads floats, so
    that the render still equals the plug-in's output. */
class Morceau
{
public:
    Morceau (int canaux, int capacite);

    /** Reads `nombre` frames from `position`; false when the reader fails. */
    bool lire (juce::AudioFormatReader& lecteur, juce::int64 position, int nombre);

    int canaux() const noexcept { return flottants.getNumChannels(); }
    int trames() const noexcept { return lues; }

    /** For the engine, which works in place. */
    juce::AudioBuffer<float> flottants;

    /** The samples to write in `format`, left-justified integers (or a
        float's bits): a sample the engine left as it was read keeps the
        integer read, rounded to the output's depth when that is smaller;
        any other is the float rounded to the nearest step of the depth (a
        tie away from zero) and held within it. So a neutral render of an
        integer file gives its samples back exactly, whatever their depth. */
    void versSortie (FormatEchantillons format, std::vector<std::int32_t>& sortie) const;

private:
    std::vector<std::int32_t> bruts;   // channel by channel, `capacite` each
    std::vector<std::int32_t*> pointeurs;
    int capacite = 0, lues = 0;
    bool sourceFlottante = false;
};

/** The float JUCE reads for a left-justified integer sample. */
inline float versFlottant (std::int32_t valeur) noexcept { return (float) valeur * (1.0f / (float) 0x7fffffff); }
}
