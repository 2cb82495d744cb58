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

    if (maintenant == annonce && ! forcer)
        return;

    annonce = maintenant;
    forcer = false;
    processeur.updateHostDisplay (juce::AudioProcessor::ChangeDetails().withProgramChanged (true));
}
}
