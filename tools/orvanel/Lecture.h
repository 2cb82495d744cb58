#pragma once

#include "Chemins.h"
#include "Entree.h"
#include "Ligne.h"

#include "auto/Resultat.h"

#include <functional>

namespace outil
{
/** The plug-in's usual block, and the Auto capture's. */
inline constexpr int BLOC = 512;

/** Where a command's messages about a file go (stderr, through the progress line). */
using Noter = std::function<void (const juce::String&)>;

/** Opens a file for a command: a truncated one is an error with --strict,
    else a warning through `noter`. */
Entree ouvrirPour (const juce::File& fichier, const OptionsLot& lot, const Noter& noter);

/** Reads `n` frames from `position` into the start of `tampon`, or fails
    with "lecture impossible". */
void lire (juce::AudioFormatReader& lecteur, const juce::File& fichier, juce::AudioBuffer<float>& tampon, int n, juce::int64 position);

/** The same into a chunk that keeps the samples as read. */
void lire (juce::AudioFormatReader& lecteur, const juce::File& fichier, Morceau& morceau, int n, juce::int64 position);

/** Frames read at once: a few hundred kilobytes. */
inline constexpr int BLOCS_PAR_LECTURE = 128;

/** Reads the whole file in large chunks: `fonction (morceau, n, position)`
    returns false to stop early. */
template <typename Fonction>
void parMorceaux (juce::AudioFormatReader& lecteur, const juce::File& fichier, Fonction&& fonction)
{
    juce::AudioBuffer<float> morceau ((int) lecteur.numChannels, BLOC * BLOCS_PAR_LECTURE);

    for (juce::int64 position = 0; position < lecteur.lengthInSamples;)
    {
        const int n = (int) std::min<juce::int64> (morceau.getNumSamples(), lecteur.lengthInSamples - position);

        lire (lecteur, fichier, morceau, n, position);
        position += n;

        if (! fonction (morceau, n, position))
            return;
    }
}

/** The Auto setting's proposal for the file, listened to as the Auto button
    listens to playback: silent blocks skipped, six seconds of sound at most. */
quilmet::autoreglage::Resultat proposer (juce::AudioFormatReader& lecteur, const juce::File& fichier);

/** The announced length of all the files that can be read, in seconds, for a progress line. */
double dureeTotale (const std::vector<Source>& sources);
}
