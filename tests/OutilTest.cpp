// The `orvanel` command-line tool, run as a user runs it.

#include "auto/AutoStereo.h"
#include "processor/OrvanelProcessor.h"
#include "support/Processus.h"
#include "support/Signaux.h"
#include "support/Texte.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <csignal>

namespace
{
    using essais::utf8;

    class Outil : public ::testing::Test
    {
    protected:
        void TearDown() override { dossier.deleteRecursively(); }

        essais::Execution orvanel (const juce::StringArray& arguments)
        {
            return essais::executer (ORVANEL_OUTIL, arguments, dossier);
        }

        juce::File fichier (const juce::String& nom) const { return dossier.getChildFile (nom); }

        void ecrire (const juce::String& nom, const juce::AudioBuffer<float>& signal, int bits = 32, double fs = 48000)
        {
            auto flux = fichier (nom).createOutputStream();
            ASSERT_NE (flux, nullptr);
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> ecrivain (
                wav.createWriterFor (flux.get(), fs, (unsigned int) signal.getNumChannels(), bits, {}, 0));
            ASSERT_NE (ecrivain, nullptr);
            flux.release();
            ASSERT_TRUE (ecrivain->writeFromAudioSampleBuffer (signal, 0, signal.getNumSamples()));
        }

        juce::AudioBuffer<float> lire (const juce::String& nom, int* bits = nullptr)
        {
            juce::AudioFormatManager formats;
            formats.registerBasicFormats();
            std::unique_ptr<juce::AudioFormatReader> lecteur (formats.createReaderFor (fichier (nom)));

            if (lecteur == nullptr)
            {
                ADD_FAILURE() << "illisible : " << nom;
                return {};
            }

            if (bits != nullptr)
                *bits = (int) lecteur->bitsPerSample;

            juce::AudioBuffer<float> b ((int) lecteur->numChannels, (int) lecteur->lengthInSamples);
            lecteur->read (&b, 0, b.getNumSamples(), 0, true, true);
            return b;
        }

        /** Only the given files are in the folder: nothing partial or temporary was left. */
        void seulement (juce::StringArray attendus)
        {
            juce::StringArray presents;
            for (const auto& f : dossier.findChildFiles (juce::File::findFiles, false))
                presents.add (f.getFileName());

            presents.sort (false);
            attendus.sort (false);
            EXPECT_EQ (presents, attendus);
        }

        static bool memesEchantillons (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int canal)
        {
            return a.getNumSamples() == b.getNumSamples()
                && std::memcmp (a.getReadPointer (canal), b.getReadPointer (canal), sizeof (float) * (size_t) a.getNumSamples()) == 0;
        }

        const juce::File dossier = [] {
            auto d = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("orvanel-outil", {});
            d.createDirectory();
            return d;
        }();
    };

    juce::AudioBuffer<float> stereo (double secondes, int graine = 1)
    {
        return essais::bruitParBande (48000, secondes, { 0.8, 0.6, 0.4, 0.3 }, { 0.3, 0.2, 0.2, 0.1 }, graine);
    }
}

TEST_F (Outil, RenduNeutreRendLEntreeAuBit)
{
    const auto entree = stereo (3);
    ecrire ("entree.wav", entree);

    const auto r = orvanel ({ "render", "entree.wav", "sortie.wav", "--quiet" });
    ASSERT_EQ (r.code, 0) << r.erreurs;

    int bits = 0;
    const auto sortie = lire ("sortie.wav", &bits);
    EXPECT_EQ (bits, 32);
    EXPECT_TRUE (memesEchantillons (sortie, entree, 0));
    EXPECT_TRUE (memesEchantillons (sortie, entree, 1));
    seulement ({ "entree.wav", "sortie.wav" });
}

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
        auto* param = p.parametres.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (v));
    }

    auto attendu = entree;
    juce::MidiBuffer midi;
    for (int i = 0; i < attendu.getNumSamples(); i += 512)
    {
        juce::AudioBuffer<float> bloc (attendu.getArrayOfWritePointers(), 2, i, std::min (512, attendu.getNumSamples() - i));
        p.processBlock (bloc, midi);
    }

    const auto sortie = lire ("sortie.wav");
    EXPECT_TRUE (memesEchantillons (sortie, attendu, 0));
    EXPECT_TRUE (memesEchantillons (sortie, attendu, 1));
    EXPECT_FALSE (memesEchantillons (sortie, entree, 0));
}

TEST_F (Outil, MonoPartoutDonneGaucheEgaleDroite)
{
    ecrire ("entree.wav", stereo (3), 24);
    const auto r = orvanel ({ "render", "entree.wav", "sortie.wav", "--mono1", "100", "--mono2", "100",
                              "--mono3", "100", "--mono4", "100", "--bits", "32f" });
    ASSERT_EQ (r.code, 0) << r.erreurs;

    const auto sortie = lire ("sortie.wav");
    for (int i = 48000; i < sortie.getNumSamples(); ++i)
        ASSERT_EQ (sortie.getSample (0, i), sortie.getSample (1, i)) << i;
}

