// `orvanel` given hostile paths and names: it never destroys an input,
// replaces what is not a regular file, hangs on a file type or crashes on a
// name; every refusal is one French line.

#include "FluxEntree.h"
#include "link/LectureJson.h"
#include "support/DossierOutil.h"
#include "support/Signaux.h"
#include "support/Texte.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    using essais::utf8;

    class OutilChemins : public essais::DossierOutil
    {
    protected:
        void SetUp() override
        {
            // Three seconds: enough for analyse to hear something.
            ecrire ("a.wav", essais::bruitParBande (48000, 3, { 0.8, 0.6, 0.4, 0.3 }, { 0.3, 0.2, 0.2, 0.1 }));
            empreinte = contenu ("a.wav");
        }

        std::string contenu (const juce::String& nom) const
        {
            juce::MemoryBlock octets;
            fichier (nom).loadFileAsData (octets);
            return { static_cast<const char*> (octets.getData()), octets.getSize() };
        }

        std::string chemin (const std::string& nom) const { return dossier.getFullPathName().toStdString() + "/" + nom; }

        /** A copy of a.wav under a name given as bytes. */
        void copier (const std::string& nom) const
        {
            const int d = ::open (chemin (nom).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ASSERT_GE (d, 0) << nom;
            ASSERT_EQ (::write (d, empreinte.data(), empreinte.size()), (ssize_t) empreinte.size());
            ::close (d);
        }

        /** The tool run with a time limit: a hang ends as code 124. */
        essais::Execution limite (std::vector<std::string> arguments)
        {
            arguments.insert (arguments.begin(), { "10", ORVANEL_OUTIL });
            return essais::executer ("/usr/bin/timeout", arguments, dossier);
        }

        std::string empreinte;
    };

    int lignesNonVides (const juce::String& texte)
    {
        int n = 0;
        for (const auto& l : juce::StringArray::fromLines (texte))
            n += l.isNotEmpty() && ! l.startsWith ("JUCE v") ? 1 : 0;
        return n;
    }
}

TEST_F (OutilChemins, AutresNomsDeLEntreeEnSortie)
{
    // Symbolic link, hard link, linked folder: the output would be the input.
    ASSERT_EQ (::symlink ("a.wav", chemin ("lien.wav").c_str()), 0);
    ASSERT_EQ (::link (chemin ("a.wav").c_str(), chemin ("dur.wav").c_str()), 0);
    ASSERT_EQ (::symlink (".", chemin ("moi").c_str()), 0);
    fichier ("entrees").createDirectory();
    copier ("entrees/b.wav");
    ASSERT_EQ (::symlink ("entrees", chemin ("sorties").c_str()), 0);

    // "profond/../a.wav" through the link is profond/a.wav for the system,
    // whatever the text says: read as ./a.wav, the render replaced its input.
    fichier ("profond/x").createDirectory();
    copier ("profond/a.wav");
    ASSERT_EQ (::symlink ("profond/x", chemin ("sous").c_str()), 0);

    struct Cas { const char* nom; std::vector<std::string> arguments; int code; const char* message; const char* garde; };
    const Cas cas[] {
        { "lien vers l'entrée", { "render", "lien.wav", "a.wav", "--elargir3", "50" }, 2, "la sortie doit être un autre fichier que l'entrée", "a.wav" },
        { "entrée par un lien", { "render", "a.wav", "lien.wav" }, 2, "la sortie doit être un autre fichier que l'entrée", "a.wav" },
        { "lien dur", { "render", "a.wav", "dur.wav" }, 2, "la sortie doit être un autre fichier que l'entrée", "a.wav" },
        { "dossier lié", { "render", "moi/a.wav", "a.wav" }, 2, "la sortie doit être un autre fichier que l'entrée", "a.wav" },
        { "dossier de sortie lié, --ecraser", { "render", "entrees/b.wav", "--sortie", "sorties", "--ecraser" }, 1,
          "la sortie remplacerait un fichier d'entrée", "entrees/b.wav" },
        { "lot par deux noms d'un fichier", { "render", "a.wav", "moi/a.wav", "--sortie", ".", "--ecraser" }, 1,
          "la sortie remplacerait un fichier d'entrée", "a.wav" },
        { "« .. » après un dossier lié", { "render", "sous/../a.wav", "profond/a.wav", "--preset", "neutre" }, 2,
          "la sortie doit être un autre fichier que l'entrée", "profond/a.wav" },
        { "« .. » sous un dossier absent", { "render", "absent/../a.wav", "b.wav" }, 2, "dossier introuvable", "a.wav" },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        auto arguments = c.arguments;
        arguments.push_back ("--quiet");
        const auto r = orvanelOctets (arguments);

        EXPECT_EQ (r.code, c.code) << r.erreurs;
        EXPECT_TRUE (r.erreurs.contains (utf8 (c.message))) << r.erreurs;
        EXPECT_EQ (contenu (c.garde), empreinte);
    }
}

