#include "SortieSure.h"
#include "Erreurs.h"
#include "Ligne.h"
#include "Texte.h"

#include <atomic>
#include <csignal>
#include <cstring>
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

            std::signal (SIGINT, interrompre);
            std::signal (SIGTERM, interrompre);
            return i;
        }

        return -1;
    }

    void oublier (int& place)
    {
        if (place < 0)
            return;

        aEffacer[place][0] = 0;
        std::atomic_signal_fence (std::memory_order_release);
        prises[place].store (false);
        place = -1;
    }
}

//==============================================================================
SortieSure::SortieSure (const juce::File& c, const juce::File& entree, double sampleRate, unsigned int canaux, int bits,
                        Ecriture ecriture)
    : cible (c), temporaire (c)
{
    if (cible == entree)
        usage (utf8 ("la sortie doit être un autre fichier que l'entrée"));

    const auto dossier = cible.getParentDirectory();

    if (! dossier.isDirectory())
        echec (utf8 ("le dossier de sortie n'existe pas : ") + dossier.getFullPathName());

    if (! dossier.hasWriteAccess())
        echec (utf8 ("impossible d'écrire dans le dossier : ") + dossier.getFullPathName());

    const bool flac = cible.hasFileExtension ("flac");

    if (flac && bits > 24)
        echec (utf8 ("le FLAC s'écrit en 16 ou 24 bits : choisis --bits 16 ou --bits 24"));

    place = retenir (temporaire.getFile().getFullPathName().toStdString());

    // Large writes: the file is written once, front to back.
    auto flux = temporaire.getFile().createOutputStream (1 << 20);

    if (flux == nullptr)
        echec (utf8 ("impossible d'écrire : ") + temporaire.getFile().getFullPathName());

    std::unique_ptr<juce::AudioFormat> format;

    if (flac)
        format = std::make_unique<juce::FlacAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();

    ecrivain.reset (format->createWriterFor (flux.get(), sampleRate, canaux, bits, {}, 0));

    if (ecrivain == nullptr)
        echec (utf8 ("ce format ne s'écrit pas avec ") + juce::String (canaux) + utf8 (" canaux en ") + juce::String (bits) + " bits");

    flux.release(); // the writer owns the stream now

    if (ecriture == Ecriture::enFond)
        fil = std::thread ([this] { ecrireEnFond(); });
}

SortieSure::~SortieSure()
{
    arreterFil();
    ecrivain.reset();
    oublier (place);
    // ~TemporaryFile removes the temporary file if it was never moved into place.
}

void SortieSure::ecrire (const juce::AudioBuffer<float>& tampon, int nombre)
{
    if (! fil.joinable())
    {
        if (echecEcriture || ! ecrivain->writeFromAudioSampleBuffer (tampon, 0, nombre))
            echecEcriture = true;

        if (echecEcriture)
            echec (utf8 ("écriture impossible (disque plein ?) : ") + cible.getFullPathName());

        return;
    }

    constexpr size_t EN_VOL = 4;
    juce::AudioBuffer<float> copie (tampon.getNumChannels(), nombre);

    for (int c = 0; c < tampon.getNumChannels(); ++c)
        copie.copyFrom (c, 0, tampon, c, 0, nombre);

    std::unique_lock<std::mutex> garde (verrou);
    changement.wait (garde, [this] { return enAttente.size() < EN_VOL || echecEcriture; });

    if (echecEcriture)
        echec (utf8 ("écriture impossible (disque plein ?) : ") + cible.getFullPathName());

    enAttente.push_back (std::move (copie));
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

        auto morceau = std::move (enAttente.front());
        enAttente.pop_front();
        garde.unlock();

        const bool reussi = ecrivain->writeFromAudioSampleBuffer (morceau, 0, morceau.getNumSamples());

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
        echec (utf8 ("écriture impossible (disque plein ?) : ") + cible.getFullPathName());

    // Closing the writer finishes the file's header.
    ecrivain.reset();

    if (! temporaire.overwriteTargetFileWithTemporary())
        echec (utf8 ("impossible de remplacer ") + cible.getFullPathName());

    oublier (place);
}
}
