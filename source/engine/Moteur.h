#pragma once

#include "Cellule.h"
#include "Ecoute.h"
#include "JeuInstructions.h"
#include "Reglages.h"

#include <array>
#include <atomic>

namespace orvanel
{
/** The plug-in's signal processing: mid/side width per band, zero latency.

    Each stereo block is turned into mid and side, both are split into the same
    four bands by two phase-compensated crossover trees, the side of each band
    is scaled by that band's gain, and left and right are rebuilt. The mid bands
    are summed back without gain. When every gain is 1 the engine fades over to
    the untouched input, so a neutral setting is bit-transparent.

    Along the way it publishes display values for the editor (see the fields
    marked "display"); everything else belongs to the audio thread.

    What the user listens to (solo, sides or mid alone, mono; see Ecoute.h)
    is applied after the mix, by a pass over the segment's bands that runs
    only while a listening mode is on or fading: the normal path, and every
    display value, stay what they are without it.
*/
class Moteur
{
public:
    //==============================================================================
    /** Four-band crossover tree of fourth-order Linkwitz-Riley splits whose
        lower bands pass through all-passes copying the phase of the splits
        above them, so that the four bands add up to an all-pass of the input.

        Cells, in pairs (two identical sections in series):
          0-1 LP f1, 2-3 HP f1            first split
          4-5 LP f2, 6-7 HP f2            upper branch, towards band 2 / bands 3-4
          8-9 LP f3, 10-11 HP f3          band 3 / band 4
          12-15 LP+HP f2, 16-19 LP+HP f3  band 1 all-pass compensation
          20-23 LP+HP f3                  band 2 all-pass compensation
    */
    class Arbre
    {
    public:
        static constexpr int NOMBRE_CELLULES = 24;

        /** What every cell's coefficients come from: the low-pass and
            high-pass pair at f1, at f2 and at f3. */
        struct Conception
        {
            Cellule::Paire paires[3];
        };

        /** The design for f1 < f2 < f3 (Hz). */
        static Conception concevoir (const double* frequences, double sampleRate) noexcept;

        /** Gives every cell its coefficients from a design; the states are kept. */
        void appliquer (const Conception&) noexcept;

        /** Redesigns every cell for f1 < f2 < f3 (Hz); the states are kept. */
        void regler (const double* frequences, double sampleRate) noexcept { appliquer (concevoir (frequences, sampleRate)); }

        /** Feeds one sample and writes the four bands, lowest first. */
        void separer (double x, double* sorties) noexcept;

        void effacer() noexcept;

        std::array<Cellule, NOMBRE_CELLULES> cellules {};
    };

    /** A redesign of both trees inside a segment: from its sample `debut` on,
        every cell takes its coefficients from `conception`. */
    struct Changement
    {
        int debut;
        const Arbre::Conception* conception;
    };

    /** A segment through both trees, built for one instruction set (see
        NoyauArbres.h): each sample's mid and side in, its eight bands out,
        laid out as `bande` says. */
    using Separation = void (*) (Arbre& milieu, Arbre& cote, const double (*entrees)[2], int nombre, double (*bandes)[8],
                                 const Changement* changements, int nombreDeChangements);

    /** Where band `b` (0-3, lowest first) of the mid (`arbre` 0) or side (1)
        tree sits among a sample's eight: band by band, mid then side, so
        that a kernel stores what its vectors hold as they are. */
    static constexpr int bande (int arbre, int b) noexcept { return 2 * b + arbre; }

    //==============================================================================
    static constexpr int TAILLE_POINTS = 2048;
    static constexpr int TAILLE_TRONCON = 32;

    /** Longest run of samples the trees process in one go (whole chunks):
        a host's usual block in one, which halves what each segment costs
        on its own (states in and out, filling the pipeline) against 256,
        while the bands of a segment (32 KiB) still come back from the
        cache as the mixing reads them in order. */
    static constexpr int TAILLE_SEGMENT = 512;

    Moteur() noexcept { utiliser (JeuInstructions::avx512); }

    /** Runs this engine with the code built for `jeu` (by default the widest
        set this CPU runs); a set the CPU lacks gives the widest below it.
        Every set gives the same bits, which is what tests check; benchmarks
        measure the sets side by side. Not while a block is being processed. */
    void utiliser (JeuInstructions jeu) noexcept;

    JeuInstructions jeuUtilise() const noexcept { return jeu; }

    /** Sizes the time constants for the rate and resets filters, smoothers and
        display values. Not while a block is being processed. */
    void preparer (double sampleRate) noexcept;

    /** Processes `nombre` samples of both channels in place, heard as
        `ecoute` asks (reached by a linear crossfade of DUREE_FONDU_ECOUTE;
        the display values always measure the normal output).
        Audio thread: no allocation, lock, I/O or wait. A null channel or an
        empty block leaves everything untouched. */
    void traiter (float* gauche, float* droite, int nombre, const Reglages&, const Ecoute& ecoute = {}) noexcept;

    /** How long a change of listening takes, from any state to any other (s). */
    static constexpr double DUREE_FONDU_ECOUTE = 0.005;

    /** Side gain of a band for the widen and mono amounts, in percent. */
    static float gainCote (float elargir, float mono) noexcept;

    /** The settings as the engine uses them: an amount that is not finite
        counts as 0, a crossover limit that is not finite as its default. */
    static Reglages assainir (const Reglages&) noexcept;

    /** The crossover frequencies the engine uses for three limits in any
        order: sorted, clamped to 30..16000 Hz, neighbours 1.5 apart. */
    static std::array<float, 3> frequencesCibles (const float* coupes) noexcept;

