#pragma once

#include "Moteur.h"

#include <vector>

namespace orvanel::noyau
{
/** Feeds `nombre` (at most Moteur::TAILLE_SEGMENT) mid and side samples through the
    two trees and writes, per sample, the mid bands 1-4 then the side bands 1-4.

    Gives exactly what `Arbre::separer` gives sample by sample, bit for bit, and
    leaves the trees' states where sample-by-sample processing would. The
    trees' coefficients must not change during the call.
*/
void separerSegment (Moteur::Arbre& milieu, Moteur::Arbre& cote,
                     const double* m, const double* s, int nombre, double (*bandes)[8]) noexcept;

using Noyau = void (*) (Moteur::Arbre&, Moteur::Arbre&, const double*, const double*, int, double (*)[8]);

struct NoyauDisponible
{
    const char* nom;
    Noyau fonction;
};

/** Every kernel this CPU can run, widest first: "avx512", "avx2", "portable".
    `separerSegment` runs the first; tests check them all. */
std::vector<NoyauDisponible> noyauxDisponibles();

/** The name of the kernel `separerSegment` runs on this CPU. */
const char* nomDuNoyau() noexcept;
}
