// `orvanel render --reglages` and the user's presets in `--preset` and `orvanel presets`.

#include "processor/OrvanelProcessor.h"
#include "processor/PreReglages.h"
#include "support/DossierOutil.h"
#include "support/Signaux.h"
#include "support/Texte.h"

#include <gtest/gtest.h>

#include <optional>
#include <sys/stat.h>

namespace
{
    using essais::utf8;
    using orvanel::prereglages::Valeurs;

    // Gives each test below its own two-second noise file, and adds helpers that render it with
    // given settings and compare the results as files. The tests mostly render the same values by
    // two routes and require identical output.
    class OutilReglages : public essais::DossierOutil
    {
    protected:
        void SetUp() override
        {
            // Side content in all four bands lets both the widening and the mono amounts change
            // the samples. The length matters as well: `analyse` must accept this file, and the
            // tool's other tests have it refuse 1.5 seconds of the same kind of noise.
            ecrire ("entree.wav", essais::bruitParBande (48000, 2, { 0.8, 0.6, 0.4, 0.3 }, { 0.3, 0.2, 0.2, 0.1 }, 5));
        }

        /** The folder the tool takes the user's presets from. */
        juce::File presetsPersonnels() const { return donnees().getChildFile ("Orvanel").getChildFile (utf8 ("Préréglages")); }

        // Returns void because gtest's ASSERT macros need it. A failure here leaves this helper
        // only, so the calling test carries on.
        void enregistrer (const juce::String& nom, const Valeurs& valeurs)
        {
            ASSERT_TRUE (orvanel::prereglages::enregistrer (nom, valeurs, presetsPersonnels()).wasOk());
        }

        /** Renders entree.wav into `sortie` with these arguments after the files. */
        void rendre (const juce::String& sortie, const juce::StringArray& reglages)
        {
            juce::StringArray arguments { "render", "entree.wav", sortie, "--quiet" };
            arguments.addArray (reglages);
            const auto r = orvanel (arguments);
            // Ends `rendre` alone when the tool fails. The calling test then continues, and
            // `memes` reports the missing output as a difference.
            ASSERT_EQ (r.code, 0) << r.erreurs;
        }

        // Compares whole files byte for byte, header included, so two renders must agree in format
        // as well as in samples. A missing `a` gives false, so an EXPECT_FALSE on it means
        // something only once the same file has passed an EXPECT_TRUE.
        bool memes (const juce::String& a, const juce::String& b) const
        {
            return fichier (a).existsAsFile() && fichier (a).hasIdenticalContentTo (fichier (b));
        }
    };

    /** The eleven values as render's options, each one typed. */
    juce::StringArray options (const Valeurs& valeurs)
    {
        // Builds a flat list of name and value pairs, "--coupe1", "200", "--coupe2", "1500" and so
        // on. A value therefore sits at the index just after its option, which the override test
        // relies on.
        juce::StringArray o;

        for (size_t i = 0; i < valeurs.size(); ++i)
            o.addArray ({ "--" + orvanel::parametres::ids()[(int) i], juce::String (valeurs[i]) });

        return o;
    }

    // Away from the defaults in every value, and each one as a host's setting holds it.
    constexpr Valeurs LARGE { 200, 1500, 7000, 10, 100, 25, 0, 45, 10, 60, 0 };
    // Positions follow `parametres::ids()`: three crossover frequencies, then widening and mono
    // for each band. Here that reads as 90, 600 and 4000 Hz, band 1 at 0 and 100, band 2 at 0 and
    // 35, band 3 at 0 and 20, band 4 at 5 and 0. It has to differ from LARGE, because the preset
    // tests tell the two apart by their renders.
    constexpr Valeurs SERRE { 90, 600, 4000, 0, 100, 0, 35, 0, 20, 5, 0 };

