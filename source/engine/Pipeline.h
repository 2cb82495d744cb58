#pragma once

// Both crossover trees with any coefficients, run as a software pipeline:
// the AVX-512 kernel, and the AVX2 kernel's way for trees that do not hold
// one common design (see PipelinePartage.h for the engine's case). Internal
// to the engine.
//
// The 24 sections of a tree form six levels of depth (a section's input is
// the output of the level above it). At step t, level d works on sample t - d,
// so every section of a step depends only on the previous step. Each tree is
// laid out as six 4-lane stages:
//
//   stage 0: cells 0, 2 | 1, 3      (depths 0, 0 | 1, 1)
//   stage 1: cells 12, 14, 4, 6     (depth 2)
//   stage 2: cells 13, 15, 5, 7     (depth 3)
//   stage 3: cells 16, 18, 20, 22   (depth 4)
//   stage 4: cells 8, 10 | 9, 11    (depths 4, 4 | 5, 5)
//   stage 5: cells 17, 19, 21, 23   (depth 5)
//
// With 8-lane vectors (AVX-512) the mid tree fills the low half and the side
// tree the high half of the same registers; with 4-lane vectors (AVX2, SSE2,
// NEON) each tree has its own. Every shuffle acts within a tree.
//
// Each lane performs exactly the scalar section's operations in the same
// order, so the result is bit-identical to `Arbre::separer` as long as nothing
// fuses a multiply and an add (the project builds with -ffp-contract=off).
// A segment of n samples takes n + 5 steps: during the first and last five,
// lanes whose sample is outside the segment keep their states.