    //==============================================================================
    // Display values. Written by the audio thread at the end of each processed
    // block; read by the editor's timer. Single values are plain atomic stores.
    std::atomic<float> correlation { 1.0f };
    std::array<std::atomic<float>, 4> largeurs { 0.0f, 0.0f, 0.0f, 0.0f };
    std::array<std::atomic<float>, 4> niveaux { -100.0f, -100.0f, -100.0f, -100.0f };

    /** Each band's output correlation (-1..1), over the same time as `correlation`:
        the band's mid with its side after the band's gain, whatever is being
        listened to; 1 for silence. */
    std::array<std::atomic<float>, 4> correlationsBandes { 1.0f, 1.0f, 1.0f, 1.0f };

    /** Whether `correlationsBandes` are measured (read at every block): for
        the editor to set while it shows them. Measuring them is a pass over
        the bands that costs about a fifth of the engine's time, so by default
        the normal path skips it; off, they keep their last values, and back
        on they start afresh. */
    std::atomic<bool> mesurerBandes { false };

    // Rings of recent output samples, written one pair per sample with relaxed
    // stores: a pair read while the next block overwrites it is an old or a
    // new value, which the display accepts. `dernierPoint` is stored with
    // release after the block's pairs, so a reader that loads it with acquire
    // sees every pair up to it.
    std::array<std::atomic<float>, TAILLE_POINTS> pointsGauche {};
    std::array<std::atomic<float>, TAILLE_POINTS> pointsDroite {};
    std::atomic<int> dernierPoint { 0 };

private:
    double echantillonnage = 48000.0;
    Arbre arbreMilieu, arbreCote;
    double frequencesActives[3] {};
    double frequencesLissees[3] {};

    // The redesigns of the segment being gathered, at most one per chunk.
    Arbre::Conception conceptions[TAILLE_SEGMENT / TAILLE_TRONCON];
    Changement changements[TAILLE_SEGMENT / TAILLE_TRONCON] {};

    // The glide's last step per limit, and the last targets' logarithms:
    // once a glide settles, the same inputs come back every chunk and the
    // same results are taken instead of computing them again. Frequencies
    // are at least 30 Hz, so -1 matches nothing.
    struct PasDeGlissement
    {
        double depuis = -1.0, logCible = -1.0, vers = 0.0;

        bool vaut (double frequence, double logCibleVoulu) const noexcept { return frequence == depuis && logCibleVoulu == logCible; }
    };
    PasDeGlissement derniersPas[3] {};
    float dernieresCibles[3] { -1.0f, -1.0f, -1.0f };
    double logDernieresCibles[3] {};
    float gains[4] { 1.0f, 1.0f, 1.0f, 1.0f };
    float coefGain = 0.0f;
    float coefFrequence = 0.0f;
    float melange = 0.0f;
    float pasMelange = 0.0f;
    double energieSortie[2] {};
    double produitSortie = 0.0;
    double coefEnergie = 0.0;
    double energieMilieu[4] {};
    double energieCote[4] {};

    // Per band: the smoothed squares of the mid and of the side after its
    // gain, and of the mid times that side: the band's output correlation,
    // exactly. Kept apart from the mixer's own energies so that all three
    // start from zero together when measuring starts again, and their
    // ratios hold from the first block.
    double energieMilieuBande[4] {};
    double energieCoteSortie[4] {};
    double produitBande[4] {};
    bool mesureEnCours = false;

    /** What is heard, as weights on the normal output's mid and side and on
        each band's mid and side after its gain. The normal output is
        { 1, 1, none }; a mode is weights of 0 and 1. */
    struct Poids
    {
        double milieu = 1.0, cote = 1.0;
        double milieux[4] {}, cotes[4] {};

        static Poids pour (const Ecoute&) noexcept;

        /** The weights `t` (0..1) of the way from `depart` to `arrivee`. */
        static Poids entre (const Poids& depart, const Poids& arrivee, double t) noexcept;

        bool operator== (const Poids&) const noexcept;
    };

    // The crossfade of what is heard: from `poidsDepart` to `poidsVoulus`,
    // at `avanceEcoute` (0..1) of the way. At 1 towards the normal weights,
    // the listening pass does not run.
    Poids poidsDepart, poidsVoulus;
    // In double: at any rate the engine accepts, a step stays far above the
    // rounding of the sum, so a fade always reaches its end.
    double avanceEcoute = 1.0;
    double pasEcoute = 0.0;

    // Scratch for one segment: mid and side in, eight bands out per sample.
    alignas (64) double entrees[TAILLE_SEGMENT][2] {};
    alignas (64) double bandes[TAILLE_SEGMENT][8] {};

    // Each band's side after its gain, for the pass over the bands.
    alignas (64) double cotesApresGain[TAILLE_SEGMENT][4] {};

    // The per-sample mixing and measuring, built for several instruction sets.
    struct Melangeur;
    using Melange = void (*) (Moteur&, float* gauche, float* droite, int nombre, const float* cibles, float activite, int& point);

    JeuInstructions jeu = JeuInstructions::portable;
    Separation separer = nullptr;
    Melange melanger = nullptr;

    void demanderEcoute (const Ecoute&) noexcept;
    bool ecouteNormale() const noexcept;
    void ecouterEtMesurer (float* gauche, float* droite, int nombre, const float* cibles, const float* gainsAvant) noexcept;

    template <bool ecouter, bool mesurer>
    void passeBandes (float* gauche, float* droite, int nombre, const float* cibles, const float* gainsAvant) noexcept;
    void mesurerBandesSegment (int nombre) noexcept;

    bool glisserFrequences (const double* logCibles) noexcept;
    bool frequencesPosees (const double* logCibles) const noexcept;
    void publier (int point) noexcept;
    void effacerMesuresBandes() noexcept;
    void reinitialiserSiNonFini() noexcept;
    void remettreAZero() noexcept;
};

} // namespace orvanel
