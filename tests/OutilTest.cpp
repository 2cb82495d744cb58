// The `orvanel` command-line tool, run as a user runs it.

#include "engine/Moteur.h"
#include "processor/OrvanelProcessor.h"
#include "processor/Programmes.h"
#include "support/CorrelationsDirectes.h"
#include "support/DossierOutil.h"
#include "support/PreReglagesDocumentes.h"
#include "support/Processus.h"
#include "support/Signaux.h"
#include "support/Texte.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <csignal>
#include <cstring>
#include <sys/resource.h>

namespace
{
    using essais::utf8;

    class Outil : public essais::DossierOutil {};

    // The same seed gives the same noise, so a test can build its signal again instead of keeping
    // it. Different seeds give files that cannot be confused with one another.
    juce::AudioBuffer<float> stereo (double secondes, int graine = 1)
    {
        return essais::bruitParBande (48000, secondes, { 0.8, 0.6, 0.4, 0.3 }, { 0.3, 0.2, 0.2, 0.1 }, graine);
    }

    /** `entree` (two channels at 48 kHz) through a fresh engine at `reglages`,
        in the tool's 512-frame blocks. */
    juce::AudioBuffer<float> parLeMoteur (const juce::AudioBuffer<float>& entree, const orvanel::Reglages& reglages)
    {
        // Works on a copy in place, so the caller's buffer remains available as the unprocessed
        // input. The engine is new on each call and carries no state from an earlier signal, and
        // it must be prepared before its first block.
        auto sortie = entree;
        auto moteur = std::make_unique<orvanel::Moteur>();
        moteur->preparer (48000);
        juce::ScopedNoDenormals sansDenormaux;

        // The last block is shorter when the length is not a multiple of 512. For 48000 frames
        // that makes 93 full blocks and one of 384.
        for (int i = 0; i < sortie.getNumSamples(); i += 512)
            moteur->traiter (sortie.getWritePointer (0, i), sortie.getWritePointer (1, i),
                             std::min (512, sortie.getNumSamples() - i), reglages);

        return sortie;
    }
}

TEST_F (Outil, RenduNeutreRendLEntreeAuBit)
{
    const auto entree = stereo (3);
    ecrire ("entree.wav", entree);

    // No settings at all: the defaults must leave each sample untouched, not merely close.
    const auto r = orvanel ({ "render", "entree.wav", "sortie.wav", "--quiet" });
    ASSERT_EQ (r.code, 0) << r.erreurs;

    int bits = 0;
    const auto sortie = lire ("sortie.wav", &bits);
    // The input was written as 32-bit and no `--bits` is given, so the output keeps that depth.
    EXPECT_EQ (bits, 32);
    EXPECT_TRUE (memesEchantillons (sortie, entree, 0));
    EXPECT_TRUE (memesEchantillons (sortie, entree, 1));
    // Nothing but the input and the output may remain, which would reveal a temporary file left by
    // the render.
    seulement ({ "entree.wav", "sortie.wav" });
}

// Holds the tool to the plug-in's own result, bit for bit: the same values go in as options on one
// side and as host parameters on the other.
TEST_F (Outil, RenduEgalAProcessBlock)
{
    const auto entree = stereo (2, 7);
    ecrire ("entree.wav", entree);

    const auto r = orvanel ({ "render", "entree.wav", "sortie.wav", "--coupe1", "2000", "--coupe2", "300.4",
                              "--elargir2", "70", "--mono3", "45.6", "--elargir4", "250", "--bits", "32f" });
    ASSERT_EQ (r.code, 0) << r.erreurs;

    OrvanelProcessor p;
    p.prepareToPlay (48000, 512);
    for (const auto& [id, v] : std::initializer_list<std::pair<const char*, float>> {
             { "coupe1", 2000 }, { "coupe2", 300.4f }, { "elargir2", 70 }, { "mono3", 45.6f }, { "elargir4", 250 } })
    {
        // 300.4 and 45.6 pass through the parameter's range and come back as whatever it keeps.
        // The tool must treat typed values the same way, or the samples would differ.
        auto* param = p.parametres.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (v));
    }

    auto attendu = entree;
    juce::MidiBuffer midi;
    for (int i = 0; i < attendu.getNumSamples(); i += 512)
    {
        // Refers to the samples of `attendu` at offset i without copying them, so `processBlock`
        // writes its result straight into the expected signal.
        juce::AudioBuffer<float> bloc (attendu.getArrayOfWritePointers(), 2, i, std::min (512, attendu.getNumSamples() - i));
        p.processBlock (bloc, midi);
    }

    const auto sortie = lire ("sortie.wav");
    EXPECT_TRUE (memesEchantillons (sortie, attendu, 0));
    EXPECT_TRUE (memesEchantillons (sortie, attendu, 1));
    // Guards against both sides leaving the signal alone, which would also make them equal.
    EXPECT_FALSE (memesEchantillons (sortie, entree, 0));
}

TEST_F (Outil, MonoPartoutDonneGaucheEgaleDroite)
{
    ecrire ("entree.wav", stereo (3), 24);
    const auto r = orvanel ({ "render", "entree.wav", "sortie.wav", "--mono1", "100", "--mono2", "100",
                              "--mono3", "100", "--mono4", "100", "--bits", "32f" });
    ASSERT_EQ (r.code, 0) << r.erreurs;

    const auto sortie = lire ("sortie.wav");
    // Compared from one second in, so the start of the render is not covered. From there on the
    // two channels must be exactly equal, not just near.
    for (int i = 48000; i < sortie.getNumSamples(); ++i)
        ASSERT_EQ (sortie.getSample (0, i), sortie.getSample (1, i)) << i;
}

TEST_F (Outil, FichierMonoEtTroisCanaux)
{
    auto mono = stereo (1);
    // Drops the second channel and keeps the first one's samples.
    mono.setSize (1, mono.getNumSamples(), true);
    ecrire ("mono.wav", mono);

    auto r = orvanel ({ "render", "mono.wav", "sortie.wav", "--elargir1", "100" });
    ASSERT_EQ (r.code, 0) << r.erreurs;
    EXPECT_TRUE (r.erreurs.contains ("Piste mono"));
    // Widening has no effect on a single channel: the samples come back unchanged and the user is
    // told why.
    EXPECT_TRUE (memesEchantillons (lire ("sortie.wav"), mono, 0));

    auto trois = stereo (1);
    trois.setSize (3, trois.getNumSamples(), true);
    // A channel added by `setSize` has no defined content, so it is filled here. Half of the left
    // channel makes it recognisable: if the tool copied or processed the wrong channel, it would
    // not match.
    trois.copyFrom (2, 0, trois, 0, 0, trois.getNumSamples());
    trois.applyGain (2, 0, trois.getNumSamples(), 0.5f);
    ecrire ("trois.wav", trois);

    r = orvanel ({ "render", "trois.wav", "sortie3.wav", "--elargir1", "100" });
    ASSERT_EQ (r.code, 0) << r.erreurs;
    EXPECT_TRUE (r.erreurs.contains (utf8 ("3 canaux : seuls les deux premiers sont traités")));
    const auto sortie = lire ("sortie3.wav");
    ASSERT_EQ (sortie.getNumChannels(), 3);
    EXPECT_TRUE (memesEchantillons (sortie, trois, 2));
    // The first channel must change while the third does not, which shows that the widening was
    // applied where it should be.
    EXPECT_FALSE (memesEchantillons (sortie, trois, 0));
}

