#pragma once

#include "JeuInstructions.h"
#include "Moteur.h"

namespace orvanel::noyau
{
/** A kernel feeds `nombre` (at most Moteur::TAILLE_SEGMENT) pairs of mid
    and side samples through the two trees and writes, per sample, the eight
    bands as `Moteur::bande` lays them out; each redesign applies to both
    trees from its sample on.

    Every kernel gives exactly what `Arbre::separer` gives sample by sample,
    bit for bit, and leaves the trees' states and coefficients where
    sample-by-sample processing would.
*/
using Noyau = Moteur::Separation;

/** The kernel built for `jeu`, or for the widest set below it that this CPU runs. */
Noyau pour (JeuInstructions jeu) noexcept;

}
