// The engine's work after the trees, per sample.
//
// What it smooths and measures are first-order recurrences, x += (v - x) * c:
// three dependent operations per sample that cannot be reordered without
// changing bits. They bound the loop; the rest (the mix, conversions, the
// display ring) must fit in their shadow.
//
// The wide version takes four samples at a time: the eight band energies,
// the four gains and the fade advance sample by sample (the energies as the
// bands come, two vectors of four; the gains as one; once settled, the gains
// and the fade step to the same bits and are held as constants); the mix is
// then computed for the four samples at once on the transposed bands, and
// the three output measurements advance as one vector per sample. Every lane
// performs the scalar formula's operations in its order, so all sets give
// the same bits (the project builds with -ffp-contract=off: nothing fuses a
// multiply and an add).

#include "Melangeur.h"
#include "EnLigne.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined (__x86_64__) && (defined (__GNUC__) || defined (__clang__))
 #include <immintrin.h>
#endif

namespace orvanel
{
#if defined (__x86_64__) && (defined (__GNUC__) || defined (__clang__))
namespace
{
    using D4 = double __attribute__ ((vector_size (32)));
    using F4 = float __attribute__ ((vector_size (16)));
    using I4 = std::int32_t __attribute__ ((vector_size (16)));

    // The helpers of the wide loops carry their target too: a 256-bit vector
    // passed to a function built without AVX would change the calling convention.
    template <typename V, typename T>
    __attribute__ ((target ("avx2"))) ORVANEL_EN_LIGNE V lire (const T* p)
    {
        V v;
        std::memcpy (&v, p, sizeof (V));
        return v;
    }

    template <typename V, typename T>
    __attribute__ ((target ("avx2"))) ORVANEL_EN_LIGNE void ecrire (T* p, V v)
    {
        std::memcpy (p, &v, sizeof (V));
    }