TEST_F (Outil, AnalyseDonneLaPropositionDeLAuto)
{
    // Signals built band by band with known side-to-mid ratios, against the
    // targets (-7, -8.4 and -9.5 dB, window 1 dB below to 3 dB above), with
    // élargir p giving 20 log10 (1 + p/100) dB of side and mono p
    // 20 log10 (1 - p/100):
    //   each upper band 4 dB below its target: all three widened by
    //   10^(4/20) - 1 = 58 %, give or take what the measurement's crossover
    //   skirts and the checks on the engine move (under 0.3 dB of side);
    //   -6 dB everywhere: only the top band too wide, 1 - 10^(-3.5/20) = 33 %;
    //   -1 dB everywhere: all three too wide, past the 50 % cap.
    struct Cas { const char* nom; std::array<double, 4> rapportsDb; float elargir[3], mono[3]; double toleranceDb; };
    // At -6 dB everywhere the bands lie 1, 2.4 and 3.5 dB above their targets, and only the last
    // is past the 3 dB the window allows. A tolerance of 0 asks for the exact percentage.
    const Cas cas[] {
        { "etroit", { -11, -11, -12.4, -13.5 }, { 58, 58, 58 }, { 0, 0, 0 }, 0.3 },
        { "large en haut", { -6, -6, -6, -6 }, { 0, 0, 0 }, { 0, 0, 33 }, 0 },
        { "tres large", { -1, -1, -1, -1 }, { 0, 0, 0 }, { 50, 50, 50 }, 0 },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        const auto nom = juce::String (c.nom).replaceCharacter (' ', '-') + ".wav";
        std::array<double, 4> cote {};
        // The middle has amplitude 1 in each band, so the side's amplitude alone sets the ratio.
        for (size_t k = 0; k < 4; ++k)
            cote[k] = essais::coteDb (c.rapportsDb[k]);
        ecrire (nom, essais::bruitParBande (48000, 8, { 1, 1, 1, 1 }, cote, 3));

        const auto r = orvanel ({ "analyse", nom, "--json" });
        ASSERT_EQ (r.code, 0) << r.erreurs;
        const auto json = juce::JSON::parse (r.sortie);
        const auto& v = json["valeurs"];

        // The crossovers and the bass band do not depend on the signal: the three cases, narrow to
        // very wide, must all propose these same five values.
        EXPECT_EQ ((double) v["coupe1"], 120.0);
        EXPECT_EQ ((double) v["coupe2"], 800.0);
        EXPECT_EQ ((double) v["coupe3"], 5000.0);
        EXPECT_EQ ((double) v["elargir1"], 0.0);
        EXPECT_EQ ((double) v["mono1"], 100.0);

        juce::StringArray phrases;
        const char* const noms[] { "bas-médium", "haut-médium", "aigus" };

        for (int k = 0; k < 3; ++k)
        {
            // `k` counts the three upper bands from 0, while the option names count all four from
            // 1, so k = 0 is "elargir2" and "mono2".
            const auto bande = juce::String (k + 2);
            const double elargir = v[juce::Identifier ("elargir" + bande)], mono = v[juce::Identifier ("mono" + bande)];
            // Compared as the side gain each amount gives, in dB.
            const auto gainDb = [] (double e, double m) { return 20.0 * std::log10 ((1.0 + e / 100.0) * (1.0 - m / 100.0)); };
            // 58 % of widening is 20 log10 (1.58), about 3.97 dB. A tolerance of 0.3 dB around it
            // accepts roughly 53 to 63 %, whereas a tolerance in percent would not mean the same
            // at other amounts.
            EXPECT_NEAR (gainDb (elargir, mono), gainDb (c.elargir[k], c.mono[k]), c.toleranceDb) << bande;
            // The gain alone does not tell which option produced it, so the direction is checked
            // apart: a band may be widened or narrowed only where the case says so.
            EXPECT_EQ (elargir > 0, c.elargir[k] > 0) << bande;
            EXPECT_EQ (mono > 0, c.mono[k] > 0) << bande;

            // "aigus" is plural and takes an s on its participle, the other two names do not. The
            // sentence is built from the values in the JSON, so the summary and the values cannot
            // disagree.
            const juce::String pluriel = k == 2 ? "s" : "";
            if (elargir > 0)
                phrases.add (utf8 (noms[k]) + utf8 (" élargi") + pluriel + " de " + juce::String ((int) elargir) + " %");
            else if (mono > 0)
                phrases.add (utf8 (noms[k]) + utf8 (" resserré") + pluriel + " de " + juce::String ((int) mono) + " %");
        }

        // The bass comes first, then the bands that change, from low to high. A band left alone is
        // not mentioned.
        const auto resume = utf8 ("Grave en mono sous 120 Hz, ") + phrases.joinIntoString (", ");
        EXPECT_EQ (json["texte"].toString(), resume);

        // The whole file's measurement finds the ratios it was built with.
        ASSERT_EQ (json["bandes"].size(), 4);
        EXPECT_EQ (json["bandes"][0]["nom"].toString(), "Grave");
        // Starts at 1 because the bass band's ratio is not checked.
        for (int k = 1; k < 4; ++k)
            EXPECT_NEAR ((double) json["bandes"][k]["rapportDb"], c.rapportsDb[(size_t) k], 0.3) << k;

        // The text form shows the same summary and values.
        const auto texte = orvanel ({ "analyse", nom });
        ASSERT_EQ (texte.code, 0);
        EXPECT_TRUE (texte.sortie.startsWith (resume)) << texte.sortie;
        EXPECT_TRUE (texte.sortie.contains (utf8 ("Réglages proposés")));
        EXPECT_TRUE (texte.sortie.contains ("  mono1     100 %")) << texte.sortie;
        // The spacing is part of the check: name, padding and number must line up as in the
        // printed table.
        EXPECT_TRUE (texte.sortie.contains ("  mono4     " + juce::String ((int) (double) v["mono4"]) + " %")) << texte.sortie;
    }
}

TEST_F (Outil, AnalyseDonneLaCorrelationDeChaqueBande)
{
    // Band by band: in phase (1), (1 - 0,25) / (1 + 0,25) = 0,6,
    // uncorrelated (0) and opposite (-1), the right channel at half the
    // left's level (the correlation stays, but mid and side are no longer
    // independent); and a file with a silent right channel, where every
    // band is 1, never 0/0.
    // Amplitudes for about the same energy in each band, so that no band's
    // crossover skirt weighs much in its neighbour.
    auto melange = essais::bruitParBande (48000, 8, { 4, 1.7, 0.7, 0 }, { 0, 0.85, 0.7, 0.33 }, 4);
    // Scaling one channel multiplies the sum of products and the square root of the energies by
    // the same factor, so the expected correlations stay as they were built.
    melange.applyGain (1, 0, melange.getNumSamples(), 0.5f);
    auto gauche = stereo (8, 5);
    gauche.clear (1, 0, gauche.getNumSamples());

    // `signal` is a reference, so the buffers above must outlive the table.
    struct Cas { const char* nom; const juce::AudioBuffer<float>& signal; std::array<double, 4> attendues; };
    const Cas cas[] {
        { "melange.wav", melange, { 1, 0.6, 0, -1 } },
        { "gauche.wav", gauche, { 1, 1, 1, 1 } },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        ecrire (c.nom, c.signal);

        // Computed here the plain way, on the samples the file holds: left
        // and right split into the measurement's bands, sum lr / sqrt (sum l2 * sum r2).
        const auto directes = essais::correlationsDirectes (lire (c.nom), 48000);

        const auto r = orvanel ({ "analyse", c.nom, "--json" });
        ASSERT_EQ (r.code, 0) << r.erreurs;
        const auto bandes = juce::JSON::parse (r.sortie)["bandes"];
        ASSERT_EQ (bandes.size(), 4) << r.sortie;

        const auto texte = orvanel ({ "analyse", c.nom });
        ASSERT_EQ (texte.code, 0) << texte.erreurs;
        juce::StringArray lignes;
        lignes.addLines (texte.sortie);
        // The whole heading is matched, column spacing included, since the rows are found by
        // counting from it.
        const int entete = lignes.indexOf (utf8 ("Fichier entier     côté/milieu   part de l'énergie   corrélation"));
        ASSERT_GE (entete, 0) << texte.sortie;
        // Four rows follow the heading, at entete + 1 to entete + 4, so at least entete + 5 lines
        // are needed before they are indexed.
        ASSERT_GE (lignes.size(), entete + 5) << texte.sortie;

        for (int k = 0; k < 4; ++k)
        {
            SCOPED_TRACE (k);
            const auto& bande = bandes[k];

            // The new figure beside the keys that were there, unchanged.
            juce::StringArray cles;
            for (const auto& p : bande.getDynamicObject()->getProperties())
                cles.add (p.name.toString());
            // Checks the order of the keys as well as their presence.
            EXPECT_EQ (cles.joinIntoString (" "), "nom rapportDb part correlation");

            // The conversion to double below would turn a null or a text into a number without
            // complaint, so the type is checked first. An integer is accepted because a
            // correlation may be written as a plain 1 or 0.
            ASSERT_TRUE (bande["correlation"].isDouble() || bande["correlation"].isInt()) << r.sortie;
            const double json = bande["correlation"];
            const double directe = directes[(size_t) k];
            // Two checks of different kinds: close agreement with the direct computation on the
            // same samples, then a loose one with the value the signal was designed to have.
            EXPECT_NEAR (json, directe, 1e-9);
            EXPECT_NEAR (json, c.attendues[(size_t) k], 0.15); // the crossovers' skirts, as in MesureTest

            // The text's last column, French decimals, two of them.
            const auto ligne = lignes[entete + 1 + k];
            EXPECT_TRUE (ligne.startsWith ("  " + utf8 (orvanel::NOMS_BANDES[k]))) << ligne;
            const auto colonne = ligne.fromLastOccurrenceOf (" ", false, false);
            // The pattern asks for at least one character, a comma and exactly two more, as in
            // "0,60" or "-1,00".
            EXPECT_TRUE (colonne.matchesWildcard ("*?,??", false) && ! colonne.containsChar ('.')) << ligne;
            // Two decimals are off by at most half a step, 0.005. The tiny extra term leaves room
            // for the rounding of the doubles themselves.
            EXPECT_NEAR (colonne.replaceCharacter (',', '.').getDoubleValue(), json, 0.005 + 1e-12) << ligne;
        }
    }
}

