#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <utility>

namespace orvanel::etat
{
/** What a saved block turned out to be. */
enum class Verdict
{
    lu,             // a state of ours, with at least one setting it can load
    sansReglage,    // a state of ours that names no parameter with a usable value
    vide,           // no bytes at all
    etranger,       // not a state of ours: another format, or another plug-in's state
    abime           // our header, but the text behind it is cut short or does not parse
};

/** A saved block as the processor loads it. */
struct Lecture
{
    Verdict verdict = Verdict::etranger;

    /** For `lu` and `sansReglage`: the tree to make the parameter tree's
        state. Every parameter has a child in it: those the block leaves out,
        or gives a value that is not a number, hold their current value. */
    juce::ValueTree arbre;
};

/** Reads a saved block (the eight-byte header, then the XML text) against
    `parametres`, whose current values fill in what the block does not set.
    Never throws; any block whatever, `donnees` null included, gives a
    verdict. Message thread (it reads the current values). */
Lecture lire (const void* donnees, int taille, const juce::AudioProcessorValueTreeState& parametres);

/** The number a "value" attribute holds, when the whole text (spaces
    around it aside) is one finite decimal number. JUCE's own conversion
    reads "abc" as 0 and "12abc" as 12: such a text is no value at all. */
std::optional<double> nombre (const juce::String& texte);

/** Where a saved block's XML text lies: after the eight-byte header, as
    long as the header says. Null when the block has no header of ours; a
    length of 0 when the header announces more (or less) than it holds. */
std::pair<const char*, size_t> texteXml (const void* donnees, size_t taille) noexcept;
}
