// The user's presets on disk: where they live, what a name may be, what a
// file in the folder may hold, and that nothing failing loses a preset.

#include "processor/OrvanelProcessor.h"
#include "processor/PreReglages.h"
#include "processor/Programmes.h"
#include "support/DonneesTemporaires.h"
#include "support/Texte.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
    using essais::utf8;
    namespace pr = orvanel::prereglages;

    using essais::DonneesTemporaires;

    /** Without the superuser's right to read and write anything: as
        "nobody" for as long as it lives, when the tests run as root. */
    struct SansPrivilege
    {
        // Only the effective id changes. The real id stays 0, and that is what lets the destructor
        // take root back.
        SansPrivilege()
        {
            // Run by an ordinary user, both ends do nothing: the permission bits already bind that
            // user.
            if (::geteuid() == 0)
            {
                EXPECT_EQ (::seteuid (65534), 0);
            }
        }

        ~SansPrivilege()
        {
            // This asks for the real id, not the effective one: by now the effective id is 65534,
            // and a test on it would never give root back to the tests that follow.
            if (::getuid() == 0)
            {
                EXPECT_EQ (::seteuid (0), 0);
            }
        }
    };

    // The values of a factory program, looked up by its exact name. The index found is used as it
    // is, so `nom` must be a name the factory table holds.
    pr::Valeurs valeursUsine (const char* nom)
    {
        // The copy runs for as long as the program's own table, so `Valeurs` must have at least
        // that many places.
        pr::Valeurs v {};
        const auto& p = orvanel::programmes::USINE[(size_t) orvanel::programmes::trouver (utf8 (nom))];
        std::copy (std::begin (p.valeurs), std::end (p.valeurs), v.begin());
        return v;
    }

    // Keeps the order of the list, so comparing the result with a vector checks the sorting as
    // well as the content.
    std::vector<juce::String> noms (const pr::Liste& l)
    {
        std::vector<juce::String> n;
        for (const auto& p : l.prereglages)
            n.push_back (p.nom);
        return n;
    }
}

TEST (PreReglages, LeDossierSuitXdgDataHome)
{
    // Must come before any call to `dossier()`: the expected path starts at its `base`, and
    // without it the tests would work in the user's real folder.
    DonneesTemporaires donnees;
    EXPECT_EQ (pr::dossier().getFullPathName(), donnees.base.getFullPathName() + utf8 ("/Orvanel/Préréglages"));

    // Unset, or not an absolute path: the folder the base directory spec gives.
    const auto maison = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName();

    for (const char* valeur : { "", "relatif/ailleurs" })
    {
        // The last argument, 1, overwrites what is there. With 0 the variable set for the test
        // would stay, and neither value would be tried.
        setenv ("XDG_DATA_HOME", valeur, 1);
        EXPECT_EQ (pr::dossier().getFullPathName(), maison + utf8 ("/.local/share/Orvanel/Préréglages")) << valeur;
    }

    // With the variable gone, getenv gives null instead of a text, a case the loop above cannot
    // reach.
    unsetenv ("XDG_DATA_HOME");
    EXPECT_EQ (pr::dossier().getFullPathName(), maison + utf8 ("/.local/share/Orvanel/Préréglages"));
}