// Compares `render --auto` with two separate steps: reading the proposal from `analyse --json`,
// then running the engine directly at those values.
TEST_F (Outil, RenduAuto)
{
    // The second band's side is set at -11 dB, 4 dB under the -7 dB target of the analysis test
    // above, so there is something to widen.
    const auto entree = essais::bruitParBande (48000, 7, { 1, 1, 1, 1 }, { 0.5, essais::coteDb (-11), 0.4, 0.3 });
    ecrire ("piste.wav", entree);

    const auto analyse = orvanel ({ "analyse", "piste.wav", "--json" });
    ASSERT_EQ (analyse.code, 0) << analyse.erreurs;
    const auto proposition = juce::JSON::parse (analyse.sortie);

    const auto r = orvanel ({ "render", "piste.wav", "sortie.wav", "--auto" });
    ASSERT_EQ (r.code, 0) << r.erreurs;
    EXPECT_TRUE (r.erreurs.contains (proposition["texte"].toString())) << r.erreurs;

    // The engine itself, at the settings `analyse` printed, in 512-frame blocks.
    orvanel::Reglages reglages;
    const auto& v = proposition["valeurs"];
    // The option names count from 1 and the engine's arrays from 0: "coupe1" goes to coupes[0],
    // "mono4" to mono[3].
    for (int i = 0; i < 3; ++i)
        reglages.coupes[i] = (float) (double) v[juce::Identifier ("coupe" + juce::String (i + 1))];
    for (int b = 0; b < 4; ++b)
    {
        reglages.elargir[b] = (float) (double) v[juce::Identifier ("elargir" + juce::String (b + 1))];
        reglages.mono[b] = (float) (double) v[juce::Identifier ("mono" + juce::String (b + 1))];
    }

    ASSERT_EQ (reglages.mono[0], 100.0f);
    // Makes sure the proposal is not neutral. At neutral settings the render would equal the input
    // and the comparison below would show little.
    ASSERT_GT (reglages.elargir[1], 0.0f);

    const auto attendu = parLeMoteur (entree, reglages);

    const auto sortie = lire ("sortie.wav");
    // The output has as many frames as the input, 336,000, so nothing is added or lost at the
    // ends.
    EXPECT_EQ (sortie.getNumSamples(), 7 * 48000);
    EXPECT_TRUE (memesEchantillons (sortie, attendu, 0));
    EXPECT_TRUE (memesEchantillons (sortie, attendu, 1));
    EXPECT_FALSE (memesEchantillons (sortie, entree, 0));
    EXPECT_FALSE (memesEchantillons (sortie, entree, 1));
}

TEST_F (Outil, ProfondeurDeSortieEtOgg)
{
    // A float WAV, integer WAVs and an Ogg Vorbis stream, processed: the
    // output keeps the input's format (a decoder's floats stay floats)
    // unless --bits says otherwise, and each integer sample is the engine's
    // float rounded to the nearest step of its depth, a tie away from zero.
    const auto signal = stereo (2, 11);
    ecrire ("e32f.wav", signal, 32);
    ecrire ("e16.wav", signal, 16);
    ecrire ("e24.wav", signal, 24);
    {
        juce::OggVorbisAudioFormat ogg;
        auto flux = fichier ("e.ogg").createOutputStream();
        ASSERT_NE (flux, nullptr);
        // The writer takes the stream over only when it is created. Ownership is therefore given
        // up after the check, and a failure leaves the stream with `flux`, which frees it. The
        // enclosing block destroys the writer so that the Ogg file is finished before the tool
        // reads it.
        std::unique_ptr<juce::AudioFormatWriter> ecrivain (ogg.createWriterFor (flux.get(), 48000, 2, 16, {}, 5));
        ASSERT_NE (ecrivain, nullptr);
        flux.release();
        ASSERT_TRUE (ecrivain->writeFromAudioSampleBuffer (signal, 0, signal.getNumSamples()));
    }

    // A null `bits` means the option is not given, and `bitsSortie` is then the depth expected
    // from the input's format.
    struct Cas { const char* entree; const char* bits; int bitsSortie; };
    const Cas cas[] {
        { "e32f.wav", nullptr, 32 }, { "e32f.wav", "16", 16 }, { "e32f.wav", "24", 24 },
        { "e16.wav", nullptr, 16 },  { "e16.wav", "24", 24 },  { "e24.wav", nullptr, 24 },
        { "e.ogg", nullptr, 32 },    { "e.ogg", "16", 16 },    { "e.ogg", "24", 24 },
    };

    orvanel::Reglages reglages;
    // Indices count from 0, so these are the `--elargir2 60` and `--mono4 30` of the command
    // below. The two must be changed together.
    reglages.elargir[1] = 60;
    reglages.mono[3] = 30;

    for (const auto& c : cas)
    {
        SCOPED_TRACE (juce::String (c.entree) + " --bits " + (c.bits != nullptr ? c.bits : "-"));
        // Removes the previous case's output, so a render that wrote nothing could not be judged
        // on an old file.
        fichier ("sortie.wav").deleteFile();
        juce::StringArray arguments { "render", c.entree, "sortie.wav", "--elargir2", "60", "--mono4", "30", "--quiet" };
        if (c.bits != nullptr)
            arguments.addArray ({ "--bits", c.bits });

        const auto r = orvanel (arguments);
        ASSERT_EQ (r.code, 0) << r.erreurs;

        // What JUCE decodes, through the engine, then to the output's depth.
        const auto entree = lire (c.entree);
        // Makes sure the decoder gave more than a second of sound. An empty buffer would make the
        // later comparisons pass on nothing.
        ASSERT_GT (entree.getNumSamples(), 48000);
        auto attendu = parLeMoteur (entree, reglages);

        if (c.bitsSortie < 32)
        {
            // At 16 bits the scale is 32768. A sample of 0.5 becomes step 16384 and reads back as
            // 0.5, while 1.0 would be step 32768 and is held at 32767, since a signed integer has
            // one step fewer above zero than below.
            const double echelle = std::ldexp (1.0, c.bitsSortie - 1);
            for (int k = 0; k < 2; ++k)
                for (int i = 0; i < attendu.getNumSamples(); ++i)
                {
                    const double pas = juce::jlimit (-echelle, echelle - 1.0, std::round ((double) attendu.getSample (k, i) * echelle));
                    // + 0.0: an integer step of zero reads back as +0, whatever the sign it was rounded from.
                    attendu.setSample (k, i, (float) ((pas + 0.0) / echelle));
                }
        }

        // The expected signal must differ from the input, or the render could pass without
        // applying the settings.
        ASSERT_FALSE (memesEchantillons (attendu, entree, 0));

        int bits = 0;
        const auto sortie = lire ("sortie.wav", &bits);
        EXPECT_EQ (bits, c.bitsSortie);
        ASSERT_EQ (sortie.getNumChannels(), 2);
        EXPECT_TRUE (memesEchantillons (sortie, attendu, 0));
        EXPECT_TRUE (memesEchantillons (sortie, attendu, 1));
    }
}