    /** Rows to columns, for four lanes of any type: afterwards `a` holds
        element 0 of each row, and so on. */
    template <typename V>
    __attribute__ ((target ("avx2"))) ORVANEL_EN_LIGNE void transposer (V& a, V& b, V& c, V& d)
    {
        const V t0 = __builtin_shufflevector (a, b, 0, 4, 2, 6);
        const V t1 = __builtin_shufflevector (a, b, 1, 5, 3, 7);
        const V t2 = __builtin_shufflevector (c, d, 0, 4, 2, 6);
        const V t3 = __builtin_shufflevector (c, d, 1, 5, 3, 7);
        a = __builtin_shufflevector (t0, t2, 0, 1, 4, 5);
        b = __builtin_shufflevector (t1, t3, 0, 1, 4, 5);
        c = __builtin_shufflevector (t0, t2, 2, 3, 6, 7);
        d = __builtin_shufflevector (t1, t3, 2, 3, 6, 7);
    }
}
#endif

struct Moteur::Melangeur::Boucles
{
    /** Sample by sample. Each run of BLOC samples takes three passes, so that
        the one without a recurrence vectorises where it can: the smoothers,
        the mix, then the output measurements. */
    static ORVANEL_EN_LIGNE void unParUn (Moteur& m, float* gauche, float* droite, int nombre, const double (*bandes)[8],
                                          const float* cibles, float activite, int& point)
    {
        constexpr int BLOC = 16;
        const double coefEnergie = m.coefEnergie;
        const float coefGain = m.coefGain, pasMelange = m.pasMelange;

        double energieMilieu[4], energieCote[4];
        float gains[4];
        std::copy (std::begin (m.energieMilieu), std::end (m.energieMilieu), energieMilieu);
        std::copy (std::begin (m.energieCote), std::end (m.energieCote), energieCote);
        std::copy (std::begin (m.gains), std::end (m.gains), gains);
        float melange = m.melange;
        double sortieG = m.energieSortie[0], sortieD = m.energieSortie[1], produit = m.produitSortie;
        int k = point;

        for (int debut = 0; debut < nombre; debut += BLOC)
        {
            const int fin = std::min (debut + BLOC, nombre);
            float gainsLisses[BLOC][4];
            float melanges[BLOC];

            for (int i = debut; i < fin; ++i)
            {
                const double* b = bandes[i];

                for (int j = 0; j < 4; ++j)
                {
                    const double milieu = b[bande (0, j)], cote = b[bande (1, j)];
                    energieMilieu[j] += (milieu * milieu - energieMilieu[j]) * coefEnergie;
                    energieCote[j] += (cote * cote - energieCote[j]) * coefEnergie;
                }

                for (int j = 0; j < 4; ++j)
                {
                    gains[j] += (cibles[j] - gains[j]) * coefGain;
                    gainsLisses[i - debut][j] = gains[j];
                }

                melange = activite > melange ? std::min (melange + pasMelange, activite)
                                             : std::max (melange - pasMelange, activite);
                melanges[i - debut] = melange;
            }

            for (int i = debut; i < fin; ++i)
            {
                const double* b = bandes[i];
                const float* g = gainsLisses[i - debut];
                const float fondu = melanges[i - debut];
                const float xG = gauche[i], xD = droite[i];

                const double milieu = b[bande (0, 0)] + b[bande (0, 1)] + b[bande (0, 2)] + b[bande (0, 3)];
                const double cote = g[0] * b[bande (1, 0)] + g[1] * b[bande (1, 1)] + g[2] * b[bande (1, 2)] + g[3] * b[bande (1, 3)];
                const float yG = (float) (xG + fondu * (milieu + cote - xG));
                const float yD = (float) (xD + fondu * (milieu - cote - xD));

                // At the dry end the input passes untouched, bit for bit.
                gauche[i] = fondu > 0.0f ? yG : xG;
                droite[i] = fondu > 0.0f ? yD : xD;
            }

            for (int i = debut; i < fin; ++i)
            {
                const float yG = gauche[i], yD = droite[i];
                sortieG += ((double) yG * yG - sortieG) * coefEnergie;
                sortieD += ((double) yD * yD - sortieD) * coefEnergie;
                produit += ((double) yG * yD - produit) * coefEnergie;

                k = (k + 1) & (TAILLE_POINTS - 1);
                m.pointsGauche[(size_t) k].store (yG, std::memory_order_relaxed);
                m.pointsDroite[(size_t) k].store (yD, std::memory_order_relaxed);
            }
        }

        std::copy (std::begin (energieMilieu), std::end (energieMilieu), m.energieMilieu);
        std::copy (std::begin (energieCote), std::end (energieCote), m.energieCote);
        std::copy (std::begin (gains), std::end (gains), m.gains);
        m.melange = melange;
        m.energieSortie[0] = sortieG;
        m.energieSortie[1] = sortieD;
        m.produitSortie = produit;
        point = k;
    }

    static void portable (Moteur& m, float* g, float* d, int n, const float* c, float a, int& p)
    {
        unParUn (m, g, d, n, m.bandes, c, a, p);
    }