TEST_F (Outil, FichierMonoEtTroisCanaux)
{
    auto mono = stereo (1);
    mono.setSize (1, mono.getNumSamples(), true);
    ecrire ("mono.wav", mono);

    auto r = orvanel ({ "render", "mono.wav", "sortie.wav", "--elargir1", "100" });
    ASSERT_EQ (r.code, 0) << r.erreurs;
    EXPECT_TRUE (r.erreurs.contains ("Piste mono"));
    EXPECT_TRUE (memesEchantillons (lire ("sortie.wav"), mono, 0));

    auto trois = stereo (1);
    trois.setSize (3, trois.getNumSamples(), true);
    trois.copyFrom (2, 0, trois, 0, 0, trois.getNumSamples());
    trois.applyGain (2, 0, trois.getNumSamples(), 0.5f);
    ecrire ("trois.wav", trois);

    r = orvanel ({ "render", "trois.wav", "sortie3.wav", "--elargir1", "100" });
    ASSERT_EQ (r.code, 0) << r.erreurs;
    EXPECT_TRUE (r.erreurs.contains (utf8 ("3 canaux : seuls les deux premiers sont traités")));
    const auto sortie = lire ("sortie3.wav");
    ASSERT_EQ (sortie.getNumChannels(), 3);
    EXPECT_TRUE (memesEchantillons (sortie, trois, 2));
    EXPECT_FALSE (memesEchantillons (sortie, trois, 0));
}

TEST_F (Outil, AnalyseDonneLaPropositionDeLAuto)
{
    // Band 1 narrow, band 3 wide: the proposal widens one and narrows the other.
    const auto signal = essais::bruitParBande (48000, 8, { 1, 1, 1, 1 },
                                               { 0.5, essais::coteDb (-11), essais::coteDb (-7.4), essais::coteDb (-4) });
    ecrire ("piste.wav", signal);

    const auto r = orvanel ({ "analyse", "piste.wav", "--json" });
    ASSERT_EQ (r.code, 0) << r.erreurs;
    const auto json = juce::JSON::parse (r.sortie);

    juce::AudioBuffer<float> capture (2, 6 * 48000);
    for (int c = 0; c < 2; ++c)
        capture.copyFrom (c, 0, signal, c, 0, capture.getNumSamples());
    const auto attendu = orvanel::autostereo::proposerReglages (capture, 48000);

    EXPECT_EQ (json["texte"].toString(), attendu.texte);
    for (const auto& [id, v] : attendu.valeurs)
        EXPECT_EQ ((float) (double) json["valeurs"][juce::Identifier (id)], v) << id;

    EXPECT_GT ((double) json["valeurs"]["elargir2"], 0.0);
    EXPECT_GT ((double) json["valeurs"]["mono4"], 0.0);
    ASSERT_EQ (json["bandes"].size(), 4);
    EXPECT_NEAR ((double) json["bandes"][1]["rapportDb"], -11.0, 1.5);
    EXPECT_EQ (json["bandes"][0]["nom"].toString(), "Grave");

    // The text form shows the same summary.
    const auto texte = orvanel ({ "analyse", "piste.wav" });
    ASSERT_EQ (texte.code, 0);
    EXPECT_TRUE (texte.sortie.startsWith (attendu.texte));
    EXPECT_TRUE (texte.sortie.contains (utf8 ("Réglages proposés")));
}

TEST_F (Outil, RenduAuto)
{
    ecrire ("piste.wav", essais::bruitParBande (48000, 7, { 1, 1, 1, 1 }, { 0.5, essais::coteDb (-11), 0.4, 0.3 }));
    const auto r = orvanel ({ "render", "piste.wav", "sortie.wav", "--auto" });
    ASSERT_EQ (r.code, 0) << r.erreurs;
    EXPECT_TRUE (r.erreurs.contains ("Grave en mono sous 120 Hz"));
    EXPECT_EQ (lire ("sortie.wav").getNumSamples(), 7 * 48000);
}

TEST_F (Outil, MauvaisesEntrees)
{
    ecrire ("piste.wav", stereo (1));
    ecrire ("court.wav", stereo (1.5));
    fichier ("abime.wav").replaceWithText ("RIFF n'importe quoi, pas du son");
    fichier ("sous-dossier").createDirectory();

    struct Cas { const char* nom; juce::StringArray arguments; int code; const char* message; };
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
        { "analyse sans fichier", { "analyse" }, 2, "analyse attend un fichier" },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        const auto r = orvanel (c.arguments);
        EXPECT_EQ (r.code, c.code);
        EXPECT_TRUE (r.erreurs.contains (utf8 (c.message))) << r.erreurs;
    }

    seulement ({ "piste.wav", "court.wav", "abime.wav" });
}

TEST_F (Outil, Aides)
{
    for (const auto& arguments : { juce::StringArray { "--help" }, juce::StringArray { "render", "--help" },
                                   juce::StringArray { "analyse", "--help" } })
    {
        const auto r = orvanel (arguments);
        EXPECT_EQ (r.code, 0);
        EXPECT_TRUE (r.sortie.contains ("orvanel")) << arguments.joinIntoString (" ");
    }

    EXPECT_TRUE (orvanel ({ "render", "--help" }).sortie.contains ("--elargir1"));
}

TEST_F (Outil, InterruptionSansFichierLaisse)
{
    // Long enough to be caught while it writes.
    ecrire ("long.wav", stereo (240));
    essais::Processus rendu (ORVANEL_OUTIL, { "render", "long.wav", "sortie.wav", "--elargir2", "40" }, dossier);

    const auto fin = juce::Time::getMillisecondCounter() + 20000;
    while (dossier.findChildFiles (juce::File::findFiles, false).size() < 2 && juce::Time::getMillisecondCounter() < fin)
        juce::Thread::sleep (1);

    rendu.signaler (SIGINT);
    const auto r = rendu.attendre();

    EXPECT_NE (r.code, 0);
    seulement ({ "long.wav" });
}
