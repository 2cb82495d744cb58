// The kernels that run both crossover trees over a segment, one per
// instruction set (see Pipeline.h and PipelinePartage.h for the wide ones).

#include "NoyauArbres.h"
#include "JeuInstructions.h"
#include "Pipeline.h"
#include "PipelinePartage.h"

#include <algorithm>
#include <cstring>

namespace orvanel::noyau
{
namespace
{
    using namespace pipeline;

    /** Any kernel without redesigns inside a segment, fed the segment's parts
        between them, the trees redesigned in between. */
    template <typename Simple>
    ORVANEL_EN_LIGNE void parParties (Simple simple, Moteur::Arbre& milieu, Moteur::Arbre& cote, const double (*entrees)[2],
                                      int nombre, double (*bandes)[8], const Moteur::Changement* changements, int nombreDeChangements)
    {
        // For 100 samples with changes at 32 and 64, the parts are 0-32, 32-64 and 64-100. A
        // change at sample 0 makes an empty first part, so `simple` must accept a count of 0.
        int debut = 0;

        for (int i = 0; i < nombreDeChangements; ++i)
        {
            // The clamp keeps the parts in order and inside the segment: a change placed before
            // the previous one yields an empty part, not a negative count.
            const int fin = std::clamp (changements[i].debut, debut, nombre);
            simple (milieu, cote, entrees + debut, fin - debut, bandes + debut);
            // The kernel has written its states back by now and appliquer keeps them, so the next
            // part continues the same signal with new coefficients.
            milieu.appliquer (*changements[i].conception);
            cote.appliquer (*changements[i].conception);
            debut = fin;
        }

        simple (milieu, cote, entrees + debut, nombre - debut, bandes + debut);
    }

    /** Without wide vectors the pipeline's shuffles cost more than they save:
        here the two trees simply run side by side, mid and side as the two
        lanes of one 128-bit register (SSE2, NEON), sample after sample. */
    void separerPortableSimple (Moteur::Arbre& milieu, Moteur::Arbre& cote,
                                const double (*entrees)[2], int nombre, double (*bandes)[8])
    {
        using P = double __attribute__ ((vector_size (16)));
        // In every field, lane 0 belongs to the mid tree and lane 1 to the side tree.
        struct Section { P b0, b1, b2, a1, a2, z1, z2; };

        Section sections[Moteur::Arbre::NOMBRE_CELLULES];

        for (size_t i = 0; i < milieu.cellules.size(); ++i)
        {
            const Cellule& a = milieu.cellules[i];
            const Cellule& b = cote.cellules[i];
            // Coefficients are taken from each tree separately, so the two need not hold the same
            // design.
            sections[i] = { P { a.b0, b.b0 }, P { a.b1, b.b1 }, P { a.b2, b.b2 }, P { a.a1, b.a1 },
                            P { a.a2, b.a2 }, P { a.z1, b.z1 }, P { a.z2, b.z2 } };
        }

        // Runs two cells in series, the second fed by the first. Within a cell, `y` needs the old
        // z1 and the new z1 needs the old z2, so the three lines cannot be reordered. Regrouping
        // their terms could change the rounding and break bit equality with the other kernels.
        auto paire = [&sections] (int premiere, P x)
        {
            for (int i = premiere; i < premiere + 2; ++i)
            {
                Section& c = sections[i];
                const P y = c.b0 * x + c.z1;
                c.z1 = c.b1 * x - c.a1 * y + c.z2;
                c.z2 = c.b2 * x - c.a2 * y;
                x = y;
            }

            return x;
        };

        for (int t = 0; t < nombre; ++t)
        {
            // The same operations as Arbre::separer, on both trees at once.
            const P x { entrees[t][0], entrees[t][1] };
            const P bas = paire (0, x);
            // Band 1 leaves the tree at the first split, so it goes through the all-passes of both
            // f2 and f3. Each is the sum of a low-pass and a high-pass pair. The two calls use
            // different cells, so the order in which they are evaluated does not matter.
            const P a = paire (12, bas) + paire (14, bas);
            const P b1 = paire (16, a) + paire (18, a);
            const P haut = paire (2, x);
            const P milieuHaut = paire (4, haut);
            // Band 2 has already been through the f2 split and only lacks the phase of f3; bands 3
            // and 4 come straight out of that last split.
            const P b2 = paire (20, milieuHaut) + paire (22, milieuHaut);
            const P dessus = paire (6, haut);
            const P b3 = paire (8, dessus);
            const P b4 = paire (10, dessus);

            // Each band as it comes, mid and side side by side (see Moteur::bande).
            const P sorties[4] { b1, b2, b3, b4 };
            // Four pairs of doubles fill the eight slots exactly: the side of the third band is
            // lane 1 of sorties[2], slot 5, which is also bande (1, 2).
            std::memcpy (bandes[t], sorties, sizeof (sorties));
        }

        // Only the states go back, as nothing here alters the coefficients.
        for (size_t i = 0; i < milieu.cellules.size(); ++i)
        {
            milieu.cellules[i].z1 = sections[i].z1[0];
            milieu.cellules[i].z2 = sections[i].z2[0];
            cote.cellules[i].z1 = sections[i].z1[1];
            cote.cellules[i].z2 = sections[i].z2[1];
        }
    }

