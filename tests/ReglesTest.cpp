/*
 * Checks the automatic stereo proposal in layers: the amount and target formulas, the verdict on a
 * single band, then whole proposals made from synthetic captures. The expected figures are worked
 * out here from the documented gains and widths, so a change of rule shows up as a failed row or
 * text. Whole proposals are compared by identifier, by position and by the exact French sentence
 * shown to the user. One test also replays its capture through the engine, to judge the refined
 * amounts by the width they really produce.
 */
#include "auto/AutoStereo.h"
#include "auto/Regles.h"
#include "engine/Moteur.h"
#include "support/Signaux.h"
#include "support/Texte.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
    using namespace orvanel::autostereo;
    using quilmet::autoreglage::Resultat;

    using essais::utf8;

    // A missing identifier is recorded as a failure and yields -1, which no expected amount
    // equals; the function returns a value, so a fatal assertion cannot be used here.
    float valeur (const Resultat& r, const char* id)
    {
        for (const auto& [nom, v] : r.valeurs)
            if (nom == id)
                return v;

        ADD_FAILURE() << "pas de " << id;
        return -1;
    }

    // Keeps the proposal's own order, which makes the result comparable position by position with
    // SANS_STEREO.
    std::vector<float> valeurs (const Resultat& r)
    {
        std::vector<float> v;
        for (const auto& paire : r.valeurs)
            v.push_back (paire.second);
        return v;
    }

    /** The capture through an engine at the given settings, measured as the checks do. */
    Mesure simuler (const juce::AudioBuffer<float>& capture, const orvanel::Reglages& r)
    {
        // The engine writes its output over its input, so it works on a copy and the capture can
        // serve for another run.
        auto copie = capture;
        auto moteur = std::make_unique<orvanel::Moteur>();
        moteur->preparer (48000);

        // The last block is cut to the frames that remain, so no read or write goes past the
        // buffer.
        for (int i = 0; i < copie.getNumSamples(); i += 1024)
            moteur->traiter (copie.getWritePointer (0, i), copie.getWritePointer (1, i),
                             std::min (1024, copie.getNumSamples() - i), r);

        // 4800 frames are 100 ms at 48 kHz; measurements of an unprocessed capture pass 0 here
        // instead.
        return mesurer (copie, 48000, 4800);
    }

    // The order matters: proposals are checked against this list index by index.
    const char* const IDS[] { "coupe1", "coupe2", "coupe3", "elargir1", "mono1", "elargir2",
                              "mono2", "elargir3", "mono3", "elargir4", "mono4" };

    // Same order as IDS: the three limits, then elargir1 at 0, mono1 at 100 and every other amount
    // at 0.
    const std::vector<float> SANS_STEREO { 120, 800, 5000, 0, 100, 0, 0, 0, 0, 0, 0 };

    /** The width of a typical professional mix, side below mid, that Auto
        aims the upper bands 1..3 at, as users are told (index 0 unused). */
    constexpr double CIBLE_DB[4] { 0.0, -7.0, -8.4, -9.5 };
}

