#pragma once

// Both crossover trees holding one design, the engine's case, in 4-lane
// vectors (internal to the engine; the AVX2 kernel).
//
// Every filter of a tree is a pair of identical sections in series, and the
// pairs fall into three levels, one per crossover frequency: a pair's input
// is the output of a pair of the level above. So the trees run as a
// pipeline of three levels: at step t, level d works on sample t - d, and
// within its step runs both sections of its pairs, the second on the
// first's output. Lanes alternate mid and side:
//
//   level 0 (f1): vector 0: cells 0, 0, 2, 2        input: mid, side, mid, side
//   level 1 (f2): vector 1: cells 12, 12, 4, 4      input: level 0's output
//                 vector 2: cells 14, 14, 6, 6      input: level 0's output
//   level 2 (f3): vector 3: cells 16, 16, 20, 20    input: 13 + 15 (band 1's path), 5
//                 vector 4: cells 18, 18, 22, 22    input: the same
//                 vector 5: cells 8, 8, 10, 10      input: 7, 7 (the upper branch)
//
// (each entry is a pair's first cell; its second section is the next cell).
// So a level's inputs are the level above's outputs with one add, one blend
// and one lane swap in all, and its outputs, one add later, are the bands in
// their layout (see Moteur::bande): the step is bound by its arithmetic and
// by the loads and stores of states that do not fit in 16 registers, not by
// shuffles. Against the general pipeline (Pipeline.h, a level per section)
// it keeps 27 vectors from step to step instead of 36, and a redesign needs
// no mask: a level takes its frequency's new coefficients at the step that
// brings it the redesign's first sample.
//
// b0 * x stands for b2 * x, the same product of the same operands, so each
// lane performs exactly the scalar section's operations in its order (the
// project builds with -ffp-contract=off): bit for bit `Arbre::separer`.

