#include "Auto.h"
#include "Enregistrement.h"
#include "processor/Parametres.h"

#include <climits>
#include <cmath>
#include <new>
#include <system_error>

namespace quilmet::autoreglage
{
namespace
{
    juce::String utf8 (const char* texte) { return juce::String::fromUTF8 (texte); }

    constexpr double DUREE_MAX_S = 25.0;
    constexpr int PERIODE_MS = 100;

    // The fields of the recording word.
    constexpr std::uint64_t ECOUTE = std::uint64_t { 1 } << 32;
    constexpr int DECALAGE_TOUR = 33;

    int ecritsDe (std::uint64_t mot) noexcept             { return (int) (std::uint32_t) mot; }
    bool ecouteDe (std::uint64_t mot) noexcept            { return (mot & ECOUTE) != 0; }
    std::uint64_t tourDe (std::uint64_t mot) noexcept     { return mot >> DECALAGE_TOUR; }

    std::uint64_t mot (std::uint64_t tour, bool ecoute, int ecrits) noexcept
    {
        return (tour << DECALAGE_TOUR) | (ecoute ? ECOUTE : 0) | (std::uint32_t) ecrits;
    }

    /** Six seconds at this rate; none for a rate that is not a positive
        number or whose six seconds would not fit the frame count. */
    int longueurPour (double sampleRate) noexcept
    {
        if (! (sampleRate > 0.0 && 6.0 * sampleRate < (double) INT_MAX))
            return 0;

        return (int) std::ceil (6.0 * sampleRate);
    }
}

Auto::~Auto()
{
    stopTimer();

    // Waits for a computation in progress: it reads `copie` and writes `resultat`.
    if (travail.joinable())
        travail.join();
}

void Auto::preparer (double sampleRate, int canauxEntree)
{
    const std::lock_guard<std::mutex> garde (verrou);
    const int canaux = canauxEntree >= 2 ? 2 : 1;
    const int frames = longueurPour (sampleRate);

    if (! (std::abs (sampleRate - frequence) <= 0.5) || canaux != capture.getNumChannels() || frames != capture.getNumSamples())
    {
        if (canaux != capture.getNumChannels() || frames != capture.getNumSamples())
            capture.setSize (canaux, frames);

        frequence = sampleRate;
        longueur = frames;

        // What was recorded belongs to the old rate. A run that was listening
        // starts over at the new one, with its 25 seconds (the timer sees the
        // new tour): it never waits on a capture that can no longer fill.
        nouveauTour (etat.load() == ecoute, false);
    }
}

void Auto::capturer (const juce::AudioBuffer<float>& entree) noexcept
{
    auto vu = enregistrement.load (std::memory_order_acquire);

    if (! ecouteDe (vu))
        return;

    const int deja = ecritsDe (vu);
    const int k = enregistrer (entree, capture, deja);

    if (k == 0)
        return;

    // Published after the frames (the timer copies only frames below the
    // count), and only into the tour they were recorded for.
    const int total = deja + k;
    enregistrement.compare_exchange_strong (vu, mot (tourDe (vu), total < capture.getNumSamples(), total),
                                            std::memory_order_release, std::memory_order_relaxed);
}

int Auto::ecrits() const noexcept     { return ecritsDe (enregistrement.load (std::memory_order_acquire)); }
bool Auto::enEcoute() const noexcept  { return ecouteDe (enregistrement.load (std::memory_order_acquire)); }

std::uint64_t Auto::nouveauTour (bool ecoute, bool garderEcrits)
{
    // The audio thread may publish in between: a loop, not a plain store.
    auto vu = enregistrement.load (std::memory_order_acquire);
    auto nouveau = vu;

    do
        nouveau = mot (tourDe (vu) + 1, ecoute, garderEcrits ? ecritsDe (vu) : 0);
    while (! enregistrement.compare_exchange_weak (vu, nouveau, std::memory_order_acq_rel, std::memory_order_acquire));

    return nouveau;
}

juce::String Auto::silence() const
{
    return raisonDuSilence ? raisonDuSilence() : juce::String();
}

void Auto::lancer()
{
    if (const auto raison = silence(); raison.isNotEmpty())
    {
        echouer (raison);
        return;
    }

    if (longueurCapture() == 0 || ! analyse)
    {
        echouer (utf8 ("le plugin n'est pas encore prêt : relance la lecture"));
        return;
    }

    {
        const std::lock_guard<std::mutex> garde (verrou);
        message = {};
        tourChronometre = tourDe (nouveauTour (true, false));
        etat = ecoute;
    }

    debut = horloge();
    startTimer (PERIODE_MS);
}

void Auto::arreter()
{
    {
        const std::lock_guard<std::mutex> garde (verrou);
        nouveauTour (false, true);
        etat = repos;
        message = utf8 ("Auto arrêté.");
    }

    stopTimer();
}

void Auto::annuler()
{
    poser (avant);
    avant.clear();
    etat = repos;
    ecrireMessage (utf8 ("Réglages d'avant l'Auto remis."));
}

void Auto::oublier()
{
    if (etat != applique)
        return;

    avant.clear();
    etat = repos;
    ecrireMessage ({});
}

void Auto::echouer (const juce::String& raison)
{
    {
        const std::lock_guard<std::mutex> garde (verrou);
        nouveauTour (false, true);
        message = "Auto : " + raison + ".";
        etat = echec;
    }

    stopTimer();
}

void Auto::poser (const std::vector<std::pair<juce::String, float>>& valeurs)
{
    if (arbre != nullptr)
        orvanel::parametres::poserEnGestes (*arbre, valeurs);
}

void Auto::lancerCalcul (double fs)
{
    try
    {
        travail = std::thread ([this, fs]
        {
            Resultat r;

            try
            {
                r = analyse (copie, fs);
            }
            catch (...)
            {
                r = {};
                r.erreur = utf8 ("le calcul a échoué");
            }

            resultat = std::move (r);
            pret.store (true); // after the result: the timer reads it once it sees this
        });
    }
    catch (const std::system_error&)
    {
        // The system refused a thread: the run fails like a failed computation.
        echouer (utf8 ("le calcul a échoué"));
    }
}

juce::String Auto::lireMessage() const
{
    const std::lock_guard<std::mutex> garde (verrou);
    return message;
}

void Auto::ecrireMessage (const juce::String& texte)
{
    const std::lock_guard<std::mutex> garde (verrou);
    message = texte;
}

//==============================================================================
void Auto::timerCallback()
{
    switch (etat.load())
    {
        case ecoute:  finirEcoute(); break;
        case calcul:  recueillir(); break;
        default:      stopTimer(); break;
    }
}

void Auto::finirEcoute()
{
    // Listening to an input that cannot be heard only wastes the 25 seconds.
    if (const auto raison = silence(); raison.isNotEmpty())
    {
        echouer (raison);
        return;
    }

    // A re-preparation started the capture over: its 25 seconds start over too.
    const auto recommencerSiRepreparee = [this] (std::uint64_t vu)
    {
        if (tourDe (vu) == tourChronometre)
            return false;

        tourChronometre = tourDe (vu);
        debut = horloge();
        return true;
    };

    const auto vu = enregistrement.load (std::memory_order_acquire);

    if (recommencerSiRepreparee (vu) || (ecritsDe (vu) < longueurCapture() && (horloge() - debut) / 1000.0 < DUREE_MAX_S))
        return;

    // An earlier run's computation, abandoned, may still read the copy; its
    // result is no one's.
    if (travail.joinable())
    {
        travail.join();
        pret = false;
    }

    enum { ecouter, rienEntendu, manqueDeMemoire, calculer } suite = ecouter;
    double fs = 0.0;

    {
        // One locked section from the stop to the copy: `preparer` takes the
        // same lock, so the frames copied are the ones recorded at `frequence`.
        const std::lock_guard<std::mutex> garde (verrou);

        if (recommencerSiRepreparee (enregistrement.load (std::memory_order_acquire)))
            return;

        // Stop the audio thread first, then read how far it got.
        const int n = ecritsDe (nouveauTour (false, true));
        // Compared as doubles: a rate that gives no capture (zero, negative,
        // NaN, huge) must come out as nothing heard, never as enough.
        suite = n > 0 && (double) n >= 2.0 * frequence ? calculer : rienEntendu;

        if (suite == calculer)
        {
            try
            {
                copie.setSize (capture.getNumChannels(), n, false, false, true);

                // Through the read pointers: the buffer's own copy would read its
                // "cleared" flag, which the audio thread writes as it records.
                for (int c = 0; c < capture.getNumChannels(); ++c)
                    juce::FloatVectorOperations::copy (copie.getWritePointer (c), capture.getReadPointer (c), n);

                fs = frequence;
                etat = calcul;
            }
            catch (const std::bad_alloc&)
            {
                suite = manqueDeMemoire;
            }
        }
    }

    switch (suite)
    {
        case calculer:          lancerCalcul (fs); break;
        case manqueDeMemoire:   echouer (utf8 ("le calcul a échoué")); break;
        case rienEntendu:       echouer (utf8 ("je n'ai rien entendu : lance la lecture d'un passage où ta piste joue, puis clique sur Auto")); break;
        case ecouter:           break;
    }
}

void Auto::recueillir()
{
    if (! pret.load())
        return;

    travail.join();
    pret = false;

    if (resultat.erreur.isNotEmpty())
    {
        echouer (resultat.erreur);
        return;
    }

    avant.clear();

    if (arbre != nullptr)
        for (const auto& [id, valeur] : resultat.valeurs)
            if (auto* parametre = arbre->getParameter (id))
                avant.emplace_back (id, parametre->convertFrom0to1 (parametre->getValue()));

    poser (resultat.valeurs);
    ecrireMessage (resultat.texte);
    etat = applique;
    stopTimer();
}
}
