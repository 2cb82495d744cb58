#pragma once

#include "Chemins.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace outil
{
/** Works through `nombre` files on `taches` threads, each file whole on one
    thread and in input order of starting: `traiter (i)` for each index,
    which throws to fail. A failure stops nothing else.

    Returns each file's failure reason in French, empty for a success, in
    input order. */
std::vector<juce::String> enLot (int nombre, int taches, const std::function<void (int)>& traiter);

/** Seconds on the steady clock, for a run's time. */
double maintenant();

/** Prints the end-of-run summary on stderr, how many files, the time since
    `debut` and each failed file (named as it was given) with its reason,
    and returns the exit code: 1 if a file failed, else 0. */
int bilan (const std::vector<Source>& sources, const std::vector<juce::String>& echecs, double debut);
}
