#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <initializer_list>
#include <utility>

namespace quilmet::reseau
{
/** A JSON object with its keys in the given order. */
juce::var objet (std::initializer_list<std::pair<const char*, juce::var>> proprietes);

/** What JSON text escapes besides what JSON itself requires (quotes,
    backslashes, C0 controls) and DEL. */
enum class Echappement
{
    json,    // the rest as raw UTF-8: what the link sends
    terminal // the C1 controls too, which a terminal takes for escape sequences
};

/** One-line JSON text as the link writes it: a space after colons and commas,
    raw UTF-8, numbers with at most 15 decimals. */
juce::String texteJson (const juce::var& valeur, Echappement echappement = Echappement::json);
}
