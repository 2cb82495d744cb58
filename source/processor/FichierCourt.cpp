#include "FichierCourt.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanel::fichiers
{
namespace
{
    juce::String utf8 (const char* texte) { return juce::String::fromUTF8 (texte); }

    /** Closes a descriptor when it goes out of scope. */
    struct Descripteur
    {
        explicit Descripteur (int f = -1) noexcept : fd (f) {}
        ~Descripteur() { fermer(); }

        Descripteur (const Descripteur&) = delete;
        Descripteur& operator= (const Descripteur&) = delete;

        void fermer() noexcept
        {
            if (fd >= 0)
                ::close (fd);

            fd = -1;
        }

        int liberer() noexcept
        {
            const int f = fd;
            fd = -1;
            return f;
        }

        int fd;
    };

    bool toutEcrire (int fd, const char* octets, size_t taille)
    {
        while (taille > 0)
        {
            const auto n = ::write (fd, octets, taille);

            if (n < 0 && errno == EINTR)
                continue;

            if (n <= 0)
                return false;

            octets += n;
            taille -= (size_t) n;
        }

        return true;
    }

    juce::Result echecEcriture (const juce::File& fichier, int erreur)
    {
        return juce::Result::fail (utf8 ("impossible d'écrire «\u00a0") + fichier.getFullPathName() + utf8 ("\u00a0» : ") + raisonSysteme (erreur));
    }
}

juce::String raisonSysteme (int erreur)
{
    const char* texte = nullptr;

    switch (erreur)
    {
        case ENOSPC:       texte = "disque plein"; break;
        case EDQUOT:       texte = "quota de disque dépassé"; break;
        case EACCES:
        case EPERM:        texte = "permission refusée"; break;
        case EROFS:        texte = "système de fichiers en lecture seule"; break;
        case ENAMETOOLONG: texte = "nom trop long"; break;
        case ENOENT:       texte = "dossier introuvable"; break;
        case ENOTDIR:      texte = "un élément du chemin n'est pas un dossier"; break;
        case EISDIR:       texte = "c'est un dossier"; break;
        case EEXIST:       texte = "le nom est déjà pris"; break;
        case ELOOP:        texte = "trop de liens symboliques"; break;
        case EXDEV:        texte = "pas sur le même système de fichiers"; break;
        case EFBIG:        texte = "fichier trop grand pour ce système de fichiers"; break;
        case EIO:          texte = "erreur d'entrée-sortie du disque"; break;
        case EBUSY:        texte = "occupé par un autre programme"; break;
        case EMFILE:
        case ENFILE:       texte = "trop de fichiers ouverts"; break;
        default:           return utf8 ("erreur du système (") + juce::String (erreur) + ")";
    }

    return utf8 (texte);
}

FichierLu lireCourt (const juce::File& fichier, size_t maximum)
{
    FichierLu resultat;
    const auto echec = [&] (int erreur)
    {
        resultat.issue = FichierLu::Issue::echec;

        // What is missing when a file cannot be opened for reading is the file.
        resultat.raison = erreur == ENOENT ? utf8 ("fichier introuvable") : raisonSysteme (erreur);
        return std::move (resultat);
    };

    const auto pasOrdinaire = [&] (const struct stat& etat)
    {
        resultat.raison = S_ISDIR (etat.st_mode) ? utf8 ("c'est un dossier") : utf8 ("ce n'est pas un fichier ordinaire");
        return std::move (resultat);
    };

    // Opening a device can already act on it: what is not a plain file is
    // refused before. The check is made again on what was opened, in case
    // the name was given to something else in between.
    const auto chemin = fichier.getFullPathName();
    struct stat avant {};

    if (::stat (chemin.toRawUTF8(), &avant) != 0)
        return echec (errno);

    if (! S_ISREG (avant.st_mode))
        return pasOrdinaire (avant);

    Descripteur d { ::open (chemin.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY) };

    if (d.fd < 0)
        return echec (errno);

    struct stat etat {};

    if (::fstat (d.fd, &etat) != 0)
        return echec (errno);

    if (! S_ISREG (etat.st_mode))
        return pasOrdinaire (etat);

    // One byte past the maximum tells a file that is too long, whatever its size says.
    resultat.octets.setSize (maximum + 1);
    size_t lus = 0;

    while (lus < maximum + 1)
    {
        const auto n = ::read (d.fd, static_cast<char*> (resultat.octets.getData()) + lus, maximum + 1 - lus);

        if (n < 0 && errno == EINTR)
            continue;

        if (n < 0)
            return echec (errno);

        if (n == 0)
            break;

        lus += (size_t) n;
    }

    if (lus > maximum)
    {
        resultat.issue = FichierLu::Issue::tropGrand;
        resultat.octets.reset();
        return resultat;
    }

    resultat.octets.setSize (lus);
    resultat.issue = FichierLu::Issue::lu;
    return resultat;
}

juce::Result ecrireAtomique (const juce::File& fichier, const void* donnees, size_t taille)
{
    const auto dossier = fichier.getParentDirectory();

    if (! dossier.isDirectory())
        return echecEcriture (fichier, ENOENT);

    // A name of its own in the same folder, so that the rename stays on one
    // file system; created exclusively and never through a link. The mode
    // given here goes through the user's umask, as any new file's does.
    juce::File temporaire;
    Descripteur d;

    for (int essai = 0; essai < 16 && d.fd < 0; ++essai)
    {
        temporaire = dossier.getChildFile (".orvanel-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()) + ".tmp");
        d.fd = ::open (temporaire.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);

        if (d.fd < 0 && errno != EEXIST)
            break;
    }

    if (d.fd < 0)
        return echecEcriture (fichier, errno);

    const auto chemin = temporaire.getFullPathName();
    const auto abandonner = [&] (int erreur)
    {
        d.fermer();
        ::unlink (chemin.toRawUTF8());
        return echecEcriture (fichier, erreur);
    };

    // A file replaced keeps who may read it: a private file stays private.
    struct stat avant {};
    if (::lstat (fichier.getFullPathName().toRawUTF8(), &avant) == 0 && S_ISREG (avant.st_mode))
        ::fchmod (d.fd, avant.st_mode & 07777);

    if (! toutEcrire (d.fd, static_cast<const char*> (donnees), taille) || ::fsync (d.fd) != 0)
        return abandonner (errno);

    if (::close (d.liberer()) != 0)
        return abandonner (errno);

    if (::rename (chemin.toRawUTF8(), fichier.getFullPathName().toRawUTF8()) != 0)
        return abandonner (errno);

    // The rename itself reaches the disk with its folder.
    if (Descripteur repertoire { ::open (dossier.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) }; repertoire.fd >= 0)
        ::fsync (repertoire.fd);

    return juce::Result::ok();
}
}