TEST_F (OutilChemins, SeulsDesFichiersOrdinaires)
{
    ASSERT_EQ (::mkfifo (chemin ("tube.wav").c_str(), 0600), 0);
    fichier ("vide.wav").createDirectory();
    fichier ("plein").createDirectory();
    copier ("plein/c.wav");
    ASSERT_EQ (::symlink ("nulle-part.wav", chemin ("mort.wav").c_str()), 0);

    struct stat avant {};
    ASSERT_EQ (::stat ("/dev/null", &avant), 0);

    struct Cas { const char* nom; std::vector<std::string> arguments; int code; const char* message; };
    const Cas cas[] {
        { "périphérique en sortie", { "render", "a.wav", "/dev/null" }, 2, "ce n'est pas un fichier ordinaire" },
        { "FIFO en sortie", { "render", "a.wav", "tube.wav" }, 2, "ce n'est pas un fichier ordinaire" },
        { "dossier vide en sortie", { "render", "a.wav", "vide.wav" }, 2, "la sortie est un dossier" },
        { "dossier plein en sortie", { "render", "a.wav", "plein" }, 2, "la sortie est un dossier" },
        { "FIFO en entrée", { "render", "tube.wav", "s.wav" }, 2, "ce n'est pas un fichier ordinaire" },
        { "FIFO dans un lot", { "analyse", "a.wav", "tube.wav" }, 2, "ce n'est pas un fichier ordinaire" },
        { "périphérique en entrée", { "analyse", "/dev/zero" }, 2, "ce n'est pas un fichier ordinaire" },
        { "--sortie sur un fichier", { "render", "a.wav", "--sortie", "a.wav" }, 2, "--sortie attend un dossier" },
        { "--sortie sans valeur", { "render", "a.wav", "--sortie", "--quiet" }, 2, "--sortie attend un dossier" },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        const auto r = limite (c.arguments);

        EXPECT_EQ (r.code, c.code) << r.erreurs;
        EXPECT_TRUE (r.erreurs.contains (utf8 (c.message))) << r.erreurs;
        EXPECT_EQ (lignesNonVides (r.erreurs), 1) << r.erreurs;
    }

    struct stat apres {};
    ASSERT_EQ (::stat ("/dev/null", &apres), 0);
    EXPECT_TRUE (S_ISCHR (apres.st_mode));
    EXPECT_EQ (apres.st_rdev, avant.st_rdev);
    EXPECT_TRUE (fichier ("vide.wav").isDirectory());
    EXPECT_FALSE (fichier ("--quiet").exists());
    EXPECT_EQ (contenu ("a.wav"), empreinte);

    // A link that leads nowhere is a name already taken: a batch leaves it
    // alone without --ecraser; a single render replaces the link itself,
    // never creating what it points to.
    fichier ("sorties").createDirectory();
    ASSERT_EQ (::symlink ("../nulle-part.wav", chemin ("sorties/a.wav").c_str()), 0);
    const auto lot = orvanelOctets ({ "render", "a.wav", "--sortie", "sorties", "--quiet" });
    EXPECT_EQ (lot.code, 1) << lot.erreurs;
    EXPECT_TRUE (lot.erreurs.contains (utf8 ("la sortie existe déjà"))) << lot.erreurs;

    const auto r = orvanelOctets ({ "render", "a.wav", "mort.wav", "--quiet" });
    EXPECT_EQ (r.code, 0) << r.erreurs;
    struct stat mort {};
    ASSERT_EQ (::lstat (chemin ("mort.wav").c_str(), &mort), 0);
    EXPECT_TRUE (S_ISREG (mort.st_mode));
    EXPECT_FALSE (fichier ("nulle-part.wav").exists());
}