TEST_F (Outil, MauvaisesEntrees)
{
    ecrire ("piste.wav", stereo (1));
    // Half a second shorter than the shortest file these tests expect `analyse` to accept, and
    // enough to make it refuse.
    ecrire ("court.wav", stereo (1.5));
    fichier ("abime.wav").replaceWithText ("RIFF n'importe quoi, pas du son");
    fichier ("sous-dossier").createDirectory();

    // Exit code 2 is for a command the tool cannot act on as written, and 1 for one that is well
    // formed but fails on a file or a folder.
    struct Cas { const char* nom; juce::StringArray arguments; int code; const char* message; };
    // A number must be read to its end, so "2,5" with a decimal comma is refused instead of being
    // taken as 2. Text that parses but gives no finite value is refused as well: nan, inf, and
    // 1e999, which is beyond a double. `/proc` stands for a folder that exists but where no file
    // can be created.
    const Cas cas[] {
        { "sans commande", {}, 2, "il manque la commande" },
        { "commande inconnue", { "mixer" }, 2, "commande inconnue" },
        { "fichier absent", { "analyse", "absent.wav" }, 1, "fichier introuvable" },
        { "dossier au lieu d'un fichier", { "render", "sous-dossier", "s.wav" }, 1, "fichier introuvable" },
        { "fichier abîmé", { "render", "abime.wav", "s.wav" }, 1, "format non reconnu ou fichier abîmé" },
        { "option inconnue", { "render", "piste.wav", "s.wav", "--largeur", "3" }, 2, "option inconnue : --largeur" },
        { "pas un nombre", { "render", "piste.wav", "s.wav", "--mono2", "beaucoup" }, 2, "--mono2 attend un nombre" },
        { "nombre suivi de texte", { "render", "piste.wav", "s.wav", "--coupe1", "2,5" }, 2, "--coupe1 attend un nombre" },
        { "valeur manquante", { "render", "piste.wav", "s.wav", "--elargir1" }, 2, "--elargir1 attend un nombre" },
        { "NaN", { "render", "piste.wav", "s.wav", "--mono1", "nan" }, 2, "--mono1 attend un nombre, pas « nan »" },
        { "infini", { "render", "piste.wav", "s.wav", "--elargir3", "inf" }, 2, "--elargir3 attend un nombre, pas « inf »" },
        { "moins l'infini", { "render", "piste.wav", "s.wav", "--coupe2", "-inf" }, 2, "--coupe2 attend un nombre, pas « -inf »" },
        { "nombre trop grand", { "render", "piste.wav", "s.wav", "--mono1", "1e999" }, 2, "--mono1 attend un nombre, pas « 1e999 »" },
        { "bits inconnus", { "render", "piste.wav", "s.wav", "--bits", "12" }, 2, "--bits attend 16, 24 ou 32f" },
        { "sortie = entrée", { "render", "piste.wav", "piste.wav" }, 2, "un autre fichier que l'entrée" },
        { "dossier de sortie absent", { "render", "piste.wav", "nulle/part/s.wav" }, 1, "le dossier de sortie n'existe pas" },
        { "dossier interdit", { "render", "piste.wav", "/proc/s.wav" }, 1, "impossible d'écrire" },
        { "trop court pour l'Auto", { "analyse", "court.wav" }, 1, "je n'ai rien entendu" },
        { "analyse sans fichier", { "analyse" }, 2, "analyse attend au moins un fichier" },
        { "préréglage inconnu", { "render", "piste.wav", "s.wav", "--preset", "Large" }, 2, "préréglage inconnu : « Large »" },
        { "préréglage sans nom", { "render", "piste.wav", "s.wav", "--preset" }, 2, "--preset attend un nom de préréglage" },
        { "préréglage et Auto", { "render", "piste.wav", "s.wav", "--preset", "Neutre", "--auto" }, 2, "--auto choisit tous les réglages" },
        { "plusieurs entrées sans dossier", { "render", "piste.wav", "court.wav", "s.wav" }, 2, "indique le dossier des sorties avec --sortie" },
        { "dossier sans entrée", { "render", "--sortie", "lot" }, 2, "render attend au moins un fichier d'entrée" },
        { "dossier vide", { "analyse", "sous-dossier" }, 2, "aucun fichier audio dans le dossier" },
        { "zéro tâche", { "analyse", "piste.wav", "--taches", "0" }, 2, "--taches attend un nombre entier de 1 à 64" },
        { "tâches fractionnaires", { "render", "piste.wav", "--sortie", "lot", "--taches", "1.5" }, 2, "--taches attend un nombre entier" },
        { "tâches sans nombre", { "render", "piste.wav", "--sortie", "lot", "--taches" }, 2, "--taches attend un nombre" },
        { "presets avec argument", { "presets", "Neutre" }, 2, "presets ne prend pas d'argument" },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        const auto r = orvanel (c.arguments);
        EXPECT_EQ (r.code, c.code);
        EXPECT_TRUE (r.erreurs.contains (utf8 (c.message))) << r.erreurs;
    }

    // After all these failures the folder holds only its three input files: no output and no
    // temporary was left by any of them.
    seulement ({ "piste.wav", "court.wav", "abime.wav" });
}

TEST_F (Outil, Aides)
{
    for (const auto& arguments : { juce::StringArray { "--help" }, juce::StringArray { "render", "--help" },
                                   juce::StringArray { "analyse", "--help" }, juce::StringArray { "presets", "--help" } })
    {
        const auto r = orvanel (arguments);
        EXPECT_EQ (r.code, 0);
        // Help that was asked for goes to standard output with exit code 0, unlike the usage
        // errors, which go to the error stream with code 2.
        EXPECT_TRUE (r.sortie.contains ("orvanel")) << arguments.joinIntoString (" ");
    }

    EXPECT_TRUE (orvanel ({ "render", "--help" }).sortie.contains ("--elargir1"));
    EXPECT_TRUE (orvanel ({ "render", "--help" }).sortie.contains ("--sortie DOSSIER"));
}

TEST_F (Outil, InterruptionSansFichierLaisse)
{
    // Long enough to be caught while it writes; in a batch, two outputs are
    // being written at once when the signal comes. Ctrl-C, kill, a closed
    // terminal, a reader gone from the pipe, Ctrl-\\: nothing is left, and
    // the tool ends as the signal says. (SIGQUIT would leave a core file.)
    const rlimit sansCore { 0, 0 };
    // The limit is inherited by the processes started below. Lowering the hard limit too means it
    // stays at zero for the rest of this test process.
    ASSERT_EQ (::setrlimit (RLIMIT_CORE, &sansCore), 0);

    ecrire ("long.wav", stereo (240));
    fichier ("lot").createDirectory();
    // The batch needs two inputs with different names, since both outputs go to the same folder.
    fichier ("long.wav").copyFileTo (fichier ("lot/long2.wav"));

    // `dossierSortie` is where the files being written appear, and `temporaires` is how many must
    // be there at once before the signal is sent: one for a single file, two for a batch of two
    // tasks.
    struct Cas { const char* nom; juce::StringArray arguments; juce::File dossierSortie; int temporaires; };
    const Cas cas[] {
        { "un fichier", { "render", "long.wav", "sortie.wav", "--elargir2", "40" }, dossier, 1 },
        { "un lot", { "render", "long.wav", "lot/long2.wav", "--sortie", "lot/sorties", "--taches", "2" }, fichier ("lot/sorties"), 2 },
    };

    for (const auto& c : cas)
    {
        for (int signal : { SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT })
        {
            SCOPED_TRACE (juce::String (c.nom) + ", " + juce::String (strsignal (signal)));
            // Created ahead of the run so that the counts taken now and afterwards concern the
            // same existing folder.
            c.dossierSortie.createDirectory();
            const auto avant = c.dossierSortie.getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles);
            // Counts hidden files too, unlike `avant`, so a temporary under a hidden name is seen
            // both while waiting and in the check afterwards.
            const auto tous = [&] { return c.dossierSortie.getNumberOfChildFiles (juce::File::findFiles); };
            const auto tousAvant = tous();
            essais::Processus rendu (ORVANEL_OUTIL, c.arguments, dossier);

            // Waits for the output to be in progress, for 20 seconds at most, instead of a fixed
            // delay that could fall before or after the writing. If the time runs out the signal
            // is sent all the same, and the wait cannot hang the suite.
            const auto fin = juce::Time::getMillisecondCounter() + 20000;
            while (tous() < tousAvant + c.temporaires && juce::Time::getMillisecondCounter() < fin)
                juce::Thread::sleep (1);

            rendu.signaler (signal);
            const auto r = rendu.attendre();

            // The usual shell convention for a process ended by a signal: SIGINT, number 2, gives
            // 130 and SIGTERM, number 15, gives 143.
            EXPECT_EQ (r.code, 128 + signal);
            EXPECT_EQ (tous(), tousAvant);
            EXPECT_EQ (c.dossierSortie.getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles), avant);
        }
    }

    seulement ({ "long.wav" });
}

