#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <optional>
#include <stdexcept>

namespace outil
{
/** A usage error: the message is shown as is and the tool exits with 2. */
struct ErreurUsage : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

/** A processing error: the message is shown as is and the tool exits with 1. */
struct ErreurTraitement : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

struct OptionsAnalyse
{
    juce::File fichier;
    bool json = false;
};

struct OptionsRendu
{
    juce::File entree, sortie;
    std::map<juce::String, float> reglages;     // parameter ID -> value as typed
    bool autoReglage = false;
    bool silencieux = false;
    std::optional<int> bits;                    // 16, 24 or 32 (float)
};

/** Parses the arguments after the command name. Throws ErreurUsage. */
OptionsAnalyse lireAnalyse (const juce::StringArray& arguments);
OptionsRendu lireRendu (const juce::StringArray& arguments);

/** A relative path is taken from the working directory. */
juce::File fichierDepuis (const juce::String& chemin);
}
