#pragma once

#include "Parametres.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <optional>
#include <vector>

/** The user's own presets: one file per preset, named after it, holding the
    saved state's XML text, so that a preset and a host's state carry the
    same values the same way. Plain files and no cache: every listing reads
    the folder again, so a preset saved by another instance (or copied in
    by hand) shows at once. Message thread, or any one thread at a time. */
namespace orvanel::prereglages
{
/** The eleven values, in the order of parametres::ids(). */
using Valeurs = parametres::Valeurs;

/** Longest name, in characters. */
inline constexpr int LONGUEUR_MAX = 64;

/** Largest settings file read, in bytes: a preset takes under a kilobyte,
    so a file far larger is something else. */
inline constexpr size_t TAILLE_MAX = 1 << 20;

/** The folder: $XDG_DATA_HOME/Orvanel/Préréglages, or
    ~/.local/share/Orvanel/Préréglages when that is unset or not an
    absolute path; the user's application data folder on other systems. */
juce::File dossier();

/** The file a preset of this name lives in. */
juce::File fichierPour (const juce::String& nom, const juce::File& dans);

/** Why `nom` cannot name a preset, in French (empty, a path separator, a
    control character, a leading dot, too long in characters or for a file
    name's 255 bytes); empty when it can. */
juce::String refusNom (const juce::String& nom);

//==============================================================================
/** What a settings text or file turned out to hold. */
struct Lecture
{
    std::optional<Valeurs> valeurs;   // all eleven, clamped and snapped as a host's setting
    juce::String raison;              // when there are none: why, in French ("le fichier est vide"...)
};

/** Reads the saved state's XML text, or a saved state block (its eight-byte
    header, then that text). All eleven parameters must be named with a
    finite number: a preset is never applied in part. */
Lecture lire (const void* donnees, size_t taille);

/** Reads a settings file of at most 1 MiB; a FIFO or a device is refused
    before any read. */
Lecture lire (const juce::File&);

/** The same, with the file's bytes read by `lecteur` (a reader that also
    takes other formats) once they are in. */
Lecture lire (const juce::File&, const std::function<Lecture (const char* octets, size_t taille)>& lecteur);

/** The XML text a preset file holds for these values. */
juce::String texte (const Valeurs&);

/** The values as (ID, value) pairs, for parametres::poserEnGestes. */
std::vector<std::pair<juce::String, float>> paires (const Valeurs&);

/** The eleven values the parameters hold now. */
Valeurs actuelles (const juce::AudioProcessorValueTreeState&);

//==============================================================================
struct PreReglage
{
    juce::String nom;
    juce::File fichier;
    Valeurs valeurs {};
};

struct Liste
{
    std::vector<PreReglage> prereglages;   // by name, whatever the case
    juce::StringArray notes;               // one per file left out, in French
};

/** The presets in `dans`: every name ending in ".xml" that refusNom
    accepts. A file that is not a preset (empty, damaged, another program's,
    unreadable, a folder) is left out with a note; other names are not ours
    and are passed over in silence. A folder that does not exist holds none. */
Liste lister (const juce::File& dans);

/** The preset of this name in `dans`, if there is one and it reads. */
std::optional<PreReglage> trouver (const juce::String& nom, const juce::File& dans);

/** Writes the preset `nom` (replacing one of that name: ask first),
    creating the folder if needed. Atomic: an earlier preset of that name
    stays whole if anything fails. The failure says why, in French. */
juce::Result enregistrer (const juce::String& nom, const Valeurs&, const juce::File& dans);

/** Gives a preset another name. Refused when the name is refused or
    another preset holds it and `remplacer` is not set. */
juce::Result renommer (const PreReglage&, const juce::String& nouveau, bool remplacer);

/** Deletes the preset's file. */
juce::Result supprimer (const PreReglage&);
}
