#pragma once

#include <juce_core/juce_core.h>

#include <mutex>

namespace outil
{
/** The one progress line on stderr, shared by every file of a run: a bar
    with percentage, speed as a multiple of real time and, for several files,
    how many are done. Silent when stderr is not a terminal or when asked.

    Thread-safe: the files worked on in parallel report to the same line, and
    their messages go through `ecrire` so they never cut it in the middle. */
class Progression
{
public:
    /** `secondes`: the audio of the whole run; `fichiers`: 0 for a single file. */
    Progression (double secondes, int fichiers, bool silencieux);
    ~Progression();

    /** Adds `secondes` of audio processed. */
    void avancer (double secondes);

    void fichierTermine();

    /** A message on a line of its own; the progress line is drawn again below it. */
    void ecrire (const juce::String& ligne);

private:
    void afficher();
    void effacer();

    const double total;
    const int fichiers;
    const bool actif;
    const double debut = juce::Time::getMillisecondCounterHiRes();

    std::mutex verrou;
    double faits = 0.0, dernierAffichage = 0.0;
    int termines = 0;
    bool affichee = false;
};
}