TEST_F (OutilChemins, NomsQuiNeSontPasDeLUtf8)
{
    // Latin-1 and stray bytes: each such file is refused by its own line,
    // its name escaped; the others go through.
    fichier ("lot").createDirectory();
    copier ("lot/bon.wav");

    for (const char* nom : { "lot/\x80.wav", "lot/\xe0 la plage.wav", "lot/fin\xff.WAV" })
        copier (nom);

    const auto rendu = orvanelOctets ({ "render", "lot", "--sortie", "rendus", "--quiet" });
    EXPECT_EQ (rendu.code, 1) << rendu.erreurs;
    EXPECT_TRUE (fichier ("rendus/bon.wav").existsAsFile());
    EXPECT_EQ (fichier ("rendus").getNumberOfChildFiles (juce::File::findFiles), 1);

    for (const char* echappe : { "lot/\\x80.wav", "lot/\\xe0 la plage.wav", "lot/fin\\xff.WAV" })
        EXPECT_TRUE (rendu.erreurs.contains (echappe + juce::String (" : ") + utf8 ("nom de fichier qui n'est pas de l'UTF-8"))) << rendu.erreurs;

    EXPECT_TRUE (rendu.erreurs.contains (utf8 ("4 fichiers en "))) << rendu.erreurs;
    EXPECT_TRUE (rendu.erreurs.contains (utf8 ("1 réussi, 3 en échec"))) << rendu.erreurs;

    const auto analyse = orvanelOctets ({ "analyse", "lot", "--quiet" });
    EXPECT_EQ (analyse.code, 1);
    EXPECT_TRUE (analyse.sortie.contains ("== lot/bon.wav ==")) << analyse.sortie;

    // One file, in or out: a usage error that names it, and nothing written.
    const auto longNom = "\xe0" + std::string (200, 'A') + ".wav";

    for (const auto& arguments : { std::vector<std::string> { "render", "a.wav", longNom },
                                   std::vector<std::string> { "render", "a.wav", "o\xe0.wav" },
                                   std::vector<std::string> { "render", "\xe0 la plage.wav", "s.wav" } })
    {
        const auto r = orvanelOctets (arguments);
        EXPECT_EQ (r.code, 2) << r.erreurs;
        EXPECT_TRUE (r.erreurs.contains ("\\xe0")) << r.erreurs;
        EXPECT_EQ (lignesNonVides (r.erreurs), 1) << r.erreurs;
    }

    EXPECT_EQ (dossier.getNumberOfChildFiles (juce::File::findFiles), 1); // a.wav alone
}

TEST_F (OutilChemins, NomsOrdinairesQuiGenaient)
{
    // A long name (the temporary one must still fit), a name starting with
    // '~' (no home folder), a file called -h after "--", capitals and .aifc
    // in a folder, a preset's accented capitals.
    copier ("~t.wav");
    copier ("-h");
    fichier ("casse").createDirectory();

    for (const char* nom : { "casse/PISTE1.WAV", "casse/B.Wave", "casse/c.AIF", "casse/d.aifc" })
        fichier ("a.wav").copyFileTo (fichier (nom));

    const auto nomLong = std::string (246, 'n') + ".wav";

    struct Cas { const char* nom; std::vector<std::string> arguments; const char* sortie; };
    const Cas cas[] {
        { "nom de 250 octets", { "render", "--quiet", "a.wav", nomLong }, nullptr },
        { "tilde", { "render", "--quiet", "~t.wav", "~s.wav" }, "~s.wav" },
        { "fichier nommé -h", { "render", "--quiet", "--", "-h", "h.wav" }, "h.wav" },
        { "majuscules accentuées", { "render", "--quiet", "a.wav", "v.wav", "--preset", "VÉRIFICATION MONO" }, "v.wav" },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        const auto r = orvanelOctets (c.arguments);
        EXPECT_EQ (r.code, 0) << r.erreurs;
        EXPECT_TRUE (fichier (c.sortie != nullptr ? c.sortie : nomLong).existsAsFile());
    }

    const auto aide = orvanelOctets ({ "render", "-h" });
    EXPECT_EQ (aide.code, 0);
    EXPECT_TRUE (aide.sortie.contains ("--sortie DOSSIER"));

    const auto lot = orvanelOctets ({ "render", "casse", "--sortie", "casse-rendue", "--quiet" });
    EXPECT_EQ (lot.code, 0) << lot.erreurs;
    EXPECT_EQ (fichier ("casse-rendue").getNumberOfChildFiles (juce::File::findFiles), 4);
}