TEST (Regles, MontantEtPremieresEstimations)
{
    struct CasMontant { double x; float plafond, attendu; };
    // A fraction becomes a whole percentage, held between 0 and the cap: 0.004 gives 0.4 and
    // rounds to 0, 0.005 gives 0.5 and rounds up to 1, and 0.8 under a cap of 50 gives 50.
    for (const auto c : { CasMontant { -0.2, 100, 0 }, CasMontant { 0.004, 100, 0 }, CasMontant { 0.005, 100, 1 },
                          CasMontant { 0.7783, 100, 78 }, CasMontant { 3.0, 100, 100 }, CasMontant { 0.8, 50, 50 } })
        EXPECT_EQ (montant (c.x, c.plafond), c.attendu) << c.x;

    for (int k = 1; k <= 3; ++k)
        EXPECT_EQ (cibleDb (k), CIBLE_DB[k]) << k;

    // Windows from 1 dB below the target to 3 dB above: -8..-4, -9.4..-5.4,
    // -10.5..-6.5 dB. Amounts from the documented gains: élargir p raises the
    // side by 20 log10 (1 + p/100), mono p lowers it by 20 log10 (1 - p/100).
    struct Cas { const char* nom; int bande; double r, part; Verdict verdict; float elargir, mono; };
    // Window edges count as inside; 1e-9 dB beyond them is enough to act. The correction then aims
    // at the target, not at the nearest edge: just under -8 dB in band 1, the side is raised 1 dB
    // towards -7, hence 12 %. A band below 1e-5 of the energy is empty whatever its ratio, and a
    // nearly mono one is not widened, although -20.5 dB is far under its window.
    const Cas cas[] {
        { "R -12 dB en bande 1", 1, -12, 0.3, Verdict::elargi, 78, 0 },        // 10^(5/20) - 1 = 0.778
        { "R -12 dB en bande 2", 2, -12, 0.3, Verdict::elargi, 51, 0 },        // 10^(3.6/20) - 1 = 0.514
        { "R -12 dB en bande 3", 3, -12, 0.3, Verdict::elargi, 33, 0 },        // 10^(2.5/20) - 1 = 0.334
        { "R -3 dB en bande 3, plafond", 3, -3, 0.3, Verdict::resserre, 0, 50 }, // 1 - 10^(-6.5/20) = 0.53
        { "R -3 dB en bande 1", 1, -3, 0.3, Verdict::resserre, 0, 37 },        // 1 - 10^(-4/20) = 0.369
        { "juste sous la fenêtre", 1, -8 - 1e-9, 0.3, Verdict::elargi, 12, 0 }, // 10^(1/20) - 1 = 0.122
        { "juste au-dessus", 2, -5.4 + 1e-9, 0.3, Verdict::resserre, 0, 29 },  // 1 - 10^(-3/20) = 0.292
        { "bord bas, bande 1", 1, -8, 0.3, Verdict::juste, 0, 0 },
        { "bord haut, bande 1", 1, -4, 0.3, Verdict::juste, 0, 0 },
        { "bord bas", 2, -9.4, 0.3, Verdict::juste, 0, 0 },
        { "bord haut", 3, -6.5, 0.3, Verdict::juste, 0, 0 },
        { "bord bas, bande 3", 3, -10.5, 0.3, Verdict::juste, 0, 0 },
        { "quasi mono", 1, -20.5, 0.3, Verdict::quasiMono, 0, 0 },
        { "vide", 2, -30, 0.99e-5, Verdict::vide, 0, 0 },
        { "vide même très large", 3, 10, 0.5e-5, Verdict::vide, 0, 0 },
        { "pas vide au seuil", 3, 10, 1e-5, Verdict::resserre, 0, 50 },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        // Fresh settings for each row, because juger writes its amounts into them and a leftover
        // would leak into the next row.
        orvanel::Reglages travail;
        EXPECT_EQ (juger (c.bande, c.r, c.part, travail), c.verdict);
        // Arrays count bands from 0 while identifiers count from 1: elargir[1] is the setting
        // called "elargir2".
        EXPECT_EQ (travail.elargir[c.bande], c.elargir);
        EXPECT_EQ (travail.mono[c.bande], c.mono);
    }
}

