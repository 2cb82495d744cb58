#include "Auto.h"
#include "Enregistrement.h"

#include <cmath>
#include <system_error>

namespace quilmet::autoreglage
{
namespace
{
    juce::String utf8 (const char* texte) { return juce::String::fromUTF8 (texte); }

    constexpr double DUREE_MAX_S = 25.0;
    constexpr int PERIODE_MS = 100;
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
    const int longueur = (int) std::ceil (6.0 * sampleRate);

    if (std::abs (sampleRate - frequence) > 0.5 || canaux != capture.getNumChannels() || longueur != capture.getNumSamples())
    {
        enEcoute = false;

        if (canaux != capture.getNumChannels() || longueur != capture.getNumSamples())
            capture.setSize (canaux, longueur);

        frequence = sampleRate;
        ecrits = 0;
    }
}

void Auto::capturer (const juce::AudioBuffer<float>& entree) noexcept
{
    if (! enEcoute.load())
        return;

    const int deja = ecrits.load();
    const int k = enregistrer (entree, capture, deja);

    if (k == 0)
        return;

    // Published after the frames: the timer copies only frames below this count.
    ecrits.store (deja + k);

    if (deja + k >= capture.getNumSamples())
        enEcoute = false;
}

void Auto::lancer()
{
    if (capture.getNumSamples() == 0 || ! analyse)
    {
        echouer (utf8 ("le plugin n'est pas encore prêt : relance la lecture"));
        return;
    }

    ecrits = 0;
    ecrireMessage ({});
    debut = horloge();
    etat = ecoute;
    enEcoute = true;
    startTimer (PERIODE_MS);
}

void Auto::arreter()
{
    enEcoute = false;
    etat = repos;
    stopTimer();
    ecrireMessage (utf8 ("Auto arrêté."));
}

void Auto::annuler()
{
    poser (avant);
    avant.clear();
    etat = repos;
    ecrireMessage (utf8 ("Réglages d'avant l'Auto remis."));
}

void Auto::echouer (const juce::String& raison)
{
    enEcoute = false;
    ecrireMessage ("Auto : " + raison + ".");
    etat = echec;
    stopTimer();
}

void Auto::poser (const std::vector<std::pair<juce::String, float>>& valeurs)
{
    if (arbre == nullptr)
        return;

    for (const auto& [id, valeur] : valeurs)
    {
        auto* parametre = arbre->getParameter (id);

        if (parametre == nullptr)
            continue;

        // One complete gesture per parameter: the host records one automatable edit.
        const auto& plage = parametre->getNormalisableRange();
        parametre->beginChangeGesture();
        parametre->setValueNotifyingHost (parametre->convertTo0to1 (juce::jlimit (plage.start, plage.end, valeur)));
        parametre->endChangeGesture();
    }
}

void Auto::lancerCalcul (int nombre)
{
    copie.setSize (capture.getNumChannels(), nombre, false, false, true);

    for (int c = 0; c < capture.getNumChannels(); ++c)
        copie.copyFrom (c, 0, capture, c, 0, nombre);

    if (travail.joinable())
        travail.join();

    try
    {
        travail = std::thread ([this, fs = frequence]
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
    if (ecrits.load() < capture.getNumSamples() && (horloge() - debut) / 1000.0 < DUREE_MAX_S)
        return;

    // Stop the audio thread first, then read how far it got.
    enEcoute = false;
    const int n = ecrits.load();

    if (n < (int) (2.0 * frequence))
    {
        echouer (utf8 ("je n'ai rien entendu : lance la lecture d'un passage où ta piste joue, puis clique sur Auto"));
        return;
    }

    etat = calcul;
    lancerCalcul (n);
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
