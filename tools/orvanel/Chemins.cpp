/*
 * Turns the names typed by the user or found in a folder into files the tool can open, and into
 * text a terminal can show. File names are handled as raw bytes until they have been checked as
 * UTF-8, because a juce::String is built from valid text. Folder listing relies on the same
 * checks: a bad entry is returned with a reason for refusal instead of stopping the rest.
 * Questions about what a path leads to go to the system calls, which decide when a link is
 * followed.
 */
#include "Chemins.h"
#include "Texte.h"

#include "link/LectureJson.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

namespace outil
{
namespace
{
    /** How many bytes a UTF-8 sequence starting with this byte takes, or 0
        for a byte no sequence starts with. */
    size_t longueurSequence (unsigned char premier) noexcept
    {
        if (premier < 0x80)                    return 1;
        // 0x80 to 0xbf are continuation bytes, and 0xc0 and 0xc1 could only start overlong forms,
        // so they fall through to 0.
        if (premier >= 0xc2 && premier < 0xe0) return 2;
        if (premier >= 0xe0 && premier < 0xf0) return 3;
        // A first byte of 0xf5 or more would encode beyond U+10FFFF.
        if (premier >= 0xf0 && premier < 0xf5) return 4;
        return 0;
    }

    // Expects a whole, valid sequence of `longueur` bytes; sequences of three or four bytes are
    // not treated as controls.
    bool estControle (const char* sequence, size_t longueur) noexcept
    {
        const auto premier = (unsigned char) sequence[0];

        if (longueur == 1)
            return premier < 0x20 || premier == 0x7f;

        // U+0080 to U+009F, which terminals take for escape sequences.
        return longueur == 2 && premier == 0xc2 && (unsigned char) sequence[1] < 0xa0;
    }

    /** Whether the name ends in ".ext" for one of the audio extensions,
        ASCII letters compared without case; the bytes need not be UTF-8. */
    bool extensionAudio (const std::string& nom)
    {
        static const char* const EXTENSIONS[] { ".wav", ".wave", ".aif", ".aiff", ".aifc", ".flac", ".ogg" };

        return std::any_of (std::begin (EXTENSIONS), std::end (EXTENSIONS), [&nom] (const char* extension)
        {
            const std::string e (extension);

            // The strict comparison refuses a file called just ".wav". The bytes are compared from
            // the end, with the name's letters lowered, so the table must stay in lower case.
            return nom.size() > e.size()
                && std::equal (e.rbegin(), e.rend(), nom.rbegin(), [] (char a, char b)
                               { return a == (b >= 'A' && b <= 'Z' ? (char) (b - 'A' + 'a') : b); });
        });
    }

