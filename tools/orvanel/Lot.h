#pragma once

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

/** The end-of-run summary on stderr: how many files, the time, and each
    failed file with its reason. */
void resumer (const std::vector<juce::File>& fichiers, const std::vector<juce::String>& echecs, double secondes);
}
