#pragma once

#include "EnTete.h"
#include "Echantillons.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace outil
{
/** An audio file opened for reading, with no more frames than it holds. */
struct Entree
{
    std::unique_ptr<juce::AudioFormatReader> lecteur;   // lengthInSamples: the frames really there

    /** The frames the header announces; more than the reader's when the file was cut short. */
    juce::int64 annonces = 0;

    /** What the container says besides (a WAV file's channel mask and other chunks). */
    EnTete entete;

    /** How the file stores its samples. */
    FormatEchantillons format() const noexcept;

    bool tronquee() const noexcept { return lecteur->lengthInSamples < annonces; }

    /** "fichier tronqué : 1,0 s lues sur 10,0 s annoncées". */
    juce::String avertissement() const;
};

/** Opens a WAV, AIFF, FLAC or Ogg Vorbis file. The container is checked
    before a decoder sees it, and the decoder's view checked after: at most
    64 channels, 8 kHz to 768 kHz, a bit depth the format defines, every
    chunk within the file. Throws ErreurTraitement, "format non reconnu ou
    fichier abîmé (…) : chemin", for anything else. */
Entree ouvrir (const juce::File& fichier);

/** The file's announced length in seconds, or 0 when it cannot be opened. */
double duree (const juce::File& fichier);
}
