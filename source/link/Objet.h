#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <utility>

namespace quilmet::reseau
{
/** A JSON object with its keys in the given order. */
juce::var objet (std::initializer_list<std::pair<const char*, juce::var>> proprietes);

/** One-line JSON text as the link writes it: a space after colons and commas,
    raw UTF-8, numbers with at most 15 decimals. */
juce::String texteJson (const juce::var& valeur);
}
