#pragma once

#include "processor/FichierCourt.h"

#include <juce_core/juce_core.h>

#include <exception>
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

/** Throws ErreurUsage with this message. */
[[noreturn]] void usage (const juce::String& message);

/** Throws ErreurTraitement with this message. */
[[noreturn]] void echec (const juce::String& message);

/** Throws ErreurTraitement: "format non reconnu ou fichier abîmé (pourquoi) : chemin". */
[[noreturn]] void abime (const juce::File& fichier, const juce::String& pourquoi = {});

/** What went wrong, as a user reads it: the tool's own errors carry a
    French message; anything else gets one, never a library's English. */
juce::String raison (const std::exception_ptr& erreur);

using orvanel::fichiers::raisonSysteme;
}
