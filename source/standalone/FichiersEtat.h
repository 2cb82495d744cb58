#pragma once

#include "processor/OrvanelProcessor.h"

namespace orvanel::autonome
{
/** Loads the state saved in `fichier` into `processeur`. Returns nothing
    when it loaded; otherwise, with every parameter left as it was, what to
    tell the user, in French: a file that is empty, not a state of ours
    (another plug-in's included), cut short or damaged, one that holds no
    usable setting, or one that cannot be read. Message thread. */
juce::String chargerEtat (OrvanelProcessor& processeur, const juce::File& fichier);

/** Saves the processor's state as the whole content of `fichier`, never
    leaving it half written. Returns nothing when it did; otherwise what to
    tell the user, in French. Message thread. */
juce::String enregistrerEtat (OrvanelProcessor& processeur, const juce::File& fichier);
}