TEST_F (OutilChemins, TextesSursPourLeTerminalEtLeJson)
{
    // Names holding every control character a file name can hold: the
    // summary shows them escaped, with their folder; --json stays JSON.
    fichier ("d1").createDirectory();
    fichier ("d2").createDirectory();
    std::vector<std::string> noms;

    for (int c = 1; c < 0x20; ++c)
        noms.push_back ("d1/c" + std::string (1, (char) c) + ".wav");

    noms.push_back ("d1/del\x7f.wav");
    noms.push_back ("d1/c1\xc2\x85\xc2\x9b.wav");

    for (const auto& n : noms)
        copier (n);

    std::sort (noms.begin(), noms.end()); // the order a folder's files are taken in

    // The same name in two folders, one of them a file that cannot be read.
    fichier ("d1/meme.wav").replaceWithText ("pas de l'audio");
    copier ("d2/meme.wav");

    const auto json = orvanelOctets ({ "analyse", "d1", "d2", "--json", "--quiet" });
    EXPECT_EQ (json.code, 1);
    // Strict JSON (the link's reader refuses anything else), holding every name.
    const auto sortie = json.sortie.trim();
    ASSERT_TRUE (quilmet::reseau::lireJson (sortie.toRawUTF8(), sortie.getNumBytesAsUTF8()).isArray()) << json.sortie;
    const auto lu = juce::JSON::parse (sortie);
    ASSERT_EQ (lu.size(), (int) noms.size() + 2);

    for (int i = 0; i < (int) noms.size(); ++i)
        EXPECT_TRUE (lu[i]["fichier"].toString().endsWith (juce::String::fromUTF8 (noms[(size_t) i].c_str() + 2))) << i;

    for (int c = 1; c < 0x20; ++c)
        EXPECT_FALSE (json.sortie.containsChar ((juce::juce_wchar) c) && c != '\n') << c;

    const auto bilan = json.erreurs;
    EXPECT_TRUE (bilan.contains ("d1/meme.wav : ")) << bilan;
    EXPECT_FALSE (bilan.contains ("d2/meme.wav : ")) << bilan;

    for (int c = 1; c < 0x20; ++c)
        EXPECT_FALSE (c != '\n' && bilan.containsChar ((juce::juce_wchar) c)) << c;

    EXPECT_FALSE (bilan.containsChar (0x7f) || bilan.containsChar (0x85) || bilan.containsChar (0x9b));

    // Names and values in the one-line errors of the command line too.
    for (const auto& arguments : std::vector<std::vector<std::string>> {
             { "render", "absent\x1b[31m\n.wav", "o.wav" }, { "render", "d2/meme.wav", "x\x1b]0;T\a.txt" },
             { "render", "d2/meme.wav", "o.wav", "--preset", "a\x1b[2J" }, { "render", "d2/meme.wav", "o.wav", "--coupe1", "1\x1b[2J" } })
    {
        const auto r = orvanelOctets (arguments);
        EXPECT_NE (r.code, 0);
        EXPECT_TRUE (r.erreurs.contains ("\\x1b")) << r.erreurs;

        for (int c = 1; c < 0x20; ++c)
            EXPECT_FALSE (c != '\n' && r.erreurs.containsChar ((juce::juce_wchar) c)) << c << " " << r.erreurs;
    }
}