// One long story: each step works on the files the step before left, so moving or removing a step
// changes what the later lists must hold.
TEST (PreReglages, EnregistrerListerRenommerSupprimer)
{
    DonneesTemporaires donnees;
    const auto dossier = pr::dossier();
    // Two different sets of values, so that a preset read from the wrong file, or not replaced
    // when it should be, shows up.
    const auto voix = valeursUsine ("Voix au centre"), pads = valeursUsine ("Pads très larges");

    // The folder is made by the first save.
    EXPECT_TRUE (pr::lister (dossier).prereglages.empty());
    // ASSERT and not EXPECT for the saves: the lines below dereference what `trouver` returns,
    // which is undefined on an empty optional.
    ASSERT_TRUE (pr::enregistrer (utf8 ("Chant été"), voix, dossier).wasOk());
    ASSERT_TRUE (pr::enregistrer ("  batterie 2 ", pads, dossier).wasOk());
    ASSERT_TRUE (pr::enregistrer ("Batterie 10", voix, dossier).wasOk());

    // The file is the saved state's own XML: a processor loads it as a state.
    const auto fichier = pr::fichierPour (utf8 ("Chant été"), dossier);
    EXPECT_EQ (fichier.getFileName(), utf8 ("Chant été.xml"));
    {
        // A full round trip: the file's XML is wrapped into the binary block a host would hand
        // back, loaded, then saved again.
        OrvanelProcessor p;
        const auto texte = fichier.loadFileAsString();
        juce::MemoryBlock etat;
        juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (texte), etat);
        p.setStateInformation (etat.getData(), (int) etat.getSize());
        EXPECT_EQ (pr::actuelles (p.parametres), voix);

        juce::MemoryBlock sien;
        p.getStateInformation (sien);
        // Compared byte for byte, so the file must have the same elements, order and number format
        // as the processor's own state, not just equal values.
        EXPECT_EQ (sien, etat);
    }

    // Listed by name, numbers in order, whatever the case; trimmed names.
    auto liste = pr::lister (dossier);
    // Plain character order would put "Batterie 10" first, twice over: "B" (66) sorts before "b"
    // (98), and the "1" of 10 before the "2".
    EXPECT_EQ (noms (liste), (std::vector<juce::String> { "batterie 2", "Batterie 10", utf8 ("Chant été") }));
    EXPECT_TRUE (liste.notes.isEmpty());
    EXPECT_EQ (liste.prereglages[0].valeurs, pads);
    ASSERT_TRUE (pr::trouver (utf8 ("Chant été"), dossier).has_value());
    EXPECT_EQ (pr::trouver (utf8 ("Chant été"), dossier)->valeurs, voix);
    EXPECT_FALSE (pr::trouver ("absent", dossier).has_value());
    // A name that climbs out of the folder gets the same empty answer as a name no file has.
    EXPECT_FALSE (pr::trouver ("../Orvanel", dossier).has_value());

    // Renaming onto an existing name asks first: refused unless replacing.
    const auto chant = *pr::trouver (utf8 ("Chant été"), dossier);
    // The third argument is the permission to replace. The next lines check that a refusal left
    // both presets as they were, the one to rename and the one in its way.
    const auto refus = pr::renommer (chant, "batterie 2", false);
    EXPECT_TRUE (refus.failed());
    EXPECT_EQ (refus.getErrorMessage(), utf8 ("Un préréglage «\u00a0batterie 2\u00a0» existe déjà."));
    EXPECT_EQ (pr::trouver ("batterie 2", dossier)->valeurs, pads);
    EXPECT_TRUE (fichier.existsAsFile());

    // `chant` still describes a file on disk, since the refused rename moved nothing, so it can be
    // used again here.
    ASSERT_TRUE (pr::renommer (chant, "Voix lead", false).wasOk());
    EXPECT_FALSE (fichier.exists());
    EXPECT_EQ (pr::trouver ("Voix lead", dossier)->valeurs, voix);

    // With replacing allowed, "batterie 2" goes from the values of `pads` to those of `voix`, and
    // "Voix lead" disappears: three presets become two.
    ASSERT_TRUE (pr::renommer (*pr::trouver ("Voix lead", dossier), "batterie 2", true).wasOk());
    EXPECT_EQ (pr::trouver ("batterie 2", dossier)->valeurs, voix);
    EXPECT_EQ (noms (pr::lister (dossier)), (std::vector<juce::String> { "batterie 2", "Batterie 10" }));

    // A preset renamed elsewhere in the meantime says so.
    const auto perime = *pr::trouver ("Batterie 10", dossier);
    ASSERT_TRUE (pr::renommer (perime, "Batterie 11", false).wasOk());
    EXPECT_EQ (pr::renommer (perime, "Batterie 12", false).getErrorMessage(),
               utf8 ("Le préréglage «\u00a0Batterie 10\u00a0» n'existe plus : il a été renommé ou supprimé entre-temps."));
    // Puts the old name back, because the lists expected below still hold "Batterie 10".
    ASSERT_TRUE (pr::renommer (*pr::trouver ("Batterie 11", dossier), "Batterie 10", false).wasOk());

    // Only ".xml" as a save writes it: "Nom.XML" would be a second "Nom".
    dossier.getChildFile ("Autre.XML").replaceWithText (pr::texte (voix));
    // The file was written directly, with the text of a good preset, so its extension is the one
    // thing that can keep it out of the list.
    EXPECT_EQ (noms (pr::lister (dossier)), (std::vector<juce::String> { "batterie 2", "Batterie 10" }));

    ASSERT_TRUE (pr::supprimer (*pr::trouver ("Batterie 10", dossier)).wasOk());
    EXPECT_EQ (noms (pr::lister (dossier)), (std::vector<juce::String> { "batterie 2" }));
}