    void separerPortable (Moteur::Arbre& a, Moteur::Arbre& b, const double (*entrees)[2], int n, double (*bandes)[8],
                          const Moteur::Changement* changements, int nombreDeChangements)
    {
        parParties (separerPortableSimple, a, b, entrees, n, bandes, changements, nombreDeChangements);
    }

   #if defined (__x86_64__) && (defined (__GNUC__) || defined (__clang__))
    // The attribute enables AVX2 for this function alone, so it may only be reached on a CPU that
    // has it; `pour` sees to that. With 4 lanes, each tree has its own vectors.
    __attribute__ ((target ("avx2")))
    void separerAvx2Simple (Moteur::Arbre& a, Moteur::Arbre& b, const double (*entrees)[2], int n, double (*bandes)[8])
    {
        separer<4> (a, b, entrees, n, bandes);
    }

    __attribute__ ((target ("avx512f,avx512vl,avx512dq")))
    void separerAvx512Simple (Moteur::Arbre& a, Moteur::Arbre& b, const double (*entrees)[2], int n, double (*bandes)[8])
    {
        // With 8 lanes both trees share each vector, mid in the low half and side in the high
        // half.
        separer<8> (a, b, entrees, n, bandes);
    }

    __attribute__ ((target ("avx2")))
    void separerAvx2 (Moteur::Arbre& a, Moteur::Arbre& b, const double (*entrees)[2], int n, double (*bandes)[8],
                      const Moteur::Changement* changements, int nombreDeChangements)
    {
        Moteur::Arbre::Conception conception;

        // The shared path needs one design common to both trees and changes it can take. Otherwise
        // the general pipeline runs part by part. A segment of 0 samples also goes that way, where
        // its redesigns still reach the trees.
        if (n > 0 && partage::conceptionCommune (a, b, conception) && partage::changementsPris (changements, nombreDeChangements, n))
        {
            partage::separer (a, b, conception, entrees, n, bandes, changements, nombreDeChangements);
            return;
        }

        parParties (separerAvx2Simple, a, b, entrees, n, bandes, changements, nombreDeChangements);
    }

    __attribute__ ((target ("avx512f,avx512vl,avx512dq")))
    void separerAvx512 (Moteur::Arbre& a, Moteur::Arbre& b, const double (*entrees)[2], int n, double (*bandes)[8],
                        const Moteur::Changement* changements, int nombreDeChangements)
    {
        // The 8-lane pipeline refills at every redesign; the three-level one
        // of the AVX2 kernel takes them in its stride. A gliding segment is
        // faster there, and gives the same bits.
        Moteur::Arbre::Conception conception;

        if (nombreDeChangements > 0 && n > 0 && partage::conceptionCommune (a, b, conception)
            && partage::changementsPris (changements, nombreDeChangements, n))
        {
            partage::separer (a, b, conception, entrees, n, bandes, changements, nombreDeChangements);
            return;
        }

        parParties (separerAvx512Simple, a, b, entrees, n, bandes, changements, nombreDeChangements);
    }
   #endif
}

Noyau pour (JeuInstructions jeu) noexcept
{
    // Switching on the resolved set, not the requested one, keeps a kernel from being returned to
    // a CPU that cannot run it. Builds without the x86-64 cases always end in the default.
    switch (jouable (jeu))
    {
       #if defined (__x86_64__) && (defined (__GNUC__) || defined (__clang__))
        case JeuInstructions::avx512: return separerAvx512;
        case JeuInstructions::avx2:   return separerAvx2;
       #endif
        default:                      return separerPortable;
    }
}

} // namespace orvanel::noyau