TEST_F (OutilChemins, UneEcritureQuiEchoueDitPourquoi)
{
    // A file size limit makes every write past it fail (EFBIG), as a full
    // disk would: one French line naming the output and the reason, the
    // tool's code 1, and no temporary file left.
    // The shell does not set the limit's signal aside: the tool must.
    const auto r = essais::executer ("/bin/sh", juce::StringArray {
        "-c", "ulimit -f 64; exec \"$0\" render a.wav sortie.wav --elargir3 50 --quiet", ORVANEL_OUTIL }, dossier);

    EXPECT_EQ (r.code, 1) << r.erreurs;
    EXPECT_TRUE (r.erreurs.contains (utf8 ("écriture impossible (fichier trop grand pour ce système de fichiers) : ")
                                     + fichier ("sortie.wav").getFullPathName())) << r.erreurs;
    EXPECT_EQ (lignesNonVides (r.erreurs), 1) << r.erreurs;
    seulement ({ "a.wav" });

    // Replacing a file that exists, the same failure leaves it as it was:
    // the render goes to a temporary file, never into the old one.
    const juce::String ancien ("l'ancienne sortie, intacte");
    ASSERT_TRUE (fichier ("sortie.wav").replaceWithText (ancien));
    const auto remplacement = essais::executer ("/bin/sh", juce::StringArray {
        "-c", "ulimit -f 64; exec \"$0\" render a.wav sortie.wav --ecraser --elargir3 50 --quiet", ORVANEL_OUTIL }, dossier);
    EXPECT_EQ (remplacement.code, 1) << remplacement.erreurs;
    EXPECT_TRUE (remplacement.erreurs.contains (utf8 ("écriture impossible"))) << remplacement.erreurs;
    EXPECT_EQ (fichier ("sortie.wav").loadFileAsString(), ancien);
    seulement ({ "a.wav", "sortie.wav" });

    // A report that cannot be written is a failure, not a silent success.
    for (const char* commande : { "presets", "analyse a.wav --json --quiet", "--help" })
    {
        const auto plein = essais::executer ("/bin/sh", juce::StringArray {
            "-c", "exec \"$0\" " + juce::String (commande) + " > /dev/full", ORVANEL_OUTIL }, dossier);
        EXPECT_EQ (plein.code, 1) << commande;
        EXPECT_TRUE (plein.erreurs.contains (utf8 ("impossible d'écrire la sortie : disque plein"))) << plein.erreurs;
    }
}

TEST_F (OutilChemins, UnFichierRemplaceGardeSesDroits)
{
    // A private file replaced by a render stays private.
    copier ("prive.wav");
    ASSERT_EQ (::chmod (chemin ("prive.wav").c_str(), 0600), 0);
    ASSERT_EQ (orvanel ({ "render", "a.wav", "prive.wav", "--quiet" }).code, 0);

    struct stat s {};
    ASSERT_EQ (::stat (chemin ("prive.wav").c_str(), &s), 0);
    EXPECT_EQ (s.st_mode & 07777, 0600u);
    EXPECT_NE (contenu ("prive.wav"), empreinte);
}

TEST (FluxEntree, UneFifoEstRefuseeSansAttendre)
{
    // A FIFO put where a file was, after its name was checked: opening it
    // must not wait for a writer that never comes.
    const auto dossier = essais::dossierTemporaire ("orvanel-fifo");
    ASSERT_TRUE (dossier.isDirectory());
    const auto fifo = dossier.getChildFile ("z.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    auto ouverture = std::async (std::launch::async, [fifo] { return outil::FluxEntree::ouvrir (fifo) == nullptr; });
    const bool fini = ouverture.wait_for (std::chrono::seconds (5)) == std::future_status::ready;

    // A blocked open ends once a writer shows up.
    if (! fini)
        ::close (::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK));

    EXPECT_TRUE (fini);
    EXPECT_TRUE (ouverture.get());
    dossier.deleteRecursively();
}
