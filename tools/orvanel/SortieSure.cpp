#include "SortieSure.h"
#include "EcrivainWav.h"
#include "Erreurs.h"
#include "FluxDescripteur.h"
#include "FluxEntree.h"
#include "Ligne.h"
#include "Texte.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace outil
{
namespace
{
    // The temporary files to remove if the user interrupts the run, one place
    // per output being written (a batch writes one per task at once). Plain
    // buffers: the signal handler may only call async-signal-safe functions.
    constexpr int PLACES = TACHES_MAX;
    constexpr size_t LONGUEUR = 4096;
    char aEffacer[PLACES][LONGUEUR] {};
    std::atomic<bool> prises[PLACES] {};

    extern "C" void interrompre (int signal)
    {
        for (const auto* chemin : aEffacer)
            if (chemin[0] != 0)
                ::unlink (chemin);

        std::signal (signal, SIG_DFL);
        std::raise (signal);
    }

    /** Makes `chemin` one of the files to remove on interruption; -1 when
        every place is taken (the file is then only removed on a normal exit). */
    int retenir (const std::string& chemin)
    {
        if (chemin.empty() || chemin.size() >= LONGUEUR)
            return -1;

        for (int i = 0; i < PLACES; ++i)
        {
            bool libre = false;

            if (! prises[i].compare_exchange_strong (libre, true))
                continue;

            // The first byte goes in last: the handler never sees half a path.
            std::memcpy (aEffacer[i] + 1, chemin.c_str() + 1, chemin.size());
            std::atomic_signal_fence (std::memory_order_release);
            aEffacer[i][0] = chemin[0];

            // A closed terminal (SIGHUP), a reader that went away (SIGPIPE,
            // `… | head`) and Ctrl-\ (SIGQUIT) end the run as Ctrl-C does.
            for (int s : { SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT })
                std::signal (s, interrompre);

            return i;
        }

        return -1;
    }

    /** Takes `place` off the files to remove on interruption. */
    void oublier (int& place)
    {
        if (place < 0)
            return;

        aEffacer[place][0] = 0;
        std::atomic_signal_fence (std::memory_order_release);
        prises[place].store (false);
        place = -1;
    }

    /** A new empty file in `dossier`, created exclusively and never through
        a link, with a short name of its own: the target's name plus a
        suffix could pass the file system's limit. Its path is one of the
        files to remove on interruption (`place`) before the file exists: a
        signal between its creation and its registration would leave it.
        -1 with errno set when it cannot be made. */
    int creerTemporaire (const juce::File& dossier, juce::File& chemin, int& place)
    {
        std::random_device hasard;

        for (int essai = 0; essai < 64; ++essai)
        {
            const auto nom = ".orvanel-" + juce::String::toHexString ((juce::int64) hasard() << 32 | hasard()).paddedLeft ('0', 16) + ".tmp";
            chemin = juce::File (dossier.getFullPathName().trimCharactersAtEnd ("/") + "/" + nom);
            place = retenir (chemin.getFullPathName().toStdString());
            const int d = ::open (chemin.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);

            if (d >= 0)
                return d;

            const int erreur = errno;
            oublier (place);
            errno = erreur;

            if (erreur != EEXIST)
                return -1;
        }

        return -1;
    }

    /** Copies the given chunks of `entree` to `sortie`, whole. */
    bool copierBlocs (const juce::File& entree, const std::vector<EnTete::Bloc>& blocs, juce::OutputStream& sortie)
    {
        if (blocs.empty())
            return true;

        const auto source = FluxEntree::ouvrir (entree);

        return source != nullptr
            && std::all_of (blocs.begin(), blocs.end(), [&] (const EnTete::Bloc& b)
                            { return source->setPosition (b.debut) && sortie.writeFromInputStream (*source, b.taille) == b.taille; });
    }
}

//==============================================================================
std::optional<Conteneur> conteneurDe (const juce::File& sortie)
{
    const auto extension = sortie.getFileExtension().toLowerCase();

    if (extension == ".wav" || extension == ".wave")
        return Conteneur::wav;

    if (extension == ".aif" || extension == ".aiff" || extension == ".aifc")
        return Conteneur::aiff;

    if (extension == ".flac")
        return Conteneur::flac;

    return std::nullopt;
}

FormatEchantillons formatDeSortie (Conteneur conteneur, FormatEchantillons entree, std::optional<int> bits, const juce::File& sortie)
{
    auto f = bits.has_value() ? FormatEchantillons { *bits, *bits == 32 } : entree;

    if (conteneur == Conteneur::wav)
    {
        // 8, 16, 24 or 32 bits; a FLAC stream of 12 or 20 bits goes up.
        if (! f.flottant)
            f.bits = f.bits <= 8 ? 8 : f.bits <= 16 ? 16 : f.bits <= 24 ? 24 : 32;

        return f;
    }

    const int plusPetit = conteneur == Conteneur::flac ? 16 : 8;
    const auto nom = conteneur == Conteneur::flac ? "le FLAC" : "l'AIFF";

    if (f.flottant || f.bits > 24)
        echec (utf8 (nom) + utf8 (" s'écrit en ") + (plusPetit == 8 ? utf8 ("8, 16 ou 24") : utf8 ("16 ou 24"))
               + utf8 (" bits : choisis --bits 16 ou --bits 24 : ") + sortie.getFullPathName());

    f.bits = f.bits <= plusPetit ? plusPetit : f.bits <= 16 ? 16 : 24;
    return f;
}

SortieSure::SortieSure (const juce::File& c, Conteneur conteneur, FormatEchantillons format, double sampleRate,
                        unsigned int nombreCanaux, const juce::File& entree, const EnTete& enTeteEntree, Ecriture ecriture)
    : cible (c), canaux (nombreCanaux)
{
    const auto dossier = cible.getParentDirectory();

    if (! dossier.isDirectory())
        echec (utf8 ("le dossier de sortie n'existe pas : ") + dossier.getFullPathName());

    descripteur = creerTemporaire (dossier, temporaire, place);

    if (descripteur < 0)
        echec (utf8 ("impossible d'écrire dans le dossier : ") + raisonSysteme (errno) + " : " + dossier.getFullPathName());

    // A file replaced keeps who may read it: a private file stays private.
    struct stat avant {};
    if (::lstat (cible.getFullPathName().toRawUTF8(), &avant) == 0 && S_ISREG (avant.st_mode))
        ::fchmod (descripteur, avant.st_mode & 07777);

    auto* flux = new FluxDescripteur (descripteur, erreurSysteme);

    switch (conteneur)
    {
        case Conteneur::wav:
        {
            // What the input's own WAV header carries over: its channel mask and its other chunks.
            const bool wav = enTeteEntree.famille == EnTete::Famille::wav;
            ecrivain = std::make_unique<EcrivainWav> (flux, sampleRate, canaux, format, wav ? enTeteEntree.masqueCanaux : std::nullopt,
                                                      [entree, blocs = wav ? enTeteEntree.blocs : std::vector<EnTete::Bloc>()] (juce::OutputStream& s)
                                                      { return copierBlocs (entree, blocs, s); });
            break;
        }

        case Conteneur::aiff:
            ecrivain.reset (juce::AiffAudioFormat().createWriterFor (flux, sampleRate, canaux, format.bits, {}, 0));
            break;

        case Conteneur::flac:
            ecrivain.reset (juce::FlacAudioFormat().createWriterFor (flux, sampleRate, canaux, format.bits, {}, 0));
            break;
    }

    if (ecrivain == nullptr)
    {
        delete flux; // a format that cannot write leaves its stream to the caller
        abandonner(); // the destructor of an object not built never runs
        echec (utf8 ("ce format ne s'écrit pas avec ") + juce::String (canaux) + utf8 (" canaux en ") + juce::String (format.bits)
               + utf8 (" bits à ") + juce::String (sampleRate, 0) + " Hz : " + cible.getFullPathName());
    }

    if (ecriture == Ecriture::enFond)
        fil = std::thread ([this] { ecrireEnFond(); });
}

SortieSure::~SortieSure()
{
    arreterFil();
    ecrivain.reset();
    abandonner();
}

void SortieSure::abandonner()
{
    if (descripteur >= 0)
        ::close (descripteur);

    descripteur = -1;

    // Still there: the run failed or was cut short.
    if (temporaire != juce::File())
        ::unlink (temporaire.getFullPathName().toRawUTF8());

    temporaire = juce::File();
    oublier (place);
}

void SortieSure::echouer (int erreur)
{
    echec (utf8 ("écriture impossible") + (erreur != 0 ? " (" + raisonSysteme (erreur) + ")" : juce::String()) + " : " + cible.getFullPathName());
}

bool SortieSure::ecrireBloc (const std::vector<std::int32_t>& echantillons, int trames)
{
    // JUCE's writers take one pointer per channel, then a null one.
    std::vector<const int*> pointeurs (canaux + 1, nullptr);

    for (unsigned int k = 0; k < canaux; ++k)
        pointeurs[k] = echantillons.data() + (size_t) k * (size_t) trames;

    return ecrivain->write (pointeurs.data(), trames);
}

void SortieSure::ecrire (const std::vector<std::int32_t>& echantillons, int trames)
{
    if (! fil.joinable())
    {
        if (echecEcriture || ! ecrireBloc (echantillons, trames))
        {
            echecEcriture = true;
            echouer (erreurSysteme);
        }

        return;
    }

    constexpr size_t EN_VOL = 4;
    std::unique_lock<std::mutex> garde (verrou);
    changement.wait (garde, [this] { return enAttente.size() < EN_VOL || echecEcriture; });

    if (echecEcriture)
        echouer (erreurSysteme);

    enAttente.push_back ({ echantillons, trames });
    changement.notify_all();
}

void SortieSure::ecrireEnFond()
{
    std::unique_lock<std::mutex> garde (verrou);

    for (;;)
    {
        changement.wait (garde, [this] { return ! enAttente.empty() || plusRien; });

        if (enAttente.empty())
            return;

        auto bloc = std::move (enAttente.front());
        enAttente.pop_front();
        garde.unlock();

        const bool reussi = ecrireBloc (bloc.echantillons, bloc.trames);

        garde.lock();
        echecEcriture = echecEcriture || ! reussi;
        changement.notify_all();

        if (echecEcriture)
            return;
    }
}

void SortieSure::arreterFil()
{
    {
        const std::lock_guard<std::mutex> garde (verrou);
        plusRien = true;
    }

    changement.notify_all();

    if (fil.joinable())
        fil.join();
}

void SortieSure::terminer()
{
    arreterFil();

    if (echecEcriture)
        echouer (erreurSysteme);

    // Destroying the writer completes the file's header.
    ecrivain.reset();

    if (erreurSysteme != 0)
        echouer (erreurSysteme);

    // On the disk before it takes the target's name: never half a file there.
    if (::fsync (descripteur) != 0)
        echouer (errno);

    if (::close (std::exchange (descripteur, -1)) != 0)
        echouer (errno);

    if (::rename (temporaire.getFullPathName().toRawUTF8(), cible.getFullPathName().toRawUTF8()) != 0)
        echouer (errno);

    temporaire = juce::File();
    oublier (place);
}
}
