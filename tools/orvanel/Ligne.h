#pragma once

#include "Erreurs.h"

#include <juce_core/juce_core.h>

#include <map>
#include <optional>
#include <vector>

namespace outil
{
/** The most files worked on at once. */
inline constexpr int TACHES_MAX = 64;

/** How many files are worked on at once, and how it is shown. */
struct OptionsLot
{
    int taches = 1;                             // files processed in parallel
    bool silencieux = false;                    // no progress line
    bool strict = false;                        // a truncated file is an error
};

struct OptionsAnalyse
{
    std::vector<juce::File> entrees;
    bool plusieurs = false;                     // one block per file, and a summary
    bool json = false;
    OptionsLot lot;
};

struct OptionsRendu
{
    std::vector<juce::File> entrees;
    juce::File sortie;                          // with one input and no folder
    std::optional<juce::File> dossierSortie;    // --sortie: one output per input, in it
    bool ecraser = false;
    std::map<juce::String, float> reglages;     // parameter ID -> value as typed (a preset's, then the options')
    bool autoReglage = false;
    std::optional<int> bits;                    // 16, 24 or 32 (float)
    OptionsLot lot;
};

/** Parses the arguments after the command name. Throws ErreurUsage. */
OptionsAnalyse lireAnalyse (const juce::StringArray& arguments);
OptionsRendu lireRendu (const juce::StringArray& arguments);

/** A relative path is taken from the working directory. */
juce::File fichierDepuis (const juce::String& chemin);
}
