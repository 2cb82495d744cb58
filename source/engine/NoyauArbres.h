#pragma once

#include "JeuInstructions.h"
#include "Moteur.h"

#include <vector>

namespace orvanel::noyau
{
/** A kernel feeds `nombre` (at most Moteur::TAILLE_SEGMENT) mid and side
    samples through the two trees and writes, per sample, the mid bands 1-4
    then the side bands 1-4.

    Every kernel gives exactly what `Arbre::separer` gives sample by sample,
    bit for bit, and leaves the trees' states where sample-by-sample
    processing would. The trees' coefficients must not change during the call.
*/
using Noyau = Moteur::Separation;

/** The kernel built for `jeu`, or for the widest set below it that this CPU runs. */
Noyau pour (JeuInstructions jeu) noexcept;

struct NoyauDisponible
{
    const char* nom;
    Noyau fonction;
};

/** Every kernel this CPU can run, widest first: "avx512", "avx2", "portable".
    The engine runs the first unless told otherwise; tests check them all. */
std::vector<NoyauDisponible> noyauxDisponibles();

}
