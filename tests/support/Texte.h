#pragma once

#include <juce_core/juce_core.h>

namespace essais
{
/** The sources are UTF-8; JUCE reads a plain `const char*` as ASCII. */
inline juce::String utf8 (const char* texte) { return juce::String::fromUTF8 (texte); }
}
