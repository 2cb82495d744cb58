/*
 * Trades the tree's values with the one stored set, `cote` recording which side is live.
 */
#include "ComparaisonAB.h"
#include "PreReglages.h"

namespace orvanel
{
void ComparaisonAB::choisir (Cote c, juce::AudioProcessorValueTreeState& arbre)
{
    if (c == cote)
        return;

    const auto quitte = prereglages::actuelles (arbre);
    // Read before `autre` is overwritten below, or the chosen side's values would be lost.
    const auto voulu = autre.value_or (quitte);

    autre = quitte;
    cote = c;
    parametres::poserEnGestes (arbre, prereglages::paires (voulu));
}

void ComparaisonAB::copier (const juce::AudioProcessorValueTreeState& arbre)
{
    autre = prereglages::actuelles (arbre);
}
}
