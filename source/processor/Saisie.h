#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace orvanel::saisie
{
/** A frequency in hertz as a French user types it, or as the limits' own
    text writes it: "250", "1,2 k", "1.2 kHz", "1200 Hz", "5,0 kHz",
    "12 000". Nothing when the text is not a positive finite frequency:
    the caller keeps the value it had. */
std::optional<float> frequence (const juce::String& texte);

/** An amount in percent: "35", "35 %", "35,5", "+35 %", "-5". Nothing when
    the text is not a number. Range and step are the parameter's business. */
std::optional<float> pourcentage (const juce::String& texte);
}