    /** The saved state block a host keeps for the plug-in at these values. */
    juce::MemoryBlock etatSauve (const Valeurs& valeurs)
    {
        // Goes through a real processor, so the block has the format the plug-in itself writes and
        // follows it if that format changes.
        OrvanelProcessor p;

        for (size_t i = 0; i < valeurs.size(); ++i)
        {
            auto* parametre = p.parametres.getParameter (orvanel::parametres::ids()[(int) i]);
            // The setter takes a normalised value from 0 to 1, so a figure such as 1500 Hz has to
            // be mapped through the parameter's own range first.
            parametre->setValueNotifyingHost (parametre->convertTo0to1 (valeurs[i]));
        }

        juce::MemoryBlock bloc;
        p.getStateInformation (bloc);
        return bloc;
    }
}

TEST_F (OutilReglages, FichierDeReglagesCommeLesOptionsTapees)
{
    // A preset file and a host's saved state give what their values typed give.
    fichier ("large.xml").replaceWithText (orvanel::prereglages::texte (LARGE));
    const auto bloc = etatSauve (LARGE);
    fichier ("etat.bin").replaceWithData (bloc.getData(), bloc.getSize());

    // The reference for this half of the test: the same eleven values given as plain options, with
    // no settings file involved.
    rendre ("tapes.wav", options (LARGE));
    rendre ("preset.wav", { "--reglages", "large.xml" });
    rendre ("etat.wav", { "--reglages", "etat.bin" });
    EXPECT_TRUE (memes ("preset.wav", "tapes.wav"));
    EXPECT_TRUE (memes ("etat.wav", "tapes.wav"));
    // Without this, a tool that ignored its settings altogether would pass the two comparisons
    // above, since its three outputs would be equal.
    EXPECT_FALSE (memes ("preset.wav", "entree.wav"));

    // An option typed after the file, or before it, wins over the file's value.
    auto modifie = options (LARGE);
    // Replaces the text just after the option's name, 60 by 85, and leaves the other ten pairs
    // alone. This gives the expected result for both orders of file and option.
    modifie.set (modifie.indexOf ("--elargir4") + 1, "85");
    rendre ("tapes-85.wav", modifie);
    rendre ("apres.wav", { "--reglages", "large.xml", "--elargir4", "85" });
    rendre ("avant.wav", { "--elargir4", "85", "--reglages", "large.xml" });
    EXPECT_TRUE (memes ("apres.wav", "tapes-85.wav"));
    EXPECT_TRUE (memes ("avant.wav", "tapes-85.wav"));
    // Shows that 85 instead of 60 really changes the output. Otherwise the two checks above could
    // pass with the override ignored.
    EXPECT_FALSE (memes ("apres.wav", "tapes.wav"));

    // What analyse --json printed for a file is its proposal, as --auto would apply it.
    const auto analyse = orvanel ({ "analyse", "entree.wav", "--json" });
    ASSERT_EQ (analyse.code, 0) << analyse.erreurs;
    // Saves the tool's standard output as printed, so the file read back below is what a user gets
    // by redirecting `analyse --json`.
    fichier ("analyse.json").replaceWithText (analyse.sortie);

    const auto proposition = juce::JSON::parse (analyse.sortie)["valeurs"];
    Valeurs proposees {};
    // Fills the array in `ids()` order, as `options` expects. A key missing from the JSON would
    // read as 0 here and show up as a difference between the renders.
    for (size_t i = 0; i < proposees.size(); ++i)
        proposees[i] = (float) proposition[juce::Identifier (orvanel::parametres::ids()[(int) i])];

    rendre ("tapes-analyse.wav", options (proposees));
    rendre ("analyse.wav", { "--reglages", "analyse.json" });
    rendre ("auto.wav", { "--auto" });
    EXPECT_TRUE (memes ("analyse.wav", "tapes-analyse.wav"));
    // Closes the triangle: typed values, the saved analysis and `--auto`, which makes its own
    // analysis during the render, must all give the same bytes.
    EXPECT_TRUE (memes ("analyse.wav", "auto.wav"));
    EXPECT_FALSE (memes ("analyse.wav", "entree.wav"));
}