#include "EnLigne.h"
#include "Moteur.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace orvanel::noyau::partage
{
    using D = double __attribute__ ((vector_size (32)));
    using P = double __attribute__ ((vector_size (16)));

    inline constexpr int NIVEAUX = 3;
    inline constexpr int LATENCE = NIVEAUX - 1;
    inline constexpr int VECTEURS = 6;

    inline constexpr int NIVEAU[VECTEURS] { 0, 1, 1, 2, 2, 2 };

    // First cell of each lane's pair.
    inline constexpr int CELLULES[VECTEURS][4] {
        { 0, 0, 2, 2 }, { 12, 12, 4, 4 }, { 14, 14, 6, 6 }, { 16, 16, 20, 20 }, { 18, 18, 22, 22 }, { 8, 8, 10, 10 },
    };

    /** The cell that lane `l` of vector `v` runs as section `section` of its
        pair; lanes alternate the mid and side trees. */
    template <typename Arbre>
    auto& cellule (Arbre* const (&arbres)[2], int v, int section, int l) noexcept
    {
        return arbres[l % 2]->cellules[(size_t) (CELLULES[v][l] + section)];
    }

    // Pairs alternate low-pass and high-pass: cells 0-1 low, 2-3 high, and so on.
    inline constexpr bool estPasseBas (int cellule) { return cellule / 2 % 2 == 0; }

    /** Every vector's coefficients (b2 = b0), and each level's a1 and a2,
        the same in every lane. */
    struct Coefficients
    {
        D b0[VECTEURS], b1[VECTEURS], a1[NIVEAUX], a2[NIVEAUX];

        /** Gives level `niveau` the pair designed for its frequency. */
        void poser (int niveau, const Cellule::Paire& paire) noexcept
        {
            for (int v = 0; v < VECTEURS; ++v)
            {
                if (NIVEAU[v] != niveau)
                    continue;

                for (int l = 0; l < 4; ++l)
                {
                    const double* b = estPasseBas (CELLULES[v][l]) ? paire.passeBas : paire.passeHaut;
                    b0[v][l] = b[0];
                    b1[v][l] = b[1];
                }
            }

            a1[niveau] = D { paire.a1, paire.a1, paire.a1, paire.a1 };
            a2[niveau] = D { paire.a2, paire.a2, paire.a2, paire.a2 };
        }
    };

    /** What one step hands to the next: both sections' states of every
        vector, and the outputs of levels 0 and 1 (level 2's leave as bands). */
    struct Etats
    {
        D z1[VECTEURS][2], z2[VECTEURS][2];
        D sortie0, sortie1[2];
    };

    inline std::uint64_t bits (double v) noexcept
    {
        std::uint64_t b;
        std::memcpy (&b, &v, sizeof (b));
        return b;
    }

    inline bool memesBits (double a, double b) noexcept { return bits (a) == bits (b); }

    /** Zero when both cells hold the same coefficients, bit for bit. */
    inline std::uint64_t ecart (const Cellule& a, const Cellule& b) noexcept
    {
        return (bits (a.b0) ^ bits (b.b0)) | (bits (a.b1) ^ bits (b.b1)) | (bits (a.b2) ^ bits (b.b2))
             | (bits (a.a1) ^ bits (b.a1)) | (bits (a.a2) ^ bits (b.a2));
    }

    /** Whether a design has b2 = b0 in both halves of every pair. */
    inline bool produitCommun (const Moteur::Arbre::Conception& conception) noexcept
    {
        for (const auto& paire : conception.paires)
            if (! (memesBits (paire.passeBas[2], paire.passeBas[0]) && memesBits (paire.passeHaut[2], paire.passeHaut[0])))
                return false;

        return true;
    }

    /** The design both trees hold, if they hold one with b2 = b0: every
        lane's cells hold the coefficients this kernel gives them, taken from
        the mid tree's first low-pass and high-pass cells of each frequency
        (0 and 2, 4 and 6, 8 and 10). Bits are compared, so that a zero's
        sign or a NaN never passes for another value. */
    inline bool conceptionCommune (const Moteur::Arbre& milieu, const Moteur::Arbre& cote, Moteur::Arbre::Conception& conception) noexcept
    {
        const Cellule* references[NIVEAUX][2];

        for (int f = 0; f < NIVEAUX; ++f)
        {
            const Cellule& bas = milieu.cellules[(size_t) (4 * f)];
            const Cellule& haut = milieu.cellules[(size_t) (4 * f + 2)];

            if (! (memesBits (haut.a1, bas.a1) && memesBits (haut.a2, bas.a2)))
                return false;

            auto& paire = conception.paires[f];
            paire.passeBas[0] = bas.b0;
            paire.passeBas[1] = bas.b1;
            paire.passeBas[2] = bas.b2;
            paire.passeHaut[0] = haut.b0;
            paire.passeHaut[1] = haut.b1;
            paire.passeHaut[2] = haut.b2;
            paire.a1 = bas.a1;
            paire.a2 = bas.a2;
            references[f][0] = &bas;
            references[f][1] = &haut;
        }

        // Differences are gathered without a branch per cell; this runs once per segment.
        const Moteur::Arbre* const arbres[2] { &milieu, &cote };
        std::uint64_t ecarts = 0;

        for (int v = 0; v < VECTEURS; ++v)
        {
            for (int l = 0; l < 4; ++l)
            {
                const Cellule& reference = *references[NIVEAU[v]][estPasseBas (CELLULES[v][l]) ? 0 : 1];

                for (int section = 0; section < 2; ++section)
                    ecarts |= ecart (cellule (arbres, v, section, l), reference);
            }
        }

        return ecarts == 0 && produitCommun (conception);
    }

    /** Whether a kernel can take the redesigns inside the segment: in order,
        inside it, each with b2 = b0. */
    inline bool changementsPris (const Moteur::Changement* changements, int nombre, int longueur) noexcept
    {
        int precedent = 0;

        for (int i = 0; i < nombre; ++i)
        {
            if (changements[i].debut < precedent || changements[i].debut >= longueur || ! produitCommun (*changements[i].conception))
                return false;

            precedent = changements[i].debut;
        }

        return true;
    }

    /** One step; a level works only if its sample lies in the segment. The
        inputs of levels 1 and 2 are taken from the previous step's outputs
        before those are replaced. Level 2 writes its sample's bands. */
    ORVANEL_EN_LIGNE void pas (const Coefficients& c, Etats& e, const double* entree, double* bandes, const bool (&actifs)[NIVEAUX])
    {
        // Level 2's inputs: cells 13 and 15 added next to cell 5's output,
        // and cell 7's output twice (see the table above).
        const D somme = e.sortie1[0] + e.sortie1[1];
        const D chemins = __builtin_shufflevector (somme, e.sortie1[0], 0, 1, 6, 7);
        const D dessus = __builtin_shufflevector (e.sortie1[1], e.sortie1[1], 2, 3, 2, 3);

        D x[VECTEURS] { D {}, e.sortie0, e.sortie0, chemins, chemins, dessus };

        if (actifs[0])
        {
            // The sample's mid and side, twice: one load.
            P milieuCote;
            std::memcpy (&milieuCote, entree, sizeof (P));
            x[0] = __builtin_shufflevector (milieuCote, milieuCote, 0, 1, 0, 1);
        }

        // Section by section across the six vectors: six independent chains
        // side by side instead of each pair's two sections one after the other.
        for (int section = 0; section < 2; ++section)
        {
            for (int v = 0; v < VECTEURS; ++v)
            {
                if (! actifs[NIVEAU[v]])
                    continue;

                // The scalar section's operations, in its order.
                const D produit = c.b0[v] * x[v];
                const D sortie = produit + e.z1[v][section];
                e.z1[v][section] = c.b1[v] * x[v] - c.a1[NIVEAU[v]] * sortie + e.z2[v][section];
                e.z2[v][section] = produit - c.a2[NIVEAU[v]] * sortie;
                x[v] = sortie;
            }
        }

        if (actifs[0])
            e.sortie0 = x[0];

        if (actifs[1])
        {
            e.sortie1[0] = x[1];
            e.sortie1[1] = x[2];
        }

        if (actifs[2])
        {
            // Bands 1 and 2 are the halves of an all-pass pair added (cells 17
            // and 19, 21 and 23); bands 3 and 4 leave cells 9 and 11 as they
            // are. Both vectors are already in the bands' layout.
            const D bandes12 = x[3] + x[4];
            std::memcpy (bandes, &bandes12, sizeof (D));
            std::memcpy (bandes + 4, &x[5], sizeof (D));
        }
    }

    /** A segment through both trees holding `conception`, with the
        redesigns inside it (see `changementsPris`). Afterwards the trees
        hold the last design and the states sample-by-sample processing leaves. */
    ORVANEL_EN_LIGNE void separer (Moteur::Arbre& milieu, Moteur::Arbre& cote, const Moteur::Arbre::Conception& conception,
                                   const double (*entrees)[2], int nombre, double (*bandes)[8],
                                   const Moteur::Changement* changements, int nombreDeChangements)
    {
        Moteur::Arbre* const arbres[2] { &milieu, &cote };
        Etats e;
        e.sortie0 = e.sortie1[0] = e.sortie1[1] = D {};

        for (int v = 0; v < VECTEURS; ++v)
        {
            for (int section = 0; section < 2; ++section)
            {
                for (int l = 0; l < 4; ++l)
                {
                    const Cellule& c = cellule (arbres, v, section, l);
                    e.z1[v][section][l] = c.z1;
                    e.z2[v][section][l] = c.z2;
                }
            }
        }

        Coefficients coefficients {};

        for (int d = 0; d < NIVEAUX; ++d)
            coefficients.poser (d, conception.paires[d]);

        // Per level, the next redesign it has not taken: a level takes one
        // at the step that brings it the redesign's first sample.
        int prochains[NIVEAUX] {};
        const std::int64_t n = nombre;

        for (std::int64_t t = 0; t < n + LATENCE;)
        {
            std::int64_t evenement = n + LATENCE;

            for (int d = 0; d < NIVEAUX; ++d)
            {
                auto& i = prochains[d];

                for (; i < nombreDeChangements && changements[i].debut == t - d; ++i)
                    coefficients.poser (d, changements[i].conception->paires[d]);

                if (i < nombreDeChangements)
                    evenement = std::min (evenement, (std::int64_t) changements[i].debut + d);
            }

            if (t >= LATENCE && t < n)
            {
                // Every level full and no redesign to take until `fin`.
                const std::int64_t fin = std::min (n, evenement);

                for (; t < fin; ++t)
                    pas (coefficients, e, entrees[t], bandes[t - LATENCE], { true, true, true });

                continue;
            }

            // Level d works on sample t - d, if the segment has it.
            const bool actifs[NIVEAUX] { t < n, t >= 1 && t - 1 < n, t >= 2 && t - 2 < n };
            pas (coefficients, e, entrees[std::min (t, n - 1)], bandes[std::max (t - LATENCE, std::int64_t {})], actifs);
            ++t;
        }

        for (int v = 0; v < VECTEURS; ++v)
        {
            for (int section = 0; section < 2; ++section)
            {
                for (int l = 0; l < 4; ++l)
                {
                    Cellule& c = cellule (arbres, v, section, l);
                    c.z1 = e.z1[v][section][l];
                    c.z2 = e.z2[v][section][l];
                }
            }
        }

        if (nombreDeChangements > 0)
        {
            milieu.appliquer (*changements[nombreDeChangements - 1].conception);
            cote.appliquer (*changements[nombreDeChangements - 1].conception);
        }
    }
}