   #if defined (__x86_64__) && (defined (__GNUC__) || defined (__clang__))
    /** Four samples at a time, then the rest one by one. The two long
        recurrences of a sample, its band energies and its output
        measurements, are interleaved two groups apart: a group's outputs
        are measured while the bands of the group after next are, so that
        the two chains overlap instead of following each other.

        The fade never passes its goal, so it keeps the side it starts from
        (`monte`); when it reaches the goal, either form of its step keeps it
        there. With `reglagesPoses`, the gains and the fade have settled
        (see `reglagesPoses`) and are constants. */
    template <bool monte, bool reglagesPoses>
    __attribute__ ((target ("avx2"))) static ORVANEL_EN_LIGNE
    void parQuatre (Moteur& m, float* gauche, float* droite, int nombre, const float* cibles, float activite, int& point)
    {
        const int quatres = nombre & ~3;
        const D4 coefEnergie { m.coefEnergie, m.coefEnergie, m.coefEnergie, m.coefEnergie };
        const F4 coefGain { m.coefGain, m.coefGain, m.coefGain, m.coefGain };
        const F4 cible = lire<F4> (cibles);
        const float pasMelange = m.pasMelange;

        // Bands 1-2 and 3-4, each mid and side, as the bands are laid out.
        const D4 milieux = lire<D4> (m.energieMilieu), cotes = lire<D4> (m.energieCote);
        D4 energiesBas = __builtin_shufflevector (milieux, cotes, 0, 4, 1, 5);
        D4 energiesHaut = __builtin_shufflevector (milieux, cotes, 2, 6, 3, 7);
        D4 sorties { m.energieSortie[0], m.energieSortie[1], m.produitSortie, 0.0 };
        F4 gains = lire<F4> (m.gains);
        float melange = m.melange;

        // A local: the ring's stores could otherwise be taken to change it.
        int k = point;

        // Once the gains and the fade have settled, their steps give back the
        // same values, sample after sample: they are taken as constants.
        D4 gainsParBande[4];
        F4 fonduPose {};

        if constexpr (reglagesPoses)
        {
            for (int b = 0; b < 4; ++b)
            {
                const double g = gains[b];
                gainsParBande[b] = D4 { g, g, g, g };
            }

            fonduPose = F4 { melange, melange, melange, melange };
        }

        // The output measurements of the last two groups, one vector per
        // sample, taken in two groups later: by then they are ready, so the
        // out-of-order core never holds up the next groups waiting for them.
        D4 mesures[2][4] {};
        int enAttente = 0;

        for (int i = 0; i < quatres; i += 4)
        {
            D4 bas[4], haut[4];
            F4 gainsLisses[4], fondu;

            for (int j = 0; j < 4; ++j)
            {
                bas[j] = lire<D4> (m.bandes[i + j]);
                haut[j] = lire<D4> (m.bandes[i + j] + 4);
                energiesBas += (bas[j] * bas[j] - energiesBas) * coefEnergie;
                energiesHaut += (haut[j] * haut[j] - energiesHaut) * coefEnergie;

                if constexpr (! reglagesPoses)
                {
                    gains += (cible - gains) * coefGain;
                    gainsLisses[j] = gains;
                    melange = monte ? std::min (melange + pasMelange, activite) : std::max (melange - pasMelange, activite);
                    fondu[j] = melange;
                }

                if (enAttente == 2)
                    sorties += (mesures[(i / 4) & 1][j] - sorties) * coefEnergie;
            }

            // Each band of the four samples (mid band 1, side band 1, mid
            // band 2, ...), then gain b of the four samples.
            transposer (bas[0], bas[1], bas[2], bas[3]);
            transposer (haut[0], haut[1], haut[2], haut[3]);

            if constexpr (reglagesPoses)
            {
                fondu = fonduPose;
            }
            else
            {
                transposer (gainsLisses[0], gainsLisses[1], gainsLisses[2], gainsLisses[3]);

                for (int b = 0; b < 4; ++b)
                    gainsParBande[b] = _mm256_cvtps_pd (gainsLisses[b]);
            }

            const D4 g0 = gainsParBande[0], g1 = gainsParBande[1], g2 = gainsParBande[2], g3 = gainsParBande[3];

            const D4 milieu = bas[0] + bas[2] + haut[0] + haut[2];
            const D4 cote = g0 * bas[1] + g1 * bas[3] + g2 * haut[1] + g3 * haut[3];

            const F4 xG = lire<F4> (gauche + i), xD = lire<F4> (droite + i);
            const D4 xGd = _mm256_cvtps_pd (xG), xDd = _mm256_cvtps_pd (xD);
            const D4 f = _mm256_cvtps_pd (fondu);
            const F4 yG = _mm256_cvtpd_ps (xGd + f * (milieu + cote - xGd));
            const F4 yD = _mm256_cvtpd_ps (xDd + f * (milieu - cote - xDd));

            // At the dry end the input passes untouched, bit for bit.
            const I4 mouille = fondu > 0.0f;
            const F4 sG = (F4) (((I4) yG & mouille) | ((I4) xG & ~mouille));
            const F4 sD = (F4) (((I4) yD & mouille) | ((I4) xD & ~mouille));
            ecrire (gauche + i, sG);
            ecrire (droite + i, sD);

            const D4 sGd = _mm256_cvtps_pd (sG), sDd = _mm256_cvtps_pd (sD);
            D4* groupe = mesures[(i / 4) & 1];
            groupe[0] = sGd * sGd;
            groupe[1] = sDd * sDd;
            groupe[2] = sGd * sDd;
            groupe[3] = D4 {};
            transposer (groupe[0], groupe[1], groupe[2], groupe[3]);
            enAttente = std::min (enAttente + 1, 2);

            for (int j = 0; j < 4; ++j)
            {
                k = (k + 1) & (TAILLE_POINTS - 1);
                m.pointsGauche[(size_t) k].store (sG[j], std::memory_order_relaxed);
                m.pointsDroite[(size_t) k].store (sD[j], std::memory_order_relaxed);
            }
        }

        for (int groupe = quatres / 4 - enAttente; groupe < quatres / 4; ++groupe)
            for (int j = 0; j < 4; ++j)
                sorties += (mesures[groupe & 1][j] - sorties) * coefEnergie;

        ecrire (m.energieMilieu, __builtin_shufflevector (energiesBas, energiesHaut, 0, 2, 4, 6));
        ecrire (m.energieCote, __builtin_shufflevector (energiesBas, energiesHaut, 1, 3, 5, 7));
        ecrire (m.gains, gains);
        m.melange = melange;
        m.energieSortie[0] = sorties[0];
        m.energieSortie[1] = sorties[1];
        m.produitSortie = sorties[2];
        point = k;

        if (quatres < nombre)
            unParUn (m, gauche + quatres, droite + quatres, nombre - quatres, m.bandes + quatres, cibles, activite, point);
    }

