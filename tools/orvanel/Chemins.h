#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace outil
{
/** A file to work on, as the command line or a folder named it. */
struct Source
{
    juce::File fichier;     // none when refused
    juce::String nom;       // the path as given, safe to print
    juce::String refus;     // why it cannot be worked on, in French; empty when it can
};

/** Bytes as a terminal may show them: UTF-8 kept, control characters and
    bytes that are not UTF-8 written as \xNN. */
juce::String lisible (const std::string& octets);

/** The text of these bytes, when they are UTF-8 as the tool accepts it (no
    NUL, no surrogate, no overlong form): only such bytes become a
    juce::String. */
std::optional<juce::String> texteUtf8 (const std::string& octets);

/** A path as typed: relative to the working directory unless it starts with
    '/'. No character is special ('~' is a letter). A path through ".." names
    what the system finds there, after the links before it (JUCE would drop
    "dir/.." as text): its folder is resolved, and nothing is returned when
    that folder does not exist or its real name is not UTF-8. */
std::optional<juce::File> fichierDepuis (const juce::String& chemin);

/** What a path names, without following a final symbolic link for
    `lienMort`: nothing, a regular file, a folder, a symbolic link that leads
    nowhere, or anything else (device, FIFO, socket). */
enum class Nature { absent, fichier, dossier, lienMort, autre };
Nature nature (const juce::File& chemin);

/** The device and inode a path leads to (links followed): two paths name the
    same file exactly when these are equal. */
struct Identite
{
    dev_t peripherique;
    ino_t inode;

    bool operator== (const Identite& autre) const noexcept { return peripherique == autre.peripherique && inode == autre.inode; }
};

std::optional<Identite> identite (const juce::File& chemin);

/** The audio files directly in `dossier` (WAV, AIFF, AIFC, FLAC, Ogg,
    whatever the case of the extension), sorted by name. A name that is not
    UTF-8, or an entry that is not a regular file, comes refused, so that the
    rest can still be worked on. `nomDossier` is the folder as given. */
std::vector<Source> fichiersAudio (const juce::File& dossier, const juce::String& nomDossier);

/** Whether a file name ends in one of the audio extensions the tool reads. */
bool estAudio (const juce::String& nom);
}
