#pragma once

#include "Ligne.h"

namespace outil
{
/** `orvanel analyse`: prints the Auto proposal for each file and its band measurements. */
int analyser (const OptionsAnalyse&);

/** `orvanel render`: processes a file, or each file into a folder, with the plug-in's engine. */
int rendre (const OptionsRendu&);

/** `orvanel presets`: lists the factory presets, then the user's, with
    their values; the user's files left out are named on stderr. */
int presets();
}