    // Lets a unique_ptr close the folder on each way out; it is not called for a null pointer.
    struct FermerDossier
    {
        void operator() (DIR* d) const noexcept { ::closedir (d); }
    };
}

juce::String lisible (const std::string& octets)
{
    std::string resultat;
    resultat.reserve (octets.size());

    for (size_t i = 0; i < octets.size();)
    {
        const auto longueur = longueurSequence ((unsigned char) octets[i]);

        // The length is checked before the bytes are validated, so a sequence cut off at the end
        // is not read past the string.
        if (longueur > 0 && i + longueur <= octets.size() && quilmet::reseau::estUtf8Valide (octets.data() + i, longueur)
            && ! estControle (octets.data() + i, longueur))
        {
            resultat.append (octets, i, longueur);
            i += longueur;
            continue;
        }

        // A control character (C1 ones take two bytes), a NUL, or a byte no
        // valid sequence starts with here: the next byte is looked at afresh.
        const bool c1 = longueur == 2 && i + 2 <= octets.size() && quilmet::reseau::estUtf8Valide (octets.data() + i, 2);
        // U+0085 is written as \xc2\x85 in one go. A broken e2 82 41 advances byte by byte and
        // gives \xe2\x82A, which keeps the valid "A".
        const auto dernier = c1 ? 2u : 1u;

        for (size_t k = 0; k < dernier; ++k)
        {
            static const char* const HEX = "0123456789abcdef";
            const auto o = (unsigned char) octets[i + k];
            resultat += "\\x";
            resultat += HEX[o >> 4];
            resultat += HEX[o & 15];
        }

        i += dernier;
    }

    // What is left is checked UTF-8 and ASCII escapes, so the conversion is sound.
    return juce::String::fromUTF8 (resultat.data(), (int) resultat.size());
}

std::optional<juce::String> texteUtf8 (const std::string& octets)
{
    if (! quilmet::reseau::estUtf8Valide (octets.data(), octets.size()))
        return std::nullopt;

    return juce::String::fromUTF8 (octets.data(), (int) octets.size());
}

std::optional<juce::File> fichierDepuis (const juce::String& chemin)
{
    // Looks for ".." as a whole path component: "a..b/x.wav" does not count.
    const bool remonte = chemin == ".." || chemin.startsWith ("../") || chemin.endsWith ("/..") || chemin.contains ("/../");

    if (! remonte)
    {
        if (chemin.startsWithChar ('/'))
            return juce::File (chemin);

        // JUCE takes a path that starts with '~' for the home folder.
        return juce::File::getCurrentWorkingDirectory().getChildFile (chemin.startsWithChar ('~') ? "./" + chemin : chemin);
    }

    // The folder as the system walks it; the last name stays as typed, so
    // that a final link is still seen as a link.
    const int barre = chemin.lastIndexOfChar ('/');
    // "dir/../x.wav" splits into "dir/../" and "x.wav"; the slash stays with the folder.
    auto dossier = barre < 0 ? chemin : chemin.substring (0, barre + 1);
    auto nom = barre < 0 ? juce::String() : chemin.substring (barre + 1);

    // A last component that is itself a dot name has to be resolved with the rest, so no name is
    // left to append.
    if (nom == ".." || nom == ".")
    {
        dossier = chemin;
        nom = {};
    }

    // Given a null buffer, realpath allocates the result with malloc, hence the release through
    // std::free.
    const std::unique_ptr<char, decltype (&std::free)> reel (::realpath (dossier.toRawUTF8(), nullptr), &std::free);

    if (reel == nullptr)
        return std::nullopt;

    const auto texte = texteUtf8 (reel.get());

    if (! texte.has_value())
        return std::nullopt;

    // The "./" keeps a name that starts with '~' from being read as the home folder.
    return nom.isEmpty() ? juce::File (*texte) : juce::File (*texte).getChildFile ("./" + nom);
}

Nature nature (const juce::File& chemin)
{
    const auto texte = chemin.getFullPathName().toStdString();
    struct stat s {};

    // Any lstat failure gives `absent`, whatever its cause.
    if (::lstat (texte.c_str(), &s) != 0)
        return Nature::absent;

    // When stat succeeds it replaces `s` with the target's data, so a link to a regular file is
    // classed as `fichier`.
    if (S_ISLNK (s.st_mode) && ::stat (texte.c_str(), &s) != 0)
        return Nature::lienMort;

    return S_ISREG (s.st_mode) ? Nature::fichier : S_ISDIR (s.st_mode) ? Nature::dossier : Nature::autre;
}

std::optional<Identite> identite (const juce::File& chemin)
{
    struct stat s {};

    if (::stat (chemin.getFullPathName().toRawUTF8(), &s) != 0)
        return std::nullopt;

    return Identite { s.st_dev, s.st_ino };
}

bool estAudio (const juce::String& nom)
{
    return extensionAudio (nom.toStdString());
}

std::vector<Source> fichiersAudio (const juce::File& dossier, const juce::String& nomDossier)
{
    std::unique_ptr<DIR, FermerDossier> lecture (::opendir (dossier.getFullPathName().toRawUTF8()));
    std::vector<std::pair<std::string, Source>> trouves;

    // A folder that cannot be opened gives an empty list, the same as one without audio files.
    if (lecture == nullptr)
        return {};

    const auto prefixe = nomDossier.endsWithChar ('/') ? nomDossier : nomDossier + "/";

    while (const auto* entree = ::readdir (lecture.get()))
    {
        const std::string nom (entree->d_name);

        if (! extensionAudio (nom))
            continue;

        Source s;
        s.nom = prefixe + lisible (nom);
        const auto texte = texteUtf8 (nom);
        struct stat etat {};

        // The UTF-8 test comes first, since a File needs valid text. With flags at 0, fstatat
        // follows links, so a link to a regular file is accepted.
        if (! texte.has_value())
            s.refus = utf8 ("nom de fichier qui n'est pas de l'UTF-8");
        else if (::fstatat (::dirfd (lecture.get()), nom.c_str(), &etat, 0) != 0 || ! S_ISREG (etat.st_mode))
            s.refus = utf8 ("ce n'est pas un fichier ordinaire");
        else
            s.fichier = juce::File (dossier.getFullPathName() + "/" + *texte); // not getChildFile: "~x.wav" is a name

        trouves.emplace_back (nom, std::move (s));
    }

    // Sorts on the raw bytes, which does not depend on the folder's own order or on the locale:
    // "B.wav" comes before "a.wav".
    std::sort (trouves.begin(), trouves.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });

    std::vector<Source> sources;

    for (auto& [nom, s] : trouves)
        sources.push_back (std::move (s));

    return sources;
}
}
