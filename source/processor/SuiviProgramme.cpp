#include "SuiviProgramme.h"

namespace orvanel
{
SuiviProgramme::SuiviProgramme (juce::AudioProcessor& p, std::function<int()> c)
    : processeur (p), courant (std::move (c)), annonce (courant())
{
    startTimer (50);
}

SuiviProgramme::~SuiviProgramme()
{
    stopTimer();
}

void SuiviProgramme::annoncer()
{
    const int maintenant = courant();

    // Both taken whatever the answer, so that two threads at once tell the host once.
    const bool force = forcer.exchange (false);

    if (annonce.exchange (maintenant) == maintenant && ! force)
        return;

    processeur.updateHostDisplay (juce::AudioProcessor::ChangeDetails().withProgramChanged (true));
}
}
