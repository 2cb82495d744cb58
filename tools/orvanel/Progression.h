#pragma once

#include <juce_core/juce_core.h>

namespace outil
{
/** A one-line progress bar on stderr, with percentage and speed as a
    multiple of real time; silent when stderr is not a terminal or when asked. */
class Progression
{
public:
    Progression (juce::int64 total, double sampleRate, bool silencieux);
    ~Progression();

    void avancer (juce::int64 faits);

private:
    void afficher (juce::int64 faits);

    const juce::int64 total;
    const double frequence;
    const bool actif;
    const double debut = juce::Time::getMillisecondCounterHiRes();
    double dernierAffichage = 0.0;
    juce::int64 derniers = 0;
};
}