TEST (Regles, PisteMonoOuCanauxIdentiques)
{
    // With no side in any band the two channels are equal, so channel 0 alone carries the same
    // signal and both buffers must get the same answer.
    auto stereo = essais::bruitParBande (48000, 3, { 1, 1, 1, 1 }, { 0, 0, 0, 0 });
    juce::AudioBuffer<float> mono (1, stereo.getNumSamples());
    mono.copyFrom (0, 0, stereo, 0, 0, stereo.getNumSamples());

    for (const auto& b : { mono, stereo })
    {
        const auto r = proposerReglages (b, 48000);
        EXPECT_TRUE (r.erreur.isEmpty());
        EXPECT_EQ (r.texte, utf8 ("Grave en mono sous 120 Hz ; piste mono : rien à élargir"));
        // Fatal, because the loop below indexes eleven entries.
        ASSERT_EQ (r.valeurs.size(), 11u);

        for (size_t i = 0; i < 11; ++i)
            EXPECT_EQ (r.valeurs[i].first, IDS[i]);

        EXPECT_EQ (valeurs (r), SANS_STEREO);
    }
}

TEST (Regles, CaptureVide)
{
    // Two ways of being empty: channels without frames, and no channels at all. Either gives an
    // error with neither text nor values.
    for (const auto& b : { juce::AudioBuffer<float> (2, 0), juce::AudioBuffer<float> (0, 0) })
    {
        const auto r = proposerReglages (b, 48000);
        EXPECT_EQ (r.erreur, "je n'ai rien entendu");
        EXPECT_TRUE (r.texte.isEmpty());
        EXPECT_TRUE (r.valeurs.empty());
    }
}

TEST (Regles, ToutDansLaFenetre)
{
    // Each upper band 1 dB above its target: inside every window.
    const auto b = essais::bruitParBande (48000, 4, { 1, 1, 1, 1 },
                                          { 0.5, essais::coteDb (CIBLE_DB[1] + 1), essais::coteDb (CIBLE_DB[2] + 1),
                                            essais::coteDb (CIBLE_DB[3] + 1) });
    // The upper bands sit near -6, -7.4 and -8.5 dB, within -8..-4, -9.4..-5.4 and -10.5..-6.5.
    const auto r = proposerReglages (b, 48000);
    EXPECT_EQ (r.texte, utf8 ("Grave en mono sous 120 Hz ; le reste a déjà la largeur des mix pros"));
    EXPECT_EQ (valeurs (r), SANS_STEREO);
}

TEST (Regles, DeuxChangementsEtVerification)
{
    // Band 1 too narrow, band 2 in its window, band 3 too wide, none at its cap.
    const auto b = essais::bruitParBande (48000, 4, { 1, 1, 1, 1 },
                                          { 0.5, essais::coteDb (-11), essais::coteDb (CIBLE_DB[2] + 1), essais::coteDb (-4) });
    const auto r = proposerReglages (b, 48000);
    // Band 1 is about 4 dB under its target and band 3 about 5.5 dB over, so first estimates fall
    // near 58 % and 47 %, the latter still under the cap of 50.
    ASSERT_TRUE (r.erreur.isEmpty());

    const float elargir2 = valeur (r, "elargir2"), mono4 = valeur (r, "mono4");
    EXPECT_GT (elargir2, 0.0f);
    EXPECT_GT (mono4, 0.0f);

    // A band keeps its direction.
    EXPECT_EQ (valeur (r, "mono2"), 0.0f);
    EXPECT_EQ (valeur (r, "elargir4"), 0.0f);
    EXPECT_EQ (valeur (r, "elargir3"), 0.0f);
    EXPECT_EQ (valeur (r, "mono3"), 0.0f);

    // Band 2, left alone, gets no mention in the sentence.
    EXPECT_EQ (r.texte, utf8 ("Grave en mono sous 120 Hz, bas-médium élargi de ") + juce::String ((int) elargir2)
                            + utf8 (" %, aigus resserrés de ") + juce::String ((int) mono4) + " %");

    // The checks bring the measured ratio closer to the target than the first
    // estimate does, or leave a band already within 0.5 dB of it.
    const auto premiere = mesurer (b, 48000, 0);
    orvanel::Reglages estimation;
    // Rebuilds by hand the proposal as it stands before any check, including the lowest band put
    // in mono.
    estimation.mono[0] = 100;
    juger (1, premiere.rapportDb[1], premiere.part[1], estimation);
    juger (3, premiere.rapportDb[3], premiere.part[3], estimation);

    // Starting from the estimate leaves the two refined amounts as the only difference between the
    // runs compared.
    orvanel::Reglages finale = estimation;
    finale.elargir[1] = elargir2;
    finale.mono[3] = mono4;

    // If the checks had not moved this amount, the comparison below would prove nothing for band
    // 1.
    EXPECT_NE (finale.elargir[1], estimation.elargir[1]);
    const auto avant = simuler (b, estimation), apres = simuler (b, finale);

    for (const int k : { 1, 3 })
    {
        SCOPED_TRACE (k);
        const double ecartAvant = std::abs (avant.rapportDb[k] - CIBLE_DB[k]);
        // An estimate 1.2 dB off allows up to 1.25 dB afterwards; one only 0.2 dB off allows 0.55.
        EXPECT_LT (std::abs (apres.rapportDb[k] - CIBLE_DB[k]), std::max (ecartAvant, 0.5) + 0.05);
    }
}

