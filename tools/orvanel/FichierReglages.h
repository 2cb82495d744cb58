#pragma once

#include "processor/PreReglages.h"

#include <juce_core/juce_core.h>

namespace outil
{
/** Reads the file given to `render --reglages`: a preset file (as the
    plug-in saves one, or a saved state block), or what `analyse --json`
    printed for one file, whose "valeurs" are its proposal. Either way all
    eleven values must be there as finite numbers, or the answer is a reason
    in French and no value: a file is never applied in part. A FIFO, a
    device or a folder is refused without being read, and at most
    prereglages::TAILLE_MAX bytes are read of any file. */
orvanel::prereglages::Lecture lireReglages (const juce::File&);
}
