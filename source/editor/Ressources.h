#pragma once

#include <cstddef>

namespace decorclair
{
/** The editor's background picture, a baseline JPEG of 1800 x 1120 pixels. */
extern const unsigned char donnees[];
extern const std::size_t taille;
}

namespace orvanel
{
/** The word-mark "Orvanel" as SVG path data (cap height 766, baseline at y = 0). */
extern const char* const MOT_SVG;
}
