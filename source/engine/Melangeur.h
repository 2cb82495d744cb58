#pragma once

#include "JeuInstructions.h"
#include "Moteur.h"

namespace orvanel
{
/** The per-sample work of the engine after the trees: band energies, gain
    and fade smoothing, the rebuilt left and right, output measurements and
    the display ring, over a segment whose bands are in the engine's scratch.

    Built for several instruction sets; each gives the same bits as the
    others, sample for sample, whatever the segment's length.
*/
struct Moteur::Melangeur
{
    /** The mixer built for `jeu`, or for the widest set below it that this CPU runs. */
    static Melange pour (JeuInstructions jeu) noexcept;

private:
    struct Boucles;
};

} // namespace orvanel