// Each bad file or bad combination of options must end with exit code 2, a message giving the
// reason, and no output file. The cases start from a valid preset or a valid analysis and spoil
// one thing, so that the refusal can be tied to that thing.
TEST_F (OutilReglages, FichierDeReglagesRefuseSansRienEcrire)
{
    const auto xml = orvanel::prereglages::texte (LARGE);

    // The preset's text with one value's text changed.
    const auto xmlAvec = [&xml] (const char* id, const char* valeur)
    {
        // Parsed again on each call, so one case's change never reaches the next. The id must
        // exist in the preset, as the element found is used directly.
        const auto document = juce::parseXML (xml);
        document->getChildByAttribute ("id", id)->setAttribute ("value", valeur);
        return document->toString();
    };

    const auto analyse = orvanel ({ "analyse", "entree.wav", "--json" });
    ASSERT_EQ (analyse.code, 0) << analyse.erreurs;

    // analyse's own output with one change to its proposal: a value, or
    // its text as it stands in the JSON.
    const auto json = [&] (const char* id, const juce::var& valeur, const char* brut = nullptr)
    {
        // A `juce::var` shares the object it holds, so a fresh parse keeps the edits of one case
        // out of the others.
        auto v = juce::JSON::parse (analyse.sortie);
        auto* valeurs = v["valeurs"].getDynamicObject();

        // There are three ways to spoil a value. An undefined var removes the key. A plain var
        // replaces the value, and a default `juce::var()` counts here, being void rather than
        // undefined, and writes null. With `brut`, a marker string holds the place until the text
        // is made.
        if (valeur.isUndefined())
            valeurs->removeProperty (id);
        else
            valeurs->setProperty (id, brut != nullptr ? juce::var ("@@") : valeur);

        // The quoted marker is swapped for the raw text after serialising, so `"@@"` becomes a
        // bare 1e999 or NaN. Neither could be passed as a var and come out spelled that way.
        // Without `brut` no marker is present and the text stays as it is.
        return juce::JSON::toString (v, true).replace ("\"@@\"", brut != nullptr ? brut : "");
    };

    fichier ("dossier.xml").createDirectory();
    // Opening a FIFO for reading blocks until something writes to it, and nothing does here. The
    // tool has to look at the kind of file before it opens it, or this case would hang.
    ASSERT_EQ (::mkfifo (fichier ("tube.xml").getFullPathName().toRawUTF8(), 0600), 0);

    // `contenu` is written to `fichier` before the run. An empty string makes an empty file, while
    // nullopt writes nothing, for paths that were prepared above or must stay absent.
    struct Cas { const char* nom; const char* fichier; std::optional<juce::String> contenu; const char* raison; };
    // A few cases are valid in every respect but one. The text "100" is refused for `mono1`
    // although it would convert to a number. The oversized preset is still well-formed XML: 8
    // characters of comment repeated 2^18 times add 2 MiB, so its size alone refuses it.
    const Cas cas[] {
        { "vide", "vide.xml", "", "le fichier est vide" },
        { "XML tronqué", "coupe.xml", xml.substring (0, xml.length() / 2), "le fichier est abîmé ou incomplet" },
        { "autre racine", "autre.xml", xml.replace ("<ORVANEL", "<AUTRE").replace ("</ORVANEL", "</AUTRE"),
          "ce n'est pas un fichier de réglages d'Orvanel" },
        { "XML d'un autre programme", "page.html", "<html><body>Bonjour</body></html>", "ce n'est pas un fichier de réglages d'Orvanel" },
        { "valeur infinie", "infini.xml", xmlAvec ("mono3", "inf"), "la valeur de «\u00a0mono3\u00a0» n'est pas un nombre" },
        { "NaN", "nan.xml", xmlAvec ("coupe2", "nan"), "la valeur de «\u00a0coupe2\u00a0» n'est pas un nombre" },
        { "réglage absent du XML", "incomplet.xml", xml.replace ("id=\"elargir3\"", "id=\"elargir9\""),
          "il y manque le réglage «\u00a0elargir3\u00a0»" },
        { "réglage absent du JSON", "sans.json", json ("coupe2", juce::var::undefined()), "il y manque le réglage «\u00a0coupe2\u00a0»" },
        { "texte au lieu d'un nombre", "texte.json", json ("mono1", "100"), "la valeur de «\u00a0mono1\u00a0» n'est pas un nombre" },
        { "null au lieu d'un nombre", "null.json", json ("elargir2", juce::var()), "la valeur de «\u00a0elargir2\u00a0» n'est pas un nombre" },
        { "vrai au lieu d'un nombre", "vrai.json", json ("mono4", true), "la valeur de «\u00a0mono4\u00a0» n'est pas un nombre" },
        { "nombre hors des doubles", "enorme.json", json ("coupe1", {}, "1e999"), "le fichier est abîmé ou incomplet" },
        { "JSON tronqué", "coupe.json", analyse.sortie.substring (0, analyse.sortie.length() / 2), "le fichier est abîmé ou incomplet" },
        { "NaN en JSON", "nan.json", json ("coupe1", {}, "NaN"), "le fichier est abîmé ou incomplet" },
        { "autre JSON", "autre.json", "{\"version\": 3, \"reglages\": [1, 2, 3]}", "ce n'est ni un fichier de réglages d'Orvanel ni la sortie d'orvanel analyse --json" },
        { "analyse de plusieurs fichiers", "lot.json", "[" + analyse.sortie.trim() + "]", "c'est la sortie d'orvanel analyse --json pour plusieurs fichiers" },
        { "2 Mio", "gros.xml", xml + juce::String::repeatedString ("<!-- -->", 1 << 18), "ce n'est pas un fichier de réglages d'Orvanel (bien trop grand)" },
        { "dossier", "dossier.xml", std::nullopt, "c'est un dossier" },
        { "FIFO", "tube.xml", std::nullopt, "ce n'est pas un fichier ordinaire" },
        { "absent", "absent.xml", std::nullopt, "fichier introuvable" },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);

        if (c.contenu.has_value())
        {
            ASSERT_TRUE (fichier (c.fichier).replaceWithText (*c.contenu));
        }

        const auto r = orvanel ({ "render", "entree.wav", "sortie.wav", "--reglages", c.fichier });
        EXPECT_EQ (r.code, 2);
        EXPECT_TRUE (r.erreurs.contains (utf8 ("--reglages : ") + utf8 (c.raison))) << r.erreurs;
        // The message must end with the path as it was typed, so the user can tell which file is
        // meant.
        EXPECT_TRUE (r.erreurs.trimEnd().endsWith (juce::String (" : ") + c.fichier)) << r.erreurs;
        // The settings are checked before any output is created, so a refusal leaves nothing
        // behind.
        EXPECT_FALSE (fichier ("sortie.wav").exists());
    }

    // Each of --preset and --reglages gives all eleven values, and so does --auto.
    fichier ("large.xml").replaceWithText (xml);
    // `large.xml` is valid at this point, so the first three refusals can come only from the
    // combination of options. In the last one, `--reglages` ends the command line with no value
    // after it.
    const struct { const char* nom; juce::StringArray arguments; const char* message; } combinaisons[] {
        { "avec --preset", { "--reglages", "large.xml", "--preset", "Neutre" }, "--preset et --reglages donnent chacun les onze réglages" },
        { "deux fois", { "--reglages", "large.xml", "--reglages", "large.xml" }, "--preset et --reglages donnent chacun les onze réglages" },
        { "avec --auto", { "--auto", "--reglages", "large.xml" }, "--auto choisit tous les réglages" },
        { "sans fichier", { "--reglages" }, "--reglages attend un fichier de réglages" },
    };

    for (const auto& c : combinaisons)
    {
        SCOPED_TRACE (c.nom);
        auto arguments = juce::StringArray { "render", "entree.wav", "sortie.wav" };
        arguments.addArray (c.arguments);
        const auto r = orvanel (arguments);
        EXPECT_EQ (r.code, 2);
        EXPECT_TRUE (r.erreurs.contains (utf8 (c.message))) << r.erreurs;
        EXPECT_FALSE (fichier ("sortie.wav").exists());
    }
}

