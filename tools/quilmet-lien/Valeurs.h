#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace lien
{
/** Text from a client, safe to print on a terminal: control characters
    (C0, DEL and C1, escape sequences included) written as \xNN. */
juce::String lisible (const juce::String& texte);

/** The finite number a command gives: a JSON number, or text that is one
    number and nothing else. Nothing for anything else (words, NaN, 1e400). */
std::optional<double> nombre (const juce::var& valeur);
}
