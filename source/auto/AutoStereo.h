#pragma once

#include "Decoupe.h"
#include "Resultat.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace orvanel::autostereo
{
/** Stereo width and energy share of four fixed bands (split at COUPES). */
struct Mesure
{
    /** Per band, side energy over mid energy in dB, -300 to 60. */
    double rapportDb[4] {};

    /** Per band, its share of the total energy; the four sum to 1 unless all are 0. */
    double part[4] {};

    /** Per band, the correlation between left and right over the measured
        frames, -1 to 1; 1 for a band that is silent, or silent on one side
        (more than 100 dB below the other), as the plug-in's meter shows silence. */
    double correlation[4] { 1.0, 1.0, 1.0, 1.0 };
};

/** The measurement of a signal that arrives in pieces: the same sums, in
    the same order, as `mesurer` of the whole. No allocation. */
class Mesureur
{
public:
    Mesureur (double sampleRate, int ignorer) noexcept;

    /** Adds the first `nombre` frames of channels 0 and 1 of `buffer`
        (channel 0 twice when it has one). */
    void ajouter (const juce::AudioBuffer<float>& buffer, int nombre) noexcept;

    Mesure resultat() const noexcept;

private:
    Decoupe milieu, cote;
    double energieMilieu[4] {}, energieCote[4] {};
    double croise[4] {};      // sum of mid times side, for the correlation
    juce::int64 vues = 0;     // frames so far, finite or not
    const int ignorer;
};

/** Measures channels 0 and 1 of `buffer` (channel 0 twice when it has one),
    leaving the first `ignorer` frames out of the sums, and every frame with a
    sample that is not finite out of everything. A pure function: fresh
    filters every call, no allocation. */
Mesure mesurer (const juce::AudioBuffer<float>& buffer, double sampleRate, int ignorer);

/** The eleven values the Auto setting proposes for a capture of one or two
    channels, checked on a private engine, with the French summary. */
quilmet::autoreglage::Resultat proposerReglages (const juce::AudioBuffer<float>& capture, double sampleRate);
}