TEST_F (OutilReglages, PresetsPersonnels)
{
    // Run before anything is saved. Having no personal presets is not an error: the exit code is 0
    // and the listing says where it looked.
    const auto aucun = orvanel ({ "presets" });
    ASSERT_EQ (aucun.code, 0) << aucun.erreurs;
    EXPECT_TRUE (aucun.sortie.contains (utf8 ("Aucun préréglage personnel dans ") + presetsPersonnels().getFullPathName())) << aucun.sortie;

    enregistrer ("Large doux", LARGE);
    enregistrer ("neutre", LARGE);              // the factory "Neutre" hides it
    enregistrer ("Serre", SERRE);
    // Differs from the preset before it by case alone but holds other values, so the render shows
    // which of the two was picked.
    enregistrer ("SERRE", LARGE);
    // One file that looks like a preset but is cut short, and one that is not a preset at all. The
    // listing must report the first and pass over the second in silence.
    ASSERT_TRUE (presetsPersonnels().getChildFile (utf8 ("abîmé.xml")).replaceWithText ("<ORVANEL><PARAM id="));
    ASSERT_TRUE (presetsPersonnels().getChildFile ("lisez-moi.txt").replaceWithText ("pas un préréglage"));

    rendre ("tapes.wav", options (LARGE));
    rendre ("tapes-serre.wav", options (SERRE));
    // With no settings given, this is the render at the defaults, which the factory "Neutre" is
    // expected to match.
    rendre ("neutre-usine.wav", {});

    struct Cas { const char* nom; const char* preset; const char* attendu; const char* note; };
    // The order of lookup these cases fix: a factory name wins, case ignored, even over a personal
    // preset spelled exactly as typed; then an exact personal name; then a personal name that
    // matches apart from case, provided it is the only one.
    const Cas trouves[] {
        { "nom exact", "Large doux", "tapes.wav", nullptr },
        { "à la casse près, seul", "LARGE DOUX", "tapes.wav", nullptr },
        { "nom exact parmi deux à la casse près", "Serre", "tapes-serre.wav", nullptr },
        { "nom d'usine", "neutre", "neutre-usine.wav",
          "le préréglage personnel «\u00a0neutre\u00a0» est masqué par le préréglage d'usine «\u00a0Neutre\u00a0»" },
    };

    for (const auto& c : trouves)
    {
        SCOPED_TRACE (c.nom);
        const auto r = orvanel ({ "render", "entree.wav", "sortie.wav", "--preset", utf8 (c.preset), "--quiet", "--ecraser" });
        ASSERT_EQ (r.code, 0) << r.erreurs;
        EXPECT_TRUE (memes ("sortie.wav", c.attendu));
        // Checks both directions: the note about a hidden preset appears when it is expected and
        // stays away otherwise. It is also expected under `--quiet`.
        EXPECT_EQ (r.erreurs.contains (utf8 ("masqué")), c.note != nullptr) << r.erreurs;

        if (c.note != nullptr)
        {
            EXPECT_TRUE (r.erreurs.contains (utf8 (c.note))) << r.erreurs;
        }

        // The refusals below require that no `sortie.wav` exists, so a leftover from this loop
        // would make them fail.
        fichier ("sortie.wav").deleteFile();
    }

    // "serre" equals neither "Serre" nor "SERRE" exactly and matches both without case, so the
    // tool must refuse rather than choose. A damaged preset is found by its name and reported as
    // unreadable, not as unknown.
    const struct { const char* nom; const char* preset; const char* message; } refuses[] {
        { "ambigu", "serre", "préréglage ambigu : «\u00a0serre\u00a0» désigne, à la casse près, plusieurs préréglages personnels" },
        { "abîmé", "abîmé", "préréglage personnel «\u00a0abîmé\u00a0» illisible : le fichier est abîmé ou incomplet" },
        { "inconnu", "lisez-moi", "préréglage inconnu : « lisez-moi »" },
    };

    for (const auto& c : refuses)
    {
        SCOPED_TRACE (c.nom);
        const auto r = orvanel ({ "render", "entree.wav", "sortie.wav", "--preset", utf8 (c.preset) });
        EXPECT_EQ (r.code, 2);
        EXPECT_TRUE (r.erreurs.contains (utf8 (c.message))) << r.erreurs;
        EXPECT_FALSE (fichier ("sortie.wav").exists());
    }

    // The listing: the user's presets in a table of their own after the
    // factory ones, values under the options' names; what is left out on stderr.
    const auto liste = orvanel ({ "presets" });
    ASSERT_EQ (liste.code, 0) << liste.erreurs;
    const auto lignes = juce::StringArray::fromLines (liste.sortie);
    const int debut = lignes.indexOf (utf8 ("Préréglages personnels, dans ") + presetsPersonnels().getFullPathName() + " :");
    int finUsine = -1;
    // Stops at the first match and keeps -1 when there is none. The row it looks for stands for
    // the end of the factory table.
    for (int i = 0; i < lignes.size() && finUsine < 0; ++i)
        finUsine = lignes[i].startsWith (utf8 ("Vérification mono ")) ? i : -1;

    ASSERT_GT (finUsine, 0) << liste.sortie;
    // Also covers a missing heading, whose index would be -1.
    ASSERT_GT (debut, finUsine) << liste.sortie;

    const struct { const char* nom; const Valeurs& valeurs; } personnels[] {
        { "Large doux", LARGE }, { "neutre", LARGE }, { "Serre", SERRE }, { "SERRE", LARGE } };

    for (const auto& p : personnels)
    {
        SCOPED_TRACE (p.nom);
        int trouvees = 0;

        for (int i = debut; i < lignes.size(); ++i)
        {
            // The two spaces stand for the column gap. Names may hold single spaces, so a preset
            // called "Large" would not be taken for the "Large doux" row.
            if (! lignes[i].startsWith (utf8 (p.nom) + "  "))
                continue;

            ++trouvees;
            // The name is cut off before splitting because it may contain spaces itself. The
            // padding between columns leaves empty tokens, which are dropped so that the count is
            // the number of values.
            auto nombres = juce::StringArray::fromTokens (lignes[i].substring (utf8 (p.nom).length()), " ", {});
            nombres.removeEmptyStrings();
            ASSERT_EQ (nombres.size(), orvanel::parametres::NOMBRE) << lignes[i];

            for (int k = 0; k < nombres.size(); ++k)
                EXPECT_EQ (nombres[k].getFloatValue(), p.valeurs[(size_t) k]) << orvanel::parametres::ids()[k];
        }

        // Counting catches a preset that is missing, which the loop alone would pass over, as well
        // as one listed twice.
        EXPECT_EQ (trouvees, 1);
    }

    EXPECT_TRUE (liste.erreurs.contains (utf8 ("le préréglage personnel «\u00a0neutre\u00a0» est masqué par le préréglage d'usine «\u00a0Neutre\u00a0»")));
    EXPECT_TRUE (liste.erreurs.contains (utf8 ("«\u00a0abîmé.xml\u00a0» laissé de côté : le fichier est abîmé ou incomplet"))) << liste.erreurs;
    EXPECT_FALSE (liste.erreurs.contains ("lisez-moi")) << liste.erreurs;
    EXPECT_FALSE (liste.sortie.contains ("lisez-moi"));
}

TEST_F (OutilReglages, PresetsPersonnelsSansXdgDataHome)
{
    // Without an absolute $XDG_DATA_HOME the presets are in the home folder's .local/share.
    const auto maison = fichier ("maison");
    ASSERT_TRUE (orvanel::prereglages::enregistrer ("Large doux", LARGE, maison.getChildFile (utf8 (".local/share/Orvanel/Préréglages"))).wasOk());
    rendre ("tapes.wav", options (LARGE));

    // An empty value and a relative path must both be treated as if the variable were not set.
    for (const char* xdg : { "", "relatif" })
    {
        SCOPED_TRACE (xdg);
        // Calls `executer` directly to choose HOME and XDG_DATA_HOME for the child. `--ecraser`
        // lets the second pass replace the first one's output.
        const auto r = essais::executer (ORVANEL_OUTIL, std::vector<std::string> { "render", "entree.wav", "sortie.wav", "--preset", "Large doux", "--ecraser" },
                                         dossier, { { "HOME", maison.getFullPathName().toStdString() }, { "XDG_DATA_HOME", xdg } });
        ASSERT_EQ (r.code, 0) << r.erreurs;
        EXPECT_TRUE (memes ("sortie.wav", "tapes.wav"));
    }
}