TEST_F (Outil, AnalyseDUnLongFichierParMorceaux)
{
    // Three seconds of music, then five minutes of silence: the analysis
    // holds a few chunks, not the file (five minutes of stereo floats take
    // 115 MB), and finds what it finds in the music alone.
    {
        // Freed before the tool starts: a child's peak counts what its
        // parent held when it was spawned.
        const auto musique = stereo (3, 5);
        // 303 seconds in all. The buffer's content is undefined until it is cleared, and the music
        // is then copied over the start of the silence.
        juce::AudioBuffer<float> silencieux (2, musique.getNumSamples() + 300 * 48000);
        silencieux.clear();
        silencieux.copyFrom (0, 0, musique, 0, 0, musique.getNumSamples());
        silencieux.copyFrom (1, 0, musique, 1, 0, musique.getNumSamples());
        using Fichier = std::pair<const char*, const juce::AudioBuffer<float>*>;

        for (const auto& [nom, signal] : { Fichier { "court.flac", &musique }, Fichier { "long.flac", &silencieux } })
        {
            juce::FlacAudioFormat flac;
            // The writer owns the stream it is given. It is destroyed at the end of each pass,
            // which completes the FLAC file before the tool opens it.
            std::unique_ptr<juce::AudioFormatWriter> ecrivain (flac.createWriterFor (fichier (nom).createOutputStream().release(), 48000, 2, 24, {}, 0));
            ASSERT_NE (ecrivain, nullptr);
            ASSERT_TRUE (ecrivain->writeFromAudioSampleBuffer (*signal, 0, signal->getNumSamples()));
        }
    }

    // The peak is followed in the kernel's VmHWM, which belongs to the
    // program the process runs: the resource usage a parent gets also
    // counts what the parent held when it spawned the child.
    const auto analyser = [this] (const char* nom, long& pointeKo)
    {
        essais::Processus p (ORVANEL_OUTIL, juce::StringArray { "analyse", nom }, dossier);
        // Linux keeps this file for as long as the process has not been waited for, even after it
        // has ended, so `attendre` must come after the loop.
        const juce::File etat ("/proc/" + juce::String (p.identifiant()) + "/status");

        // Until it has ended (a zombie has no memory left to read).
        for (auto texte = etat.loadFileAsString(); texte.isNotEmpty() && ! texte.contains ("State:\tZ"); texte = etat.loadFileAsString())
        {
            // VmHWM is itself a peak, so reading it now and then is enough and the exact moment of
            // the maximum need not be caught. The figure is in kilobytes, and the unit after it is
            // ignored by the conversion. A text without the line reads as 0, which `max` discards.
            pointeKo = std::max (pointeKo, (long) texte.fromFirstOccurrenceOf ("VmHWM:", false, false).trim().getLargeIntValue());
            juce::Thread::sleep (5);
        }

        return p.attendre();
    };

    long courtKo = 0, longKo = 0;
    const auto court = analyser ("court.flac", courtKo);
    const auto analyseLongue = analyser ("long.flac", longKo);
    ASSERT_EQ (court.code, 0) << court.erreurs;
    ASSERT_EQ (analyseLongue.code, 0) << analyseLongue.erreurs;
    // The whole printed text must match, so five minutes of silence may change neither the
    // proposal nor the measurements shown.
    EXPECT_EQ (analyseLongue.sortie, court.sortie);

    // The long file's extra memory, next to the short one's.
    EXPECT_GT (courtKo, 0);
    // Only the difference between the two runs is judged, which leaves out what the program uses
    // in any case. At 40 MB it is well under the 115 MB the whole signal would take.
    EXPECT_LT (longKo - courtKo, 40 * 1024) << courtKo << " ko pour le court";
}

TEST_F (Outil, PresetPuisOptionsDonnees)
{
    ecrire ("entree.wav", stereo (2, 3));

    // "Mix plus large" with the top band's amount given: the same as all eleven typed by hand.
    auto r = orvanel ({ "render", "entree.wav", "preset.wav", "--preset", "mix PLUS large", "--elargir4", "70", "--quiet" });
    ASSERT_EQ (r.code, 0) << r.erreurs;
    // The four values not typed here, elargir1 and mono2 to mono4, stay at their defaults, which
    // must be what the preset holds for them.
    r = orvanel ({ "render", "entree.wav", "main.wav", "--coupe1", "120", "--coupe2", "800", "--coupe3", "5000",
                   "--mono1", "100", "--elargir2", "15", "--elargir3", "30", "--elargir4", "70", "--quiet" });
    ASSERT_EQ (r.code, 0) << r.erreurs;
    r = orvanel ({ "render", "entree.wav", "seul.wav", "--preset", "Mix plus large", "--quiet" });
    ASSERT_EQ (r.code, 0) << r.erreurs;

    EXPECT_TRUE (fichier ("preset.wav").hasIdenticalContentTo (fichier ("main.wav")));
    // Shows that the given 70 replaced the preset's own amount. Without it, an ignored option
    // would go unnoticed if the preset already held 70.
    EXPECT_FALSE (fichier ("preset.wav").hasIdenticalContentTo (fichier ("seul.wav")));

    // The listing shows every program's name with its values under the options' names.
    const auto liste = orvanel ({ "presets" });
    ASSERT_EQ (liste.code, 0);
    // Columns follow `parametres::ids()`, with widening and mono alternating band by band. The
    // expected row below is laid out in the same order.
    EXPECT_TRUE (liste.sortie.contains ("coupe1  coupe2  coupe3  elargir1  mono1"));

    const auto lignes = juce::StringArray::fromLines (liste.sortie);

    for (const auto& d : essais::PRE_REGLAGES_DOCUMENTES)
    {
        const auto nom = utf8 (d.nom);
        SCOPED_TRACE (nom);
        // The listing's column order: coupe1..3, then élargir and mono band by band.
        const float attendus[] { d.limites[0], d.limites[1], d.limites[2], d.elargir[0], d.mono[0], d.elargir[1],
                                 d.mono[1], d.elargir[2], d.mono[2], d.elargir[3], d.mono[3] };
        int trouvees = 0;

        for (const auto& ligne : lignes)
        {
            // The space after the name keeps a preset from matching a row whose longer name merely
            // starts with the same letters.
            if (! ligne.startsWith (nom + " "))
                continue;

            ++trouvees;
            auto nombres = juce::StringArray::fromTokens (ligne.substring (nom.length()), " ", {});
            nombres.removeEmptyStrings();
            ASSERT_EQ (nombres.size(), orvanel::parametres::NOMBRE) << ligne;

            for (int i = 0; i < nombres.size(); ++i)
                EXPECT_EQ (nombres[i].getFloatValue(), attendus[i]) << orvanel::parametres::ids()[i];
        }

        // A name that is absent from the listing would skip the checks in the loop without
        // failing, so the count is what catches it.
        EXPECT_EQ (trouvees, 1);
    }
}

TEST_F (Outil, LotIdentiqueAuFichierSeul)
{
    // Different lengths, depths and channel counts, so the threads finish out of order.
    auto mono = stereo (1, 4);
    mono.setSize (1, mono.getNumSamples(), true);
    ecrire ("a.wav", stereo (3, 1), 24);
    ecrire ("b.wav", stereo (1, 2), 32);
    ecrire ("c.wav", mono, 16);
    ecrire ("d.wav", stereo (2, 3), 16);
    fichier ("entrees").createDirectory();

    const juce::StringArray noms { "a.wav", "b.wav", "c.wav", "d.wav" };
    // A preset, an option over it and `--quiet`, shared by the single renders and the batches so
    // that the number of tasks is all that varies.
    const juce::StringArray reglages { "--preset", "Bus de batterie", "--elargir2", "35", "--quiet" };

    for (const auto& nom : noms)
    {
        // Renders each file alone first. These outputs are what the batches are compared with,
        // byte for byte.
        auto arguments = juce::StringArray { "render", nom, "seul-" + nom };
        arguments.addArray (reglages);
        const auto r = orvanel (arguments);
        ASSERT_EQ (r.code, 0) << r.erreurs;
        fichier (nom).copyFileTo (fichier ("entrees").getChildFile (nom));
    }

    // One task gives the plain sequence. Two and three make files overlap, with fewer tasks than
    // the four inputs, so a thread has to take up another file after finishing one.
    for (const char* taches : { "1", "2", "3" })
    {
        SCOPED_TRACE (taches);
        const auto dossierLot = juce::String ("lot") + taches;

        // A folder stands for its audio files.
        auto arguments = juce::StringArray { "render", "entrees", "--sortie", dossierLot, "--taches", taches };
        arguments.addArray (reglages);
        const auto r = orvanel (arguments);
        ASSERT_EQ (r.code, 0) << r.erreurs;
        // The batch's summary and the note on the mono file are still expected under `--quiet`,
        // and the note carries the file's name because several files share the error stream.
        EXPECT_TRUE (r.erreurs.contains (utf8 ("4 fichiers en "))) << r.erreurs;
        EXPECT_TRUE (r.erreurs.contains (utf8 ("4 réussis, 0 en échec"))) << r.erreurs;
        EXPECT_TRUE (r.erreurs.contains (utf8 ("c.wav : Piste mono"))) << r.erreurs;

        for (const auto& nom : noms)
            EXPECT_TRUE (fichier (dossierLot).getChildFile (nom).hasIdenticalContentTo (fichier ("seul-" + nom))) << nom;

        // Folders are counted too, so anything besides the four outputs would be noticed.
        EXPECT_EQ (fichier (dossierLot).getNumberOfChildFiles (juce::File::findFilesAndDirectories), 4);
    }
}