TEST (Regles, BandesVidesJamaisMentionnees)
{
    // A 100 Hz tone leaves almost nothing above 800 Hz, whatever its width.
    juce::AudioBuffer<float> b (2, 48000 * 3);

    for (int i = 0; i < b.getNumSamples(); ++i)
    {
        const float x = (float) std::sin (2 * M_PI * 100 * i / 48000.0);
        b.setSample (0, i, x);
        // Opposite signs make the side 1.2/0.8 of the mid, about 3.5 dB above it and over every
        // window, so zero amounts in the upper bands must come from their emptiness.
        b.setSample (1, i, -0.2f * x);
    }

    const auto m = mesurer (b, 48000, 0);
    // Preconditions: both bands must really be under the empty threshold for the rest to mean
    // anything.
    ASSERT_LT (m.part[2], 1e-5);
    ASSERT_LT (m.part[3], 1e-5);

    const auto r = proposerReglages (b, 48000);

    for (const char* id : { "elargir3", "mono3", "elargir4", "mono4" })
        EXPECT_EQ (valeur (r, id), 0.0f) << id;

    EXPECT_FALSE (r.texte.contains (utf8 ("haut-médium")));
    EXPECT_FALSE (r.texte.contains ("aigus"));
}

TEST (Regles, UneSalveDeNaNNeChangePasLeVerdict)
{
    // A stereo track with a burst of bad samples (a fault upstream): the
    // frames that hold them are left out, and the proposal is the one the
    // clean track gets.
    const auto propre = essais::bruitParBande (48000, 4, { 1, 1, 1, 1 },
                                               { 0.5, essais::coteDb (-16), essais::coteDb (CIBLE_DB[2]), essais::coteDb (-2) });
    const auto attendu = proposerReglages (propre, 48000);
    // Makes sure the reference is a true stereo proposal; otherwise two mono answers could match
    // and hide a lost measurement.
    ASSERT_FALSE (attendu.texte.contains ("piste mono"));

    for (const float mauvais : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        SCOPED_TRACE (mauvais);
        auto salie = propre;

        // 64 frames starting two seconds in, each spoilt in one channel only, alternately left and
        // right: the intact sample of such a frame has to be dropped with the bad one.
        for (int i = 96000; i < 96064; ++i)
            salie.setSample (i % 2, i, mauvais);

        const auto r = proposerReglages (salie, 48000);
        EXPECT_EQ (r.texte, attendu.texte);
        EXPECT_EQ (valeurs (r), valeurs (attendu));
        EXPECT_TRUE (r.erreur.isEmpty());

        const auto m = mesurer (salie, 48000, 0);
        // The comparison is also false for NaN, so this catches a ratio contaminated by the burst
        // as well as one that collapsed.
        for (int k = 0; k < 4; ++k)
            EXPECT_GT (m.rapportDb[k], -100.0) << k;
    }
}