TEST (PreReglages, NomsRefuses)
{
    DonneesTemporaires donnees;
    const auto dossier = pr::dossier();

    // `debut` is matched as a beginning only, so the rest of a message can be reworded without
    // touching this table.
    struct Cas { juce::String nom; const char* debut; };
    // The last two cases hit different limits. 65 "é" take 130 bytes and are refused for their
    // count of characters. 63 guitars, at four bytes each, take 252, and ".xml" makes 256, one
    // byte too many. The characters 0x85 and 0x2028 are line breaks outside ASCII, which a test
    // for codes under 32 would let through.
    const Cas cas[] {
        { "", "Donne un nom" },
        { "   ", "Donne un nom" },
        { "a/b", "Un nom de préréglage ne peut pas contenir « / »" },
        { "../dehors", "Un nom de préréglage ne peut pas contenir « / »" },
        { "a\\b", "Un nom de préréglage ne peut pas contenir « / »" },
        { "ligne\nsuite", "Un nom de préréglage ne peut pas contenir de caractère de contrôle" },
        { "tab\tulation", "Un nom de préréglage ne peut pas contenir de caractère de contrôle" },
        { juce::String::charToString (0x85) + "x", "Un nom de préréglage ne peut pas contenir de caractère de contrôle" },
        { juce::String::charToString (0x2028), "Un nom de préréglage ne peut pas contenir de caractère de contrôle" },
        { ".cache", "Un nom de préréglage ne peut pas commencer par un point" },
        { "..", "Un nom de préréglage ne peut pas commencer par un point" },
        { juce::String::repeatedString ("é", 65), "Ce nom est trop long : 64 caractères au plus" },
        // Under 64 characters, but past the 255 bytes a file name may take.
        { juce::String::repeatedString (utf8 ("\U0001F3B8"), 63), "Ce nom est trop long" },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        EXPECT_TRUE (pr::refusNom (c.nom).startsWith (utf8 (c.debut))) << pr::refusNom (c.nom);
        const auto r = pr::enregistrer (c.nom, valeursUsine ("Neutre"), dossier);
        EXPECT_TRUE (r.failed());
        // The save must refuse with the very words of `refusNom`, so a caller that checks a name
        // first and one that just saves give the user the same reason.
        EXPECT_EQ (r.getErrorMessage(), pr::refusNom (c.nom));
    }

    // Nothing was written anywhere, not even the folder.
    EXPECT_FALSE (dossier.exists());
    // Counting from the base also catches "../dehors", which would have landed one level above the
    // preset folder.
    EXPECT_EQ (donnees.base.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    // The limit from its other side: 64 characters pass where 65 fail. Characters that some other
    // systems forbid in file names are accepted.
    for (const auto& bon : { juce::String::repeatedString ("é", 64), utf8 ("Voix « lead » : 2 (été)"), juce::String ("*?<>|") })
        EXPECT_TRUE (pr::refusNom (bon).isEmpty()) << bon;

    // The longest name a file holds: saved, and listed under that name.
    const auto guitares = juce::String::repeatedString (utf8 ("\U0001F3B8"), 62);
    EXPECT_TRUE (pr::refusNom (guitares).isEmpty());
    EXPECT_TRUE (pr::enregistrer (guitares, valeursUsine ("Neutre"), dossier).wasOk());
    EXPECT_EQ (noms (pr::lister (dossier)), std::vector<juce::String> { guitares });
}

// One good preset among eleven bad entries: the good one must still be listed, and each bad one
// must be explained by a note of its own.
TEST (PreReglages, LesFichiersAbimesSontLaissesDeCote)
{
    DonneesTemporaires donnees;
    const auto dossier = pr::dossier();
    ASSERT_TRUE (pr::enregistrer ("Bon", valeursUsine ("Mix plus large"), dossier).wasOk());
    // The damaged copies are cut or changed from this text in one place each, so that a single
    // reason can apply to each.
    const auto bon = pr::fichierPour ("Bon", dossier).loadFileAsString();

    // `faire` receives the path and creates the bad entry there. `raison` is the part of the note
    // between the fixed words and the full stop.
    struct Cas { const char* fichier; std::function<void (const juce::File&)> faire; const char* raison; };
    // "Tube.xml" is a named pipe that nobody writes to: a plain open for reading would wait for
    // ever, so the listing has to look at the kind of entry before opening it. "1e999" is a
    // well-formed number too large for a double, so it turns into infinity. An ASSERT in one of
    // these lambdas leaves the lambda, not the test.
    const Cas cas[] {
        { "Vide.xml",       [] (const juce::File& f) { f.create(); },                                        "le fichier est vide" },
        { "Coupé.xml",      [&] (const juce::File& f) { f.replaceWithText (bon.substring (0, bon.length() / 2)); },
                                                                                                             "le fichier est abîmé ou incomplet" },
        { "Autre.xml",      [] (const juce::File& f) { f.replaceWithText ("<AUTRE><PARAM id=\"coupe1\" value=\"100\"/></AUTRE>"); },
                                                                                                             "ce n'est pas un fichier de réglages d'Orvanel" },
        { "Texte.xml",      [] (const juce::File& f) { f.replaceWithText ("bonjour"); },                     "ce n'est pas un fichier de réglages d'Orvanel" },
        { "NaN.xml",        [&] (const juce::File& f) { f.replaceWithText (bon.replace ("value=\"15.0\"", "value=\"nan\"")); },
                                                                                                             "la valeur de «\u00a0elargir2\u00a0» n'est pas un nombre" },
        { "Infini.xml",     [&] (const juce::File& f) { f.replaceWithText (bon.replace ("value=\"120.0\"", "value=\"1e999\"")); },
                                                                                                             "la valeur de «\u00a0coupe1\u00a0» n'est pas un nombre" },
        { "Incomplet.xml",  [&] (const juce::File& f) { f.replaceWithText (bon.replace ("id=\"mono4\"", "id=\"autre\"")); },
                                                                                                             "il y manque le réglage «\u00a0mono4\u00a0»" },
        { "Dossier.xml",    [] (const juce::File& f) { f.createDirectory(); },                               "c'est un dossier" },
        { "Tube.xml",       [] (const juce::File& f) { ASSERT_EQ (::mkfifo (f.getFullPathName().toRawUTF8(), 0644), 0); },
                                                                                                             "ce n'est pas un fichier ordinaire" },
        { "Perdu.xml",      [] (const juce::File& f) { ASSERT_EQ (::symlink ("/nulle/part", f.getFullPathName().toRawUTF8()), 0); },
                                                                                                             "fichier introuvable" },
        { "Fermé.xml",      [&] (const juce::File& f) { f.replaceWithText (bon); ::chmod (f.getFullPathName().toRawUTF8(), 0); },
                                                                                                             "permission refusée" },
    };

    // `replace` gives the text back unchanged when it finds nothing. Without this check, a new
    // number format would turn three of the bad files into good presets, and the failures would
    // point elsewhere.
    ASSERT_TRUE (bon.contains ("value=\"15.0\"") && bon.contains ("value=\"120.0\"") && bon.contains ("id=\"mono4\""));

    for (const auto& c : cas)
        c.faire (dossier.getChildFile (utf8 (c.fichier)));

    // Names that are not a preset's are not ours: passed over in silence.
    dossier.getChildFile ("notes.txt").replaceWithText ("rien");
    dossier.getChildFile (".orvanel-1234.tmp").replaceWithText ("rien");

    ::chmod (donnees.base.getFullPathName().toRawUTF8(), 0755);
    ::chmod (dossier.getParentDirectory().getFullPathName().toRawUTF8(), 0755);
    // Root reads even a file of mode 0, so "Fermé.xml" needs the privilege dropped. The lambda
    // drops it for the listing alone. The two folders above were opened to 0755 first, or "nobody"
    // could not get as far as the presets.
    const auto liste = [&] { SansPrivilege sans; return pr::lister (dossier); }();

    EXPECT_EQ (noms (liste), (std::vector<juce::String> { "Bon" }));
    // The exact count also proves the silence: a note about "notes.txt" or the temporary file
    // would make one too many.
    ASSERT_EQ (liste.notes.size(), (int) std::size (cas));

    for (const auto& c : cas)
    {
        // The first case, for example, expects: «Vide.xml» laissé de côté : le fichier est vide.
        const auto attendue = utf8 ("«\u00a0") + utf8 (c.fichier) + utf8 ("\u00a0» laissé de côté : ") + utf8 (c.raison) + ".";
        EXPECT_TRUE (liste.notes.contains (attendue)) << attendue << "\n" << liste.notes.joinIntoString ("\n");
    }

    // A preset with the name of a folder cannot be written over it.
    const auto r = pr::enregistrer ("Dossier", valeursUsine ("Neutre"), dossier);
    EXPECT_TRUE (r.failed());
    EXPECT_TRUE (r.getErrorMessage().contains ("un dossier porte ce nom")) << r.getErrorMessage();
}

TEST (PreReglages, UnEchecNePerdRien)
{
    DonneesTemporaires donnees;
    const auto dossier = pr::dossier();
    const auto voix = valeursUsine ("Voix au centre");
    ASSERT_TRUE (pr::enregistrer ("Voix", voix, dossier).wasOk());
    // The raw text is kept, not the values, so that even a rewrite with equal values but another
    // layout would be noticed.
    const auto avant = pr::fichierPour ("Voix", dossier).loadFileAsString();

    // A folder that cannot be written: the old preset stays whole, the
    // failure is said in French and nothing is left behind.
    ::chmod (donnees.base.getFullPathName().toRawUTF8(), 0755);
    ::chmod (dossier.getParentDirectory().getFullPathName().toRawUTF8(), 0755);
    ::chmod (dossier.getFullPathName().toRawUTF8(), 0555);
    {
        // Root passes over the 0555 mode, and all three operations would succeed. The block's end
        // gives the privilege back before the folder is reopened.
        SansPrivilege sans;
        // Mode 0555 forbids adding, renaming or removing entries, not writing into a file already
        // there. A save that rewrote its file in place could therefore succeed for the file's
        // owner, and lose the preset if it stopped halfway.
        const auto r = pr::enregistrer ("Voix", valeursUsine ("Pads très larges"), dossier);
        EXPECT_TRUE (r.failed());
        EXPECT_TRUE (r.getErrorMessage().startsWith (utf8 ("Le préréglage n'a pas été enregistré : "))) << r.getErrorMessage();
        EXPECT_TRUE (r.getErrorMessage().contains (utf8 ("permission refusée"))) << r.getErrorMessage();

        // The folder can still be read, so `trouver` finds the preset, and only the rename itself
        // can fail.
        const auto renomme = pr::renommer (*pr::trouver ("Voix", dossier), "Autre", false);
        EXPECT_TRUE (renomme.failed());
        EXPECT_EQ (renomme.getErrorMessage(), utf8 ("Impossible de renommer «\u00a0Voix\u00a0» : permission refusée."));

        // Deleting a file depends on the rights of its folder, not on those of the file.
        const auto supprime = pr::supprimer (*pr::trouver ("Voix", dossier));
        EXPECT_TRUE (supprime.failed());
        EXPECT_EQ (supprime.getErrorMessage(), utf8 ("Impossible de supprimer «\u00a0Voix\u00a0» : permission refusée."));
    }

    ::chmod (dossier.getFullPathName().toRawUTF8(), 0755);
    EXPECT_EQ (pr::fichierPour ("Voix", dossier).loadFileAsString(), avant);
    // Hidden files are counted too, so a forgotten temporary file would make two, as would an
    // "Autre.xml" from the refused rename.
    EXPECT_EQ (dossier.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);

    // A folder that cannot be made: a file holds its place.
    const auto bloque = donnees.base.getChildFile ("bloque");
    bloque.replaceWithText ("un fichier");
    const auto r = pr::enregistrer ("Voix", voix, bloque.getChildFile ("Orvanel"));
    EXPECT_TRUE (r.failed());
    EXPECT_TRUE (r.getErrorMessage().startsWith (utf8 ("Impossible de créer le dossier "))) << r.getErrorMessage();
    // The save must not clear its way by replacing the file with a folder.
    EXPECT_EQ (bloque.loadFileAsString(), "un fichier");
}

TEST (PreReglages, LireUnFichierDeReglages)
{
    // A host's saved state block reads as the preset it holds; the text
    // alone too. Values out of range are what a host's setting would make of them.
    OrvanelProcessor p;
    // Chosen before the state is taken, so the block holds this program's values and not those of
    // a new processor.
    p.setCurrentProgram (orvanel::programmes::trouver (utf8 ("Bus de batterie")));
    juce::MemoryBlock etat;
    p.getStateInformation (etat);

    // `lire` works on bytes and a size, and gives either the values or a reason, which is printed
    // if the values are missing.
    const auto lu = pr::lire (etat.getData(), etat.getSize());
    ASSERT_TRUE (lu.valeurs.has_value()) << lu.raison;
    EXPECT_EQ (*lu.valeurs, pr::actuelles (p.parametres));

    const auto texte = pr::texte (valeursUsine ("Neutre")).replace ("value=\"120.0\"", "value=\"-5\"").toStdString();
    const auto horsPlage = pr::lire (texte.data(), texte.size());
    ASSERT_TRUE (horsPlage.valeurs.has_value()) << horsPlage.raison;
    // Place 0 is "coupe1", whose -5 is brought up to 30, the bottom of its range: out of range is
    // corrected, whereas "nan" refuses the whole file.
    EXPECT_EQ ((*horsPlage.valeurs)[0], 30.0f);

    // A block whose header claims more than it holds is cut short.
    auto coupe = etat;
    // Only the end goes. The header at the start still announces the full length, so `lire` must
    // check that length against the size it was given.
    coupe.setSize (etat.getSize() - 10);
    EXPECT_EQ (pr::lire (coupe.getData(), coupe.getSize()).raison, utf8 ("le fichier est abîmé ou incomplet"));
    // A null pointer with size 0 is a valid call and must be answered without reading anything.
    EXPECT_EQ (pr::lire (nullptr, 0).raison, utf8 ("le fichier est vide"));

    // Bytes that are no UTF-8 in the first line, cut short: read as bytes, never past them.
    std::string brut = "\n  <PARAM id=\"elargir2\" ";
    // 0x80 can only continue a character, and none was begun. The final 0xE2 opens a three-byte
    // character whose other two bytes are missing, so a decoder that believed it would read beyond
    // the end.
    brut.append (60, '\x80');
    brut += "\xe2";
    // A vector, because a std::string keeps a zero after its last byte, and that zero could hide a
    // read past the end.
    const auto abime = std::vector<char> (brut.begin(), brut.end());
    EXPECT_EQ (pr::lire (abime.data(), abime.size()).raison, utf8 ("le fichier est abîmé ou incomplet"));
}