TEST_F (Outil, LotAvecUnFichierIllisible)
{
    ecrire ("a.wav", stereo (2, 1));
    ecrire ("c.wav", stereo (2, 2));
    fichier ("b.wav").replaceWithText ("RIFF rien de lisible");
    // Four ways a batch can go wrong or right are mixed here: readable files, text under a `.wav`
    // name, this empty file, and `d.wav`, which is never created.
    fichier ("e.wav").replaceWithText ("");

    const auto r = orvanel ({ "render", "a.wav", "b.wav", "c.wav", "d.wav", "e.wav", "--sortie", "lot", "--taches", "2", "--mono1", "100" });
    // One failure is enough for exit code 1, even though the other files were rendered.
    EXPECT_EQ (r.code, 1);
    EXPECT_TRUE (r.erreurs.contains (utf8 ("5 fichiers en "))) << r.erreurs;
    EXPECT_TRUE (r.erreurs.contains (utf8 ("2 réussis, 3 en échec"))) << r.erreurs;
    EXPECT_TRUE (r.erreurs.contains (utf8 ("  b.wav : format non reconnu ou fichier abîmé"))) << r.erreurs;
    EXPECT_TRUE (r.erreurs.contains (utf8 ("  d.wav : fichier introuvable"))) << r.erreurs;
    EXPECT_TRUE (r.erreurs.contains (utf8 ("  e.wav : format non reconnu ou fichier abîmé"))) << r.erreurs;

    // The good files are done, and nothing else is in the folder: no partial file, no temporary.
    juce::StringArray sorties;
    for (const auto& f : fichier ("lot").findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
        sorties.add (f.getFileName());

    // The order in which a folder is read is not defined, so the names are sorted before they are
    // compared.
    sorties.sort (false);
    EXPECT_EQ (sorties, juce::StringArray ({ "a.wav", "c.wav" }));
    EXPECT_EQ (lire ("lot/c.wav").getNumSamples(), 2 * 48000);

    // analyse goes on past the same failures, and says which file each block is.
    const auto a = orvanel ({ "analyse", "a.wav", "b.wav", "c.wav", "--json", "--quiet" });
    EXPECT_EQ (a.code, 1);
    const auto tableau = juce::JSON::parse (a.sortie);
    // With several inputs the JSON is an array in the order of the command line, one entry per
    // file. A failed file keeps its place with an "erreur" entry, so index 1 is `b.wav` and index
    // 2 is `c.wav`.
    ASSERT_EQ (tableau.size(), 3) << a.sortie;
    EXPECT_TRUE (tableau[1]["erreur"].toString().contains (utf8 ("format non reconnu ou fichier abîmé")));

    // A single input gives the bare object instead of an array, so its keys are read directly.
    const auto seul = juce::JSON::parse (orvanel ({ "analyse", "c.wav", "--json" }).sortie);
    EXPECT_EQ (tableau[2]["fichier"].toString(), fichier ("c.wav").getFullPathName());
    EXPECT_EQ (tableau[2]["texte"], seul["texte"]);
    // Compared as text because two vars holding objects are equal only when they hold the very
    // same object, and these come from separate parses.
    EXPECT_EQ (juce::JSON::toString (tableau[2]["valeurs"]), juce::JSON::toString (seul["valeurs"]));

    const auto texte = orvanel ({ "analyse", "a.wav", "c.wav", "--taches", "2" });
    EXPECT_EQ (texte.code, 0) << texte.erreurs;
    // The blocks follow the command line, whichever of the two tasks ends first.
    EXPECT_LT (texte.sortie.indexOf ("== a.wav =="), texte.sortie.indexOf ("== c.wav =="));
    EXPECT_TRUE (texte.sortie.contains (seul["texte"].toString()));
}

TEST_F (Outil, LotSansEcraserNiEntreeNiSortie)
{
    ecrire ("a.wav", stereo (1, 1));
    ecrire ("b.wav", stereo (1, 2));
    fichier ("autre").createDirectory();
    ecrire ("autre/a.wav", stereo (1, 3));
    fichier ("lot").createDirectory();
    // An existing output that is not even sound, so any writing to it would show in its text.
    fichier ("lot/b.wav").replaceWithText ("pas du son");

    // `intact` names the file whose content must survive the refusal, or is null when the case has
    // none to protect.
    struct Cas { const char* nom; juce::StringArray arguments; int code; const char* message; const char* intact; };
    // In the first case the output folder is the input's own, so `a.wav` would be written over
    // itself. In the last, two inputs share a name: the first is rendered, the second refused, and
    // the exit code is 1 for the batch.
    const Cas cas[] {
        { "sortie sur l'entrée", { "render", "a.wav", "--sortie", "." }, 1, "la sortie remplacerait un fichier d'entrée", "a.wav" },
        { "sortie existante", { "render", "b.wav", "--sortie", "lot" }, 1, "la sortie existe déjà (--ecraser pour la remplacer)", "lot/b.wav" },
        { "même nom, deux dossiers", { "render", "a.wav", "autre/a.wav", "--sortie", "lot" }, 1, "une autre entrée donne déjà cette sortie", nullptr },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        const auto avant = c.intact != nullptr ? fichier (c.intact).loadFileAsString() : juce::String();
        const auto r = orvanel (c.arguments);
        EXPECT_EQ (r.code, c.code);
        EXPECT_TRUE (r.erreurs.contains (utf8 (c.message))) << r.erreurs;

        if (c.intact != nullptr)
        {
            EXPECT_EQ (fichier (c.intact).loadFileAsString(), avant);
        }
    }

    // The first of two same-named inputs got its output, and only it.
    EXPECT_TRUE (memesEchantillons (lire ("lot/a.wav"), lire ("a.wav"), 0));

    // --ecraser replaces an existing output, never an input.
    auto r = orvanel ({ "render", "b.wav", "--sortie", "lot", "--ecraser" });
    EXPECT_EQ (r.code, 0) << r.erreurs;
    EXPECT_TRUE (memesEchantillons (lire ("lot/b.wav"), lire ("b.wav"), 1));

    r = orvanel ({ "render", "a.wav", "--sortie", ".", "--ecraser" });
    // `--ecraser` concerns old outputs only. The input is still protected when the option is
    // given.
    EXPECT_EQ (r.code, 1);
    EXPECT_TRUE (r.erreurs.contains (utf8 ("la sortie remplacerait un fichier d'entrée")));
}

namespace
{
    /** Bytes that are not silence, for the samples of a crafted file. */
    void echantillons (juce::MemoryOutputStream& o, size_t nombre)
    {
        // Byte i is 37 i + 11 modulo 256: 11, 48, 85 and so on. As 37 is odd, the 256 byte values
        // all come up before the pattern repeats.
        for (size_t i = 0; i < nombre; ++i)
            o.writeByte ((char) (i * 37 + 11));
    }

    // Writes a WAV header from its fields without checking that they make sense or agree with the
    // data. `annonces` and `presents` are separate so that a file can claim more samples than it
    // holds. Left at its defaults it describes 16-bit stereo at 48 kHz with no samples.
    struct Wav
    {
        int canaux = 2;
        juce::uint32 frequence = 48000;
        int bits = 16;
        juce::uint32 annonces = 0;      // bytes the data chunk announces
        size_t presents = 0;            // bytes of samples really written
        juce::MemoryBlock avant {};     // chunks before the data
        juce::MemoryBlock apres {};     // chunks after it
        bool sansDonnees = false;

        juce::MemoryBlock octets() const
        {
            juce::MemoryOutputStream o;
            // The sum is made in 64 bits and held at the largest value the field can take. With
            // 0xfffffff0 bytes announced, a 32-bit sum would wrap round to 20 and give a header
            // broken in another way than the one under test.
            const auto tailleRiff = std::min<juce::uint64> (0xffffffffu, 36 + avant.getSize() + (juce::uint64) annonces + apres.getSize());
            o.write ("RIFF", 4);
            o.writeInt ((int) (juce::uint32) tailleRiff);
            o.write ("WAVEfmt ", 8);
            o.writeInt (16);
            o.writeShort (1);
            o.writeShort ((short) canaux);
            o.writeInt ((int) frequence);
            // 48000 frames of 2 channels at 16 bits give 192,000 bytes a second. The division is
            // in whole bytes, so the odd depths give a truncated figure: 2 channels of 7 bits
            // count as 1 byte.
            o.writeInt ((int) (frequence * (juce::uint32) (canaux * bits / 8)));
            o.writeShort ((short) (canaux * bits / 8));
            o.writeShort ((short) bits);
            o << avant;

            // Leaves out the whole chunk, its name and size included, which is not the same as a
            // data chunk of length zero.
            if (! sansDonnees)
            {
                o.write ("data", 4);
                o.writeInt ((int) annonces);
                echantillons (o, presents);
            }

            o << apres;
            return o.getMemoryBlock();
        }
    };

    // A chunk whose announced size and real content are independent, to place before or after the
    // data.
    juce::MemoryBlock bloc (const char* nom, juce::uint32 taille, size_t presents)
    {
        juce::MemoryOutputStream o;
        o.write (nom, 4);
        o.writeInt ((int) taille);
        echantillons (o, presents);
        return o.getMemoryBlock();
    }

    /** AIFF's 80-bit extended sample rate. */
    void frequenceEtendue (juce::MemoryOutputStream& o, double f)
    {
        // The logarithm below has no meaning for zero or less, so such a rate is written as ten
        // zero bytes, the format's own zero.
        if (f <= 0.0)
        {
            o.writeRepeatedByte (0, 10);
            return;
        }

        // For 48000 the exponent is 15, since 2^15 is 32768, and the biased value written is
        // 16398. The mantissa is 48000 times 2^48: the format stores the leading one bit, so it
        // lies between 2^63 and 2^64 and needs the unsigned type before it is written.
        const int exposant = (int) std::floor (std::log2 (f));
        o.writeShortBigEndian ((short) (16383 + exposant));
        o.writeInt64BigEndian ((juce::int64) (juce::uint64) (f * std::pow (2.0, 63 - exposant)));
    }

    juce::MemoryBlock aiff (int canaux, double frequence, juce::uint32 trames, juce::uint32 octetsSsnd, size_t presents)
    {
        juce::MemoryOutputStream o;
        o.write ("FORM", 4);
        // Counts what follows this field: 4 bytes for "AIFF", 26 for the COMM chunk with its
        // header, 16 for the SSND header with its offset and block size, then the announced
        // samples.
        o.writeIntBigEndian ((int) (4 + 26 + 16 + octetsSsnd));
        o.write ("AIFFCOMM", 8);
        // Two bytes for the channels, four for the frames, two for the bits and ten for the rate
        // make 18.
        o.writeIntBigEndian (18);
        o.writeShortBigEndian ((short) canaux);
        o.writeIntBigEndian ((int) trames);
        o.writeShortBigEndian (16);
        frequenceEtendue (o, frequence);
        o.write ("SSND", 4);
        o.writeIntBigEndian ((int) (8 + octetsSsnd));
        o.writeIntBigEndian (0);
        o.writeIntBigEndian (0);
        echantillons (o, presents);
        return o.getMemoryBlock();
    }

    /** RF64, 16-bit stereo, whose "ds64" gives the data `octetsDs64` bytes. */
    juce::MemoryBlock rf64 (juce::uint64 octetsDs64, size_t presents)
    {
        juce::MemoryOutputStream o;
        o.write ("RF64", 4);
        // All ones here and in the data chunk's size tell the reader to take the 64-bit figures
        // from "ds64" instead.
        o.writeInt (-1);
        o.write ("WAVEds64", 8);
        // Three 64-bit figures, for the file, the data and the frames, and a 32-bit table length
        // of zero.
        o.writeInt (28);
        o.writeInt64 ((juce::int64) (octetsDs64 / 2 + 36));
        o.writeInt64 ((juce::int64) octetsDs64);
        o.writeInt64 ((juce::int64) (octetsDs64 / 4));
        o.writeInt (0);
        o.write ("fmt ", 4);
        o.writeInt (16);
        o.writeShort (1);
        o.writeShort (2);
        o.writeInt (48000);
        o.writeInt (192000);
        o.writeShort (4);
        o.writeShort (16);
        o.write ("data", 4);
        o.writeInt (-1);
        echantillons (o, presents);
        return o.getMemoryBlock();
    }
}

TEST_F (Outil, FichiersAbimesOuTronques)
{
    // One second of 16-bit stereo is 192,000 bytes; ten seconds announced.
    constexpr juce::uint32 DIX_SECONDES = 10 * 192000;

    Wav enorme;
    enorme.annonces = 0xfffffff0u;
    // 20 bytes are 5 frames of 4 bytes, which is the output length expected below. The announced
    // 0xfffffff0 bytes at 192,000 a second make the 22369,6 s of the message.
    enorme.presents = 20;

    Wav tronque;
    tronque.annonces = DIX_SECONDES;
    tronque.presents = 192000;

    auto demiTrame = tronque;
    // 48000 full frames and then one channel of the next. The incomplete frame must be dropped, so
    // the output still has 48000.
    demiTrame.presents = 192002;

    // Starts from a valid file of 4000 bytes, or 1000 frames, and lets the case change one thing,
    // so a refusal can be put down to that change.
    auto varie = [] (auto&& changer) { Wav w; w.annonces = w.presents = 4000; changer (w); return w.octets(); };

    // FLAC written by JUCE, then cut in the middle, then announcing 2^35 samples.
    ecrire ("source.wav", stereo (2, 9), 16);
    ASSERT_EQ (orvanel ({ "render", "source.wav", "entier.flac", "--quiet" }).code, 0);
    juce::MemoryBlock flac;
    fichier ("entier.flac").loadFileAsData (flac);
    juce::MemoryBlock flacCoupe (flac.getData(), flac.getSize() / 2);
    juce::MemoryBlock flacEnorme (flac);
    // In FLAC's STREAMINFO the total number of samples has 36 bits, and the low half of this byte
    // holds the top four. Setting the highest adds 2^35 to the true 96,000, and the sum divided by
    // 48000 gives the 715829,9 s expected below.
    static_cast<juce::uint8*> (flacEnorme.getData())[21] |= 0x08;

    struct Cas
    {
        const char* nom;
        juce::MemoryBlock octets;
        juce::StringArray options;
        int code;
        const char* message;    // in stderr
        int trames;             // of the output; -1: no output
    };

    const char* const ABIME = "format non reconnu ou fichier abîmé";
    // The 65-channel case also sets its data to 100 full frames, 65 × 2 × 100 bytes, so that the
    // channel count is what gets it refused. An oversized chunk before the data hides the samples
    // and is refused, while one after them costs nothing: the 1000 frames are read with no
    // message. A frame count of -2 marks the cut FLAC, whose exact length is not fixed here.
    const Cas cas[] {
        { "longueur énorme", enorme.octets(), {}, 0, "fichier tronqué : 0,0 s lues sur 22369,6 s annoncées", 5 },
        { "données coupées", tronque.octets(), {}, 0, "fichier tronqué : 1,0 s lues sur 10,0 s annoncées", 48000 },
        { "coupées au milieu d'une trame", demiTrame.octets(), {}, 0, "fichier tronqué : 1,0 s lues sur 10,0 s", 48000 },
        { "coupées, --strict", tronque.octets(), { "--strict" }, 1, "fichier tronqué : 1,0 s lues sur 10,0 s annoncées : ", -1 },
        { "zéro canal", varie ([] (Wav& w) { w.canaux = 0; }), {}, 1, ABIME, -1 },
        { "65 535 canaux", varie ([] (Wav& w) { w.canaux = 65535; }), {}, 1, "abîmé (65535 canaux)", -1 },
        { "65 canaux", varie ([] (Wav& w) { w.canaux = 65; w.annonces = w.presents = 65 * 2 * 100; }), {}, 1, "abîmé (65 canaux)", -1 },
        { "0 Hz", varie ([] (Wav& w) { w.frequence = 0; }), {}, 1, ABIME, -1 },
        { "1 Hz", varie ([] (Wav& w) { w.frequence = 1; }), {}, 1, "abîmé (fréquence de 1 Hz)", -1 },
        { "4 GHz", varie ([] (Wav& w) { w.frequence = 4000000000u; }), {}, 1, ABIME, -1 },
        { "7 bits", varie ([] (Wav& w) { w.bits = 7; }), {}, 1, "abîmé (échantillons de 7 bits)", -1 },
        { "12 bits", varie ([] (Wav& w) { w.bits = 12; }), {}, 1, "abîmé (échantillons de 12 bits)", -1 },
        { "0 bit", varie ([] (Wav& w) { w.bits = 0; }), {}, 1, ABIME, -1 },
        { "bloc de données vide", varie ([] (Wav& w) { w.annonces = w.presents = 0; }), {}, 1, "aucun échantillon dans le fichier", -1 },
        { "en-tête seul", varie ([] (Wav& w) { w.sansDonnees = true; }), {}, 1, "abîmé (pas de données audio)", -1 },
        { "bloc démesuré avant les données", varie ([] (Wav& w) { w.avant = bloc ("bext", 0xffffff00u, 100); }), {}, 1,
          "abîmé (bloc « bext » plus long que le fichier)", -1 },
        { "bloc démesuré après les données", varie ([] (Wav& w) { w.apres = bloc ("LIST", 0x7fffff00u, 100); }), {}, 0, "", 1000 },
        { "fichier vide", {}, {}, 1, ABIME, -1 },
        { "AIFF coupé", aiff (2, 48000, 480000, DIX_SECONDES, 192000), {}, 0, "fichier tronqué : 1,0 s lues sur 10,0 s annoncées", 48000 },
        { "AIFF, zéro canal", aiff (0, 48000, 1000, 4000, 4000), {}, 1, ABIME, -1 },
        { "AIFF, 100 canaux", aiff (100, 48000, 10, 2000, 2000), {}, 1, "abîmé (100 canaux)", -1 },
        { "AIFF, 1 Hz", aiff (2, 1, 1000, 4000, 4000), {}, 1, ABIME, -1 },
        { "AIFF, 4 GHz", aiff (2, 4.0e9, 1000, 4000, 4000), {}, 1, ABIME, -1 },
        // Counts past what the readers hold in a signed number: read as negative, they gave silence for ever.
        { "AIFF qui annonce 2^32 - 1 trames", aiff (2, 48000, 0xffffffffu, DIX_SECONDES, 192000), {}, 0,
          "fichier tronqué : 1,0 s lues sur 89478,5 s annoncées", 48000 },
        { "RF64 qui annonce 2^63 - 1 octets", rf64 (0x7fffffffffffffffull, 4000), {}, 0, "fichier tronqué : 0,0 s lues sur ", 1000 },
        { "FLAC coupé", flacCoupe, {}, 0, "fichier tronqué : ", -2 },
        { "FLAC qui annonce 2^35 trames", flacEnorme, {}, 0, "fichier tronqué : 2,0 s lues sur 715829,9 s annoncées", 2 * 48000 },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        const auto nom = utf8 (c.nom);
        // The extension comes from the start of the case's name, so a new FLAC or AIFF case must
        // begin with that word to be written under the right one.
        const juce::String extension = nom.startsWith ("FLAC") ? ".flac" : nom.startsWith ("AIFF") ? ".aif" : ".wav"; // RF64 too
        // An empty block goes through `replaceWithText` because `replaceWithData` deletes the file
        // when given no bytes, and the case wants a file that exists and is empty.
        ASSERT_TRUE (c.octets.isEmpty() ? fichier ("entree" + extension).replaceWithText ({})
                                        : fichier ("entree" + extension).replaceWithData (c.octets.getData(), c.octets.getSize()));
        // The cases share one output name, so an earlier result would otherwise be taken for this
        // one's.
        fichier ("sortie.wav").deleteFile();

        auto arguments = juce::StringArray { "render", "entree" + extension, "sortie.wav", "--quiet" };
        arguments.addArray (c.options);
        const auto r = orvanel (arguments);

        EXPECT_EQ (r.code, c.code) << r.erreurs;
        EXPECT_TRUE (r.erreurs.contains (utf8 (c.message))) << r.erreurs;
        // One line, besides the version a debug build of JUCE announces.
        int lignes = 0;
        for (const auto& ligne : juce::StringArray::fromLines (r.erreurs))
            lignes += ligne.isNotEmpty() && ! ligne.startsWith ("JUCE v") ? 1 : 0;

        // Under `--quiet` a truncated file still gives its one line, whether the render succeeds
        // or not, and a file read without trouble gives none.
        EXPECT_EQ (lignes, utf8 (c.message).isEmpty() ? 0 : 1) << r.erreurs;

        // Every failure names the file.
        if (c.code != 0)
        {
            // The full path is expected in the message, although the command line gave a bare
            // name.
            EXPECT_TRUE (r.erreurs.contains (fichier ("entree" + extension).getFullPathName())) << r.erreurs;
        }

        if (c.trames == -1)
        {
            EXPECT_FALSE (fichier ("sortie.wav").exists());
        }
        else
        {
            const auto sortie = lire ("sortie.wav");

            // -1 was handled above, so a negative count here can only be the cut FLAC.
            if (c.trames >= 0)
            {
                EXPECT_EQ (sortie.getNumSamples(), c.trames);
            }
            else
            {
                // Cut FLAC: the whole frames before the cut, the same samples as the complete file.
                const auto entier = stereo (2, 9);
                EXPECT_GT (sortie.getNumSamples(), 0);
                EXPECT_LT (sortie.getNumSamples(), 2 * 48000);

                // The source was stored in 16 bits while `entier` is the float signal it came
                // from, so a difference of one 16-bit step is allowed.
                for (int i = 0; i < sortie.getNumSamples(); ++i)
                    ASSERT_NEAR (sortie.getSample (0, i), entier.getSample (0, i), 1.0f / 32768) << i;
            }
        }
    }
}

TEST_F (Outil, AnalyseDUnFichierAbime)
{
    // The huge announced length allocates nothing from the header: the run stays small.
    Wav enorme;
    enorme.annonces = 0xfffffff0u;
    enorme.presents = 20;
    const auto octets = enorme.octets();
    fichier ("enorme.wav").replaceWithData (octets.getData(), octets.getSize());

    auto r = orvanel ({ "analyse", "enorme.wav" });
    // The five frames present are read and the cut is reported, but they are far too few to
    // analyse, so both messages are expected.
    EXPECT_EQ (r.code, 1);
    EXPECT_TRUE (r.erreurs.contains (utf8 ("fichier tronqué : 0,0 s lues sur 22369,6 s annoncées"))) << r.erreurs;
    EXPECT_TRUE (r.erreurs.contains (utf8 ("je n'ai rien entendu"))) << r.erreurs;
    // About 400 MB, while the announced data would be over 4 GB. A buffer sized and filled from
    // the header could not stay under it.
    EXPECT_LT (r.memoireMaxKo, 400 * 1024);

    // Cut after three seconds of ten: analysed as far as it goes, or refused with --strict.
    ecrire ("complet.wav", stereo (3, 5), 16);
    juce::MemoryBlock complet;
    fichier ("complet.wav").loadFileAsData (complet);
    // The length is given explicitly because the bytes of a WAV contain zeros, which would
    // otherwise end the string early.
    const std::string texte (static_cast<const char*> (complet.getData()), complet.getSize());
    const auto donnees = texte.find ("data");
    ASSERT_NE (donnees, std::string::npos);
    const juce::uint32 dixSecondes = 10 * 48000 * 4;
    // Skips the four letters of the chunk's name to reach its size field.
    auto* taille = static_cast<juce::uint8*> (complet.getData()) + donnees + 4;
    // Writes the size lowest byte first, as WAV stores it. Ten seconds are 1,920,000 bytes,
    // 0x1D4C00, so the bytes are 00, 4C, 1D, 00. The samples themselves are untouched: the file
    // still holds its three seconds.
    for (int i = 0; i < 4; ++i)
        taille[i] = (juce::uint8) (dixSecondes >> (8 * i));

    fichier ("coupe.wav").replaceWithData (complet.getData(), complet.getSize());

    r = orvanel ({ "analyse", "coupe.wav" });
    EXPECT_EQ (r.code, 0) << r.erreurs;
    EXPECT_TRUE (r.erreurs.contains (utf8 ("fichier tronqué : 3,0 s lues sur"))) << r.erreurs;
    // The samples present are those of the complete file, so the analysis must print the same
    // text. The warning goes to the error stream and does not disturb it.
    EXPECT_EQ (r.sortie, orvanel ({ "analyse", "complet.wav" }).sortie);

    r = orvanel ({ "analyse", "coupe.wav", "--strict" });
    EXPECT_EQ (r.code, 1);
    // With `--strict` the refusal leaves standard output empty, so a script reading it never
    // receives a partial analysis.
    EXPECT_TRUE (r.sortie.isEmpty());
}
