#pragma once

#include "Ligne.h"

namespace outil
{
/** `orvanel analyse`: prints the Auto proposal for a file and its band measurements. */
int analyser (const OptionsAnalyse&);

/** `orvanel render`: processes a file with the plug-in's engine. */
int rendre (const OptionsRendu&);
}
