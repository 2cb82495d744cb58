#pragma once

#include "Chemins.h"
#include "Erreurs.h"

#include <juce_core/juce_core.h>

#include <map>
#include <optional>
#include <string>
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
    std::vector<Source> entrees;
    bool plusieurs = false;                     // one block per file, and a summary
    bool json = false;
    OptionsLot lot;
};

struct OptionsRendu
{
    std::vector<Source> entrees;
    juce::File sortie;                          // with one input and no folder
    std::optional<juce::File> dossierSortie;    // --sortie: one output per input, in it
    bool ecraser = false;
    std::map<juce::String, float> reglages;     // parameter ID -> value as typed (a preset's or a file's, then the options')
    juce::StringArray notes;                    // for stderr before the work: what the preset hides
    bool autoReglage = false;
    std::optional<int> bits;                    // 16, 24 or 32 (float)
    OptionsLot lot;
};

/** Parses the arguments after the command name, as the shell gave their
    bytes. Options come before "--", files anywhere; an option's value is
    never another option. Throws ErreurUsage, before any audio file is
    opened: an unknown option, a missing value, a device, FIFO or socket
    given as a file, a name that is not UTF-8 where only one file is worked
    on, a preset or a settings file (--reglages) that cannot be used. */
OptionsAnalyse lireAnalyse (const std::vector<std::string>& arguments);
OptionsRendu lireRendu (const std::vector<std::string>& arguments);

/** Whether --help or -h stands among the options (before "--"): help is
    shown whatever else the command line holds. */
bool demandeAide (const std::vector<std::string>& arguments);
}
