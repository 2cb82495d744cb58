/*
 * Turns complete sets of parameter values into small XML files, one per name, and reads them back.
 * Reading ends in a Lecture: either a full set of values or a French reason, never both. Names
 * must pass refusNom before fichierPour makes a path of them. No list is kept between calls, so
 * renaming and writing lean on what the file system itself guarantees when two instances act at
 * once. Failures come back as text ready to show.
 */
#include "PreReglages.h"
#include "EtatSauve.h"
#include "FichierCourt.h"
#include "LectureXml.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace orvanel::prereglages
{
namespace
{
    // Accented literals must go through here: juce::String's plain constructor from const char*
    // expects ASCII only.
    juce::String utf8 (const char* texte) { return juce::String::fromUTF8 (texte); }

    // Between French quotes, held to the name by no-break spaces.
    juce::String cite (const juce::String& nom) { return utf8 ("«\u00a0") + nom + utf8 ("\u00a0»"); }

    // Plain ASCII, so its length in characters is also its length in bytes, which refusNom counts
    // on.
    const juce::String EXTENSION = ".xml";

    // The saved state's root, as the processor's parameter tree names it.
    const juce::String RACINE = "ORVANEL";

    // Reasons start in lower case and carry no full stop: lister sets them after " : " and adds
    // the stop itself.
    Lecture echec (juce::String raison) { return { std::nullopt, std::move (raison) }; }

    // The two control ranges around ASCII's and Latin-1's printable characters, then the Unicode
    // line and paragraph separators, which break a line as a newline does.
    bool controle (juce::juce_wchar c) noexcept
    {
        return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029;
    }

    // The error number is handed in rather than read from errno here, since building these strings
    // may change errno.
    juce::Result echecSysteme (const char* debut, const juce::String& quoi, int erreur)
    {
        return juce::Result::fail (utf8 (debut) + cite (quoi) + " : " + fichiers::raisonSysteme (erreur) + ".");
    }
}

juce::File dossier()
{
   #if JUCE_LINUX || JUCE_BSD
    juce::File base;

    // The first character is tested before a File is made, as juce::File wants an absolute path. A
    // variable set to nothing fails the same test and falls back to the home folder.
    if (const char* xdg = std::getenv ("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/')
        base = juce::File (juce::String::fromUTF8 (xdg));
    else
        base = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share");
   #else
    const auto base = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
   #endif

    return base.getChildFile ("Orvanel").getChildFile (utf8 ("Préréglages"));
}

juce::File fichierPour (const juce::String& nom, const juce::File& dans)
{
    // The extension is appended, not substituted, so "Mix 1.2" gives "Mix 1.2.xml" and keeps its
    // ".2". getChildFile follows separators and "..", so an unchecked name could lead out of the
    // folder.
    return dans.getChildFile (nom.trim() + EXTENSION);
}

juce::String refusNom (const juce::String& brut)
{
    // Trimmed as fichierPour trims, so that the checks bear on the name the file will really have.
    const auto nom = brut.trim();

    if (nom.isEmpty())
        return utf8 ("Donne un nom au préréglage.");

    if (nom.containsAnyOf ("/\\"))
        return utf8 ("Un nom de préréglage ne peut pas contenir « / » ni « \\ ».");

    // The loop has no step of its own: getAndAdvance moves the pointer.
    for (auto p = nom.getCharPointer(); ! p.isEmpty();)
        if (controle (p.getAndAdvance()))
            return utf8 ("Un nom de préréglage ne peut pas contenir de caractère de contrôle (tabulation, retour à la ligne…).");

    // ".x" would be a hidden file, "." and ".." the folder itself or its parent.
    if (nom.startsWithChar ('.'))
        return utf8 ("Un nom de préréglage ne peut pas commencer par un point.");

    // Counts characters, so the byte check below is still needed: 63 four-byte emoji pass here,
    // yet make 252 bytes, 256 with the extension.
    if (nom.length() > LONGUEUR_MAX)
        return utf8 ("Ce nom est trop long : ") + juce::String (LONGUEUR_MAX) + utf8 (" caractères au plus.");

    // A file name takes 255 bytes, the extension included; an emoji takes four.
    if (nom.getNumBytesAsUTF8() + (size_t) EXTENSION.length() > 255)
        return utf8 ("Ce nom est trop long pour un nom de fichier : raccourcis-le.");

    return {};
}

//==============================================================================
Lecture lire (const void* donnees, size_t taille)
{
    if (donnees == nullptr || taille == 0)
        return echec (utf8 ("le fichier est vide"));

    // A saved state block (from a host or the Standalone) is read for the
    // text behind its header; anything else is taken as the text itself.
    auto [texte, longueur] = etat::texteXml (donnees, taille);

    // A null text sends the whole input on as XML. A text found but of no length is a damaged
    // block, and is not tried again as raw XML.
    if (texte == nullptr)
        std::tie (texte, longueur) = std::pair { static_cast<const char*> (donnees), taille };
    else if (longueur == 0)
        return echec (utf8 ("le fichier est abîmé ou incomplet"));

    const auto document = etat::lireXml (texte, longueur);

    if (! document.has_value())
    {
        // Told apart on the raw bytes: the text may be anything, invalid UTF-8 included.
        const auto* fin = texte + longueur;
        const auto* c = std::find_if (texte, fin, [] (char o) { return o != ' ' && o != '\t' && o != '\r' && o != '\n'; });
        // A text whose first non-blank character is "<" passes for broken XML; "bonjour", or
        // nothing but blanks, is called foreign. The test against the end must come first, as
        // there may be no character to read.
        return echec (c != fin && *c == '<' ? utf8 ("le fichier est abîmé ou incomplet")
                                            : utf8 ("ce n'est pas un fichier de réglages d'Orvanel"));
    }

    // Only the root's name is compared without regard to case; PARAM below must match exactly.
    if (! juce::String::fromUTF8 (document->racine.c_str()).equalsIgnoreCase (RACINE))
        return echec (utf8 ("ce n'est pas un fichier de réglages d'Orvanel"));

    const auto& liste = parametres::ids();
    // Optional slots tell "not seen yet" from a value of 0; both the duplicate check and the
    // missing check depend on it.
    std::array<std::optional<float>, parametres::NOMBRE> lues {};

    for (const auto& element : document->enfants)
    {
        const auto* id = element.attribut ("id");

        if (element.nom != "PARAM" || id == nullptr)
            continue;

        const auto identifiant = juce::String::fromUTF8 (id->c_str());
        const int i = liste.indexOf (identifiant);

        // An unknown parameter is skipped before its value is looked at, so even a malformed one
        // does not spoil the file.
        if (i < 0)
            continue;

        // Neither of two values is preferred: the whole text is refused, even when they are equal.
        if (lues[(size_t) i].has_value())
            return echec (utf8 ("le réglage ") + cite (identifiant) + utf8 (" y figure deux fois"));

        const auto* valeur = element.attribut ("value");
        // A missing value attribute ends up as no number, and gets the same message as an
        // unreadable one.
        const auto v = valeur != nullptr ? etat::nombre (juce::String::fromUTF8 (valeur->c_str())) : std::nullopt;

        if (! v.has_value())
            return echec (utf8 ("la valeur de ") + cite (identifiant) + utf8 (" n'est pas un nombre"));

        // Held within a float's range before the cast, since converting a double too large for a
        // float is undefined: 1e300 becomes 1e30, and ajuster then receives a finite number.
        lues[(size_t) i] = parametres::ajuster (identifiant, (float) juce::jlimit (-1.0e30, 1.0e30, *v));
    }

    Valeurs valeurs {};

    for (size_t i = 0; i < valeurs.size(); ++i)
    {
        // Stops at the first gap, so the message names one missing parameter even if several are
        // absent.
        if (! lues[i].has_value())
            return echec (utf8 ("il y manque le réglage ") + cite (liste[(int) i]));

        valeurs[i] = *lues[i];
    }

    return { valeurs, {} };
}

Lecture lire (const juce::File& fichier)
{
    // The lambda picks the overload on raw bytes; the bare name lire would be ambiguous here.
    return lire (fichier, [] (const char* octets, size_t taille) { return lire (octets, taille); });
}

Lecture lire (const juce::File& fichier, const std::function<Lecture (const char*, size_t)>& lecteur)
{
    using Issue = fichiers::FichierLu::Issue;
    const auto lu = fichiers::lireCourt (fichier, TAILLE_MAX);

    if (lu.issue == Issue::echec)
        return echec (lu.raison);

    if (lu.issue == Issue::tropGrand)
        return echec (utf8 ("ce n'est pas un fichier de réglages d'Orvanel (bien trop grand)"));

    // The reader gets a pointer into `lu`, which dies on return, so it must not keep it.
    return lecteur (static_cast<const char*> (lu.octets.getData()), lu.octets.getSize());
}

juce::String texte (const Valeurs& valeurs)
{
    juce::ValueTree arbre (RACINE);

    // The shape lire expects back: one PARAM child per parameter, with its id and value as
    // attributes.
    for (size_t i = 0; i < valeurs.size(); ++i)
        arbre.appendChild (juce::ValueTree ("PARAM", { { "id", parametres::ids()[(int) i] }, { "value", valeurs[i] } }), nullptr);

    return arbre.createXml()->toString();
}

std::vector<std::pair<juce::String, float>> paires (const Valeurs& valeurs)
{
    std::vector<std::pair<juce::String, float>> v;

    for (size_t i = 0; i < valeurs.size(); ++i)
        v.emplace_back (parametres::ids()[(int) i], valeurs[i]);

    return v;
}

Valeurs actuelles (const juce::AudioProcessorValueTreeState& arbre)
{
    Valeurs v {};

    // The pointer is used unchecked, so the tree must hold every listed ID. Each load stands
    // alone: a set taken while automation runs may mix values from different moments.
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = arbre.getRawParameterValue (parametres::ids()[(int) i])->load (std::memory_order_relaxed);

    return v;
}

//==============================================================================
Liste lister (const juce::File& dans)
{
    Liste liste;

    if (! dans.isDirectory())
        return liste;

    // Folders are listed too, so that one named like a preset reaches lire and earns a note.
    for (const auto& entree : juce::RangedDirectoryIterator (dans, false, "*", juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles))
    {
        const auto fichier = entree.getFile();
        const auto nomFichier = fichier.getFileName();

        // The case as written: "Nom.XML" is not the file a save of "Nom" writes.
        if (! nomFichier.endsWith (EXTENSION))
            continue;

        const auto nom = fichier.getFileNameWithoutExtension();

        // A file named " Nom.xml" is passed over because fichierPour trims: looking up its name
        // would lead to "Nom.xml", another file.
        if (refusNom (nom).isNotEmpty() || nom != nom.trim())
            continue;

        if (auto lecture = lire (fichier); lecture.valeurs.has_value())
            liste.prereglages.push_back ({ nom, fichier, *lecture.valeurs });
        else
            liste.notes.add (cite (nomFichier) + utf8 (" laissé de côté : ") + lecture.raison + ".");
    }

    // Natural order puts "Basse 2" before "Basse 10".
    std::sort (liste.prereglages.begin(), liste.prereglages.end(),
               [] (const PreReglage& a, const PreReglage& b) { return a.nom.compareNatural (b.nom) < 0; });
    liste.notes.sortNatural();
    return liste;
}

std::optional<PreReglage> trouver (const juce::String& nom, const juce::File& dans)
{
    // A refused name, an absent file and an unreadable one all give nothing; the reason is
    // dropped.
    if (refusNom (nom).isNotEmpty())
        return std::nullopt;

    const auto fichier = fichierPour (nom, dans);

    if (auto lecture = lire (fichier); lecture.valeurs.has_value())
        return PreReglage { nom.trim(), fichier, *lecture.valeurs };

    return std::nullopt;
}

juce::Result enregistrer (const juce::String& nom, const Valeurs& valeurs, const juce::File& dans)
{
    if (const auto refus = refusNom (nom); refus.isNotEmpty())
        return juce::Result::fail (refus);

    // The folder is looked for again after creation, and exists() tells a file in its place from a
    // system failure.
    if (! dans.isDirectory())
        if (const auto cree = dans.createDirectory(); cree.failed() || ! dans.isDirectory())
            return juce::Result::fail (utf8 ("Impossible de créer le dossier ") + cite (dans.getFullPathName()) + utf8 (" : ")
                                       + (dans.exists() ? utf8 ("un fichier porte ce nom") : cree.getErrorMessage()) + ".");

    const auto fichier = fichierPour (nom, dans);

    if (fichier.isDirectory())
        return juce::Result::fail (utf8 ("Impossible d'enregistrer ") + cite (nom.trim()) + utf8 (" : un dossier porte ce nom."));

    const auto octets = texte (valeurs).toStdString();

    if (const auto ecrit = fichiers::ecrireAtomique (fichier, octets.data(), octets.size()); ecrit.failed())
        return juce::Result::fail (utf8 ("Le préréglage n'a pas été enregistré : ") + ecrit.getErrorMessage() + ".");

    return juce::Result::ok();
}

juce::Result renommer (const PreReglage& p, const juce::String& nouveau, bool remplacer)
{
    if (const auto refus = refusNom (nouveau); refus.isNotEmpty())
        return juce::Result::fail (refus);

    // Staying in the preset's own folder also keeps both names on one file system, which a hard
    // link requires.
    const auto cible = fichierPour (nouveau, p.fichier.getParentDirectory());

    // Must come before the link, which would fail with EEXIST on the preset's own name.
    if (cible == p.fichier)
        return juce::Result::ok();

    const auto de = p.fichier.getFullPathName().toStdString(), vers = cible.getFullPathName().toStdString();

    // Without this test, link() would report EEXIST for a folder, and the message would speak of
    // an existing preset.
    if (cible.isDirectory())
        return juce::Result::fail (utf8 ("Impossible de renommer en ") + cite (nouveau.trim()) + utf8 (" : un dossier porte ce nom."));

    // Without replacing, the new name is taken as a hard link, which fails
    // if the name exists, even when another instance saved it a moment ago.
    const bool fait = remplacer ? std::rename (de.c_str(), vers.c_str()) == 0 : ::link (de.c_str(), vers.c_str()) == 0;

    if (! fait)
    {
        if (errno == EEXIST)
            return juce::Result::fail (utf8 ("Un préréglage ") + cite (nouveau.trim()) + utf8 (" existe déjà."));

        // Renamed or deleted in the meantime, by another window or by hand.
        if (errno == ENOENT && ! p.fichier.exists())
            return juce::Result::fail (utf8 ("Le préréglage ") + cite (p.nom) + utf8 (" n'existe plus : il a été renommé ou supprimé entre-temps."));

        return echecSysteme ("Impossible de renommer ", p.nom, errno);
    }

    // After the link, both names lead to the same file; dropping the old one completes the
    // renaming.
    if (! remplacer && ::unlink (de.c_str()) != 0)
    {
        // Saved first, because the unlink that takes back the new name may overwrite errno.
        const int erreur = errno;
        ::unlink (vers.c_str());
        return echecSysteme ("Impossible de renommer ", p.nom, erreur);
    }

    return juce::Result::ok();
}

juce::Result supprimer (const PreReglage& p)
{
    // A file already gone counts as deleted, since the result is the one asked for.
    if (::unlink (p.fichier.getFullPathName().toRawUTF8()) != 0 && errno != ENOENT)
        return echecSysteme ("Impossible de supprimer ", p.nom, errno);

    return juce::Result::ok();
}
}
