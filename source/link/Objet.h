#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <initializer_list>
#include <utility>

namespace quilmet::reseau
{
/** A JSON object with its keys in the given order. */
juce::var objet (std::initializer_list<std::pair<const char*, juce::var>> proprietes);

/** One-line JSON text as the link writes it: a space after colons and commas,
    raw UTF-8, numbers with at most 15 decimals. */
juce::String texteJson (const juce::var& valeur);

/** Deepest nesting of arrays and objects in a link message. JUCE's parser
    recurses once per level, so a frame of a million "[" would exhaust the
    stack of whichever thread parses it. */
inline constexpr int PROFONDEUR_MAX = 64;

/** The JSON value of text received on the link, or void when it is not JSON
    the link accepts: not valid UTF-8, nested deeper than PROFONDEUR_MAX, with
    a NUL byte or a '-' not followed by a digit (all checked before parsing:
    JUCE's parser recurses without limit and reads past the end of "-"), or
    not parseable. */
juce::var lireJson (const char* texte, std::size_t taille);
}