#include "EnLigne.h"
#include "Moteur.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace orvanel::noyau::pipeline
{
    inline constexpr int ETAGES = 6;
    inline constexpr int LATENCE = 5;

    // Cell and depth of each lane of a tree's stages.
    inline constexpr std::uint8_t CELLULES[ETAGES][4] {
        { 0, 2, 1, 3 }, { 12, 14, 4, 6 }, { 13, 15, 5, 7 }, { 16, 18, 20, 22 }, { 8, 10, 9, 11 }, { 17, 19, 21, 23 },
    };

    inline constexpr std::int64_t PROFONDEURS[ETAGES][4] {
        { 0, 0, 1, 1 }, { 2, 2, 2, 2 }, { 3, 3, 3, 3 }, { 4, 4, 4, 4 }, { 4, 4, 5, 5 }, { 5, 5, 5, 5 },
    };

    /** Lane index for a 4-lane pattern entry (0-3 first source, 4-7 second),
        repeated in each tree's half of a W-lane vector. */
    template <int W>
    constexpr int voie (int motif, int moitie)
    {
        return motif < 4 ? motif + 4 * moitie : (motif - 4) + W + 4 * moitie;
    }

    // Vector types of W doubles (spelled out: GCC drops vector_size on a
    // dependent size). One group of lanes per tree with 4 lanes, one for both with 8.
    template <int W> struct Vecteurs;

    template <> struct Vecteurs<4>
    {
        using D = double __attribute__ ((vector_size (32)));
        using I = std::int64_t __attribute__ ((vector_size (32)));
        static constexpr int ARBRES_PAR_VECTEUR = 1;
        static constexpr int GROUPES = 2;
    };

    template <> struct Vecteurs<8>
    {
        using D = double __attribute__ ((vector_size (64)));
        using I = std::int64_t __attribute__ ((vector_size (64)));
        static constexpr int ARBRES_PAR_VECTEUR = 2;
        static constexpr int GROUPES = 1;
    };

    template <int a, int b, int c, int d, typename D>
    ORVANEL_EN_LIGNE D melanger (D u, D v)
    {
        constexpr int W = sizeof (D) / sizeof (double);

        if constexpr (W == 4)
            return __builtin_shufflevector (u, v, a, b, c, d);
        else
            return __builtin_shufflevector (u, v,
                                            voie<W> (a, 0), voie<W> (b, 0), voie<W> (c, 0), voie<W> (d, 0),
                                            voie<W> (a, 1), voie<W> (b, 1), voie<W> (c, 1), voie<W> (d, 1));
    }

    template <int W>
    struct Pipeline
    {
        using D = typename Vecteurs<W>::D;
        static constexpr int G = Vecteurs<W>::GROUPES;

        // Read-only during a segment.
        D b0[G][ETAGES], b1[G][ETAGES], b2[G][ETAGES], a1[G][ETAGES], a2[G][ETAGES];
    };

    /** What one step hands to the next. A local whose address never escapes,
        so the compiler keeps it in registers: it is the loop's critical path. */
    template <int W>
    struct Etats
    {
        using D = typename Vecteurs<W>::D;
        static constexpr int G = Vecteurs<W>::GROUPES;

        D z1[G][ETAGES], z2[G][ETAGES], y[G][ETAGES];
    };

    // The lanes of a vector as doubles (vector types may alias their elements).
    template <typename V>
    ORVANEL_EN_LIGNE auto* voies (V& v) { return reinterpret_cast<std::conditional_t<std::is_const_v<V>, const double, double>*> (&v); }

    template <typename V>
    ORVANEL_EN_LIGNE auto* entiers (V& v) { return reinterpret_cast<std::int64_t*> (&v); }

    template <typename D, typename I>
    ORVANEL_EN_LIGNE D choisir (I masque, D oui, D non)
    {
        return (D) (((I) oui & masque) | ((I) non & ~masque));
    }

    /** Which lanes work during the first and last five steps of a segment:
        those whose sample, t - depth, lies inside it. Tables built once, when
        the library is loaded, with scalar code (not every target has a
        64-bit vector compare): `rempli[r]` holds the lanes of depth <= r,
        `vide[v]` those of depth >= v. */
    template <int W>
    struct TableMasques
    {
        using I = typename Vecteurs<W>::I;
        I rempli[LATENCE + 1][ETAGES], vide[LATENCE + 1][ETAGES];

        TableMasques()
        {
            for (int r = 0; r <= LATENCE; ++r)
                for (int k = 0; k < ETAGES; ++k)
                    for (int l = 0; l < W; ++l)
                    {
                        const auto profondeur = PROFONDEURS[k][l % 4];
                        entiers (rempli[r][k])[l] = profondeur <= r ? -1 : 0;
                        entiers (vide[r][k])[l] = profondeur >= r ? -1 : 0;
                    }
        }
    };

    template <int W>
    inline const TableMasques<W> tableMasques {};

    template <int W>
    struct Masques
    {
        const typename Vecteurs<W>::I* rempli;
        const typename Vecteurs<W>::I* vide;

        /** Step t of a segment of n samples. */
        Masques (std::int64_t t, std::int64_t n)
            : rempli (tableMasques<W>.rempli[t < LATENCE ? t : LATENCE]),
              vide (tableMasques<W>.vide[t < n ? 0 : t - n + 1])
        {
        }

        ORVANEL_EN_LIGNE typename Vecteurs<W>::I operator[] (int k) const { return rempli[k] & vide[k]; }
    };

    /** The input of every stage of one group of lanes at this step: the
        previous step's outputs; `entree` holds the new sample in lanes 0-1. */
    template <typename D>
    ORVANEL_EN_LIGNE void entrees (const D* y, D entree, D* x)
    {
        // Band 1's compensation input: the f2 low-pass and high-pass halves added.
        const D somme = y[2] + melanger<1, 0, 3, 2> (y[2], y[2]);

        x[0] = melanger<0, 1, 4, 5> (entree, y[0]);
        x[1] = melanger<2, 2, 3, 3> (y[0], y[0]);
        x[2] = y[1];
        x[3] = melanger<0, 0, 6, 6> (somme, y[2]);
        x[4] = melanger<3, 3, 4, 5> (y[2], y[4]);
        x[5] = y[3];
    }

    /** Keeps the new states, or with masks only in the lanes they let work. */
    template <int W, bool partiel>
    ORVANEL_EN_LIGNE void garder (Etats<W>& e, int g, int k, typename Vecteurs<W>::D z1,
                                  typename Vecteurs<W>::D z2, const Masques<W>* masques)
    {
        if constexpr (partiel)
        {
            const auto actif = (*masques)[k];
            e.z1[g][k] = choisir (actif, z1, e.z1[g][k]);
            e.z2[g][k] = choisir (actif, z2, e.z2[g][k]);
        }
        else
        {
            e.z1[g][k] = z1;
            e.z2[g][k] = z2;
        }
    }

    /** One step of one group of lanes. */
    template <int W, bool partiel>
    ORVANEL_EN_LIGNE void pas (const Pipeline<W>& p, Etats<W>& e, int g,
                               typename Vecteurs<W>::D entree, const Masques<W>* masques)
    {
        using D = typename Vecteurs<W>::D;
        D x[ETAGES];
        entrees (e.y[g], entree, x);

        for (int k = 0; k < ETAGES; ++k)
        {
            // The scalar section's operations, in its order.
            const D sortie = p.b0[g][k] * x[k] + e.z1[g][k];
            const D z1 = p.b1[g][k] * x[k] - p.a1[g][k] * sortie + e.z2[g][k];
            const D z2 = p.b2[g][k] * x[k] - p.a2[g][k] * sortie;
            e.y[g][k] = sortie;
            garder<W, partiel> (e, g, k, z1, z2, masques);
        }
    }

    template <int W, bool partiel>
    ORVANEL_EN_LIGNE void pasComplet (const Pipeline<W>& p, Etats<W>& e, double m, double s, const Masques<W>* masques = nullptr)
    {
        using D = typename Vecteurs<W>::D;

        if constexpr (W == 8)
        {
            pas<W, partiel> (p, e, 0, D { m, m, 0, 0, s, s, 0, 0 }, masques);
        }
        else
        {
            pas<W, partiel> (p, e, 0, D { m, m, 0, 0 }, masques);
            pas<W, partiel> (p, e, 1, D { s, s, 0, 0 }, masques);
        }
    }

    /** The bands of the sample that leaves the pipeline at this step, for
        one group of lanes: bands 1-4 of a tree (with 8 lanes, of both). */
    template <int W>
    ORVANEL_EN_LIGNE typename Vecteurs<W>::D bandes (const Etats<W>& e, int g)
    {
        using D = typename Vecteurs<W>::D;
        const D y5 = e.y[g][5];
        const D paires = y5 + melanger<1, 0, 3, 2> (y5, y5);
        return melanger<0, 2, 6, 7> (paires, e.y[g][4]);
    }

    template <int W>
    ORVANEL_EN_LIGNE void sortir (const Etats<W>& e, double* sorties)
    {
        for (int g = 0; g < Etats<W>::G; ++g)
        {
            const auto b = bandes (e, g);

            // Lane i holds band i % 4 of tree g + i / 4.
            for (int i = 0; i < W; ++i)
                sorties[Moteur::bande (g + i / 4, i % 4)] = voies (b)[i];
        }
    }

    template <int W>
    ORVANEL_EN_LIGNE void charger (Pipeline<W>& p, Etats<W>& e, Moteur::Arbre* const arbres[2])
    {
        constexpr int A = Vecteurs<W>::ARBRES_PAR_VECTEUR;

        for (int arbre = 0; arbre < 2; ++arbre)
        {
            const int g = arbre / A, decalage = 4 * (arbre % A);

            for (int k = 0; k < ETAGES; ++k)
            {
                for (int l = 0; l < 4; ++l)
                {
                    const Cellule& c = arbres[arbre]->cellules[CELLULES[k][l]];
                    const int i = decalage + l;
                    voies (p.b0[g][k])[i] = c.b0;
                    voies (p.b1[g][k])[i] = c.b1;
                    voies (p.b2[g][k])[i] = c.b2;
                    voies (p.a1[g][k])[i] = c.a1;
                    voies (p.a2[g][k])[i] = c.a2;
                    voies (e.z1[g][k])[i] = c.z1;
                    voies (e.z2[g][k])[i] = c.z2;
                    voies (e.y[g][k])[i] = 0.0;
                }
            }
        }
    }

    template <int W>
    ORVANEL_EN_LIGNE void ranger (const Etats<W>& e, Moteur::Arbre* const arbres[2])
    {
        constexpr int A = Vecteurs<W>::ARBRES_PAR_VECTEUR;

        for (int arbre = 0; arbre < 2; ++arbre)
        {
            const int g = arbre / A, decalage = 4 * (arbre % A);

            for (int k = 0; k < ETAGES; ++k)
            {
                for (int l = 0; l < 4; ++l)
                {
                    Cellule& c = arbres[arbre]->cellules[CELLULES[k][l]];
                    c.z1 = voies (e.z1[g][k])[decalage + l];
                    c.z2 = voies (e.z2[g][k])[decalage + l];
                }
            }
        }
    }

    /** Runs a segment through the pipeline: `etape (e, m, s, masques)` takes
        one step, with masks during the first and last five. */
    template <int W, typename Etape>
    ORVANEL_EN_LIGNE void derouler (Etats<W>& e, const double (*entrees)[2], int nombre, double (*bandes)[8], Etape&& etape)
    {
        const std::int64_t n = nombre;
        const std::int64_t debutPlein = LATENCE < n ? LATENCE : n;
        std::int64_t t = 0;

        for (; t < debutPlein; ++t)
        {
            const Masques<W> masques (t, n);
            etape (e, entrees[t][0], entrees[t][1], &masques);
        }

        for (; t < n; ++t)
        {
            etape (e, entrees[t][0], entrees[t][1], nullptr);
            sortir (e, bandes[t - LATENCE]);
        }

        for (; t < n + LATENCE; ++t)
        {
            const Masques<W> masques (t, n);
            etape (e, 0.0, 0.0, &masques);

            if (t >= LATENCE)
                sortir (e, bandes[t - LATENCE]);
        }
    }

    /** A segment with the coefficients the trees hold, whatever they are. */
    template <int W>
    ORVANEL_EN_LIGNE void separer (Moteur::Arbre& milieu, Moteur::Arbre& cote,
                                   const double (*entrees)[2], int nombre, double (*bandes)[8])
    {
        if (nombre <= 0)
            return;

        Moteur::Arbre* const arbres[2] { &milieu, &cote };
        Pipeline<W> p;
        Etats<W> charges;
        charger (p, charges, arbres);

        // A copy the loop owns outright, so it can live in registers.
        Etats<W> e = charges;

        derouler<W> (e, entrees, nombre, bandes, [&p] (Etats<W>& etats, double x, double y, const Masques<W>* masques)
        {
            if (masques != nullptr)
                pasComplet<W, true> (p, etats, x, y, masques);
            else
                pasComplet<W, false> (p, etats, x, y);
        });

        ranger (e, arbres);
    }
}