    /** The variant of the loop for the state the segment starts in. */
    __attribute__ ((target ("avx2"))) static ORVANEL_EN_LIGNE
    void parQuatre (Moteur& m, float* gauche, float* droite, int nombre, const float* cibles, float activite, int& point)
    {
        if (reglagesPoses (m, cibles, activite))
            parQuatre<false, true> (m, gauche, droite, nombre, cibles, activite, point);
        else if (activite > m.melange)
            parQuatre<true, false> (m, gauche, droite, nombre, cibles, activite, point);
        else
            parQuatre<false, false> (m, gauche, droite, nombre, cibles, activite, point);
    }

    __attribute__ ((target ("avx2")))
    static void avx2 (Moteur& m, float* g, float* d, int n, const float* c, float a, int& p)
    {
        parQuatre (m, g, d, n, c, a, p);
    }

    __attribute__ ((target ("avx512f,avx512vl,avx512dq")))
    static void avx512 (Moteur& m, float* g, float* d, int n, const float* c, float a, int& p)
    {
        parQuatre (m, g, d, n, c, a, p);
    }

    /** Whether a step of the gains and of the fade gives back the same bits. */
    static bool reglagesPoses (const Moteur& m, const float* cibles, float activite) noexcept
    {
        const auto memesBits = [] (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; };

        for (int j = 0; j < 4; ++j)
            if (! memesBits (m.gains[j] + (cibles[j] - m.gains[j]) * m.coefGain, m.gains[j]))
                return false;

        const float pas = activite > m.melange ? std::min (m.melange + m.pasMelange, activite)
                                               : std::max (m.melange - m.pasMelange, activite);
        return memesBits (pas, m.melange);
    }
   #endif
};

Moteur::Melange Moteur::Melangeur::pour (JeuInstructions jeu) noexcept
{
    switch (jouable (jeu))
    {
       #if defined (__x86_64__) && (defined (__GNUC__) || defined (__clang__))
        case JeuInstructions::avx512: return Boucles::avx512;
        case JeuInstructions::avx2:   return Boucles::avx2;
       #endif
        default:                      return Boucles::portable;
    }
}

} // namespace orvanel
