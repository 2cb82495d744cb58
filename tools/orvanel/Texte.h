#pragma once

#include "Chemins.h"

#include <juce_core/juce_core.h>

#include <iostream>

namespace outil
{
/** The sources are UTF-8; JUCE reads a plain `const char*` as ASCII. */
inline juce::String utf8 (const char* texte) { return juce::String::fromUTF8 (texte); }

/** A name between French quotes, held to it by no-break spaces. */
inline juce::String cite (const juce::String& nom) { return utf8 ("«\u00a0") + nom + utf8 ("\u00a0»"); }

/** A decimal number as French writes it: "1,5". */
inline juce::String virgule (double valeur, int decimales) { return juce::String (valeur, decimales).replaceCharacter ('.', ','); }

/** A line of the command's output, on stdout. */
inline void ecrireLigne (const juce::String& texte) { std::cout << texte.toStdString() << '\n'; }

/** A line about the run, on stderr: a file name in it may hold control
    characters, which reach the terminal escaped. */
inline void ecrireErreur (const juce::String& texte) { std::cerr << lisible (texte.toStdString()).toStdString() << '\n'; }
}
