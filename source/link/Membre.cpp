#include "Membre.h"
#include "Objet.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace quilmet::reseau
{
namespace
{
    constexpr int NOMBRE_PORTS = 6;
    constexpr int PORT_PAR_DEFAUT = 47860;
    constexpr int ATTENTE_CONNECTE_MS = 250;
    constexpr int ATTENTE_DECONNECTE_MS = 2000;
    constexpr int DELAI_CONNEXION_MS = 250;

    // A write that cannot finish in this time means a peer that does not read.
    constexpr int DELAI_ECRITURE_MS = 1000;

    // Messages from other threads waiting for the member's thread.
    constexpr size_t EN_ATTENTE_MAX = 64;
}

int portDepuis (const char* valeur) noexcept
{
    // Like atoi (leading blanks, a sign, digits, anything after ignored),
    // without its overflow.
    const char* p = valeur != nullptr ? valeur : "";
    char* fin = nullptr;
    const long port = std::strtol (p, &fin, 10);
    return port >= 1025 && port <= 65536 - NOMBRE_PORTS ? (int) port : PORT_PAR_DEFAUT;
}

int premierPort()
{
    static const int port = portDepuis (std::getenv ("QUILMET_PORT_ESSAI"));
    return port;
}

//==============================================================================
Membre::Membre (const juce::String& p, const juce::String& r, const juce::String& v)
    : juce::Thread ("Reseau Quilmet"), plugin (p), role (r), version (v),
      id (juce::Uuid().toString())
{
}

Membre::~Membre()
{
    signalThreadShouldExit();

    // A write in progress ends at once. Whatever else the thread does is
    // short (a connection attempt, DELAI_CONNEXION_MS at most) or cut by
    // notify(), and it looks for the exit signal between any two steps and
    // inside a write: it is waited for without a time-out, since a thread
    // that JUCE kills inside a host may take the host with it.
    {
        const std::lock_guard<std::mutex> garde (verrou);

        if (connexion != nullptr)
            connexion->couper();
    }

    notify();
    stopThread (-1);
    connexion.reset();
}

void Membre::run()
{
    auto prochainTour = juce::Time::getMillisecondCounter();

    while (! threadShouldExit())
    {
        if ((juce::int32) (juce::Time::getMillisecondCounter() - prochainTour) >= 0)
        {
            tour();
            prochainTour = juce::Time::getMillisecondCounter()
                         + (juce::uint32) (connecte.load() ? ATTENTE_CONNECTE_MS : ATTENTE_DECONNECTE_MS);
        }

        viderEnAttente();

        // `envoyer` wakes the thread early to write; the passes keep their pace.
        const auto reste = (juce::int32) (prochainTour - juce::Time::getMillisecondCounter());

        if (reste > 0)
            wait (reste);
    }
}

void Membre::tour()
{
    if (connecte.load() && (connexion == nullptr || ! connexion->estConnectee()))
        connecte = false;

    if (connecte.load())
    {
        publierSiChange();
    }
    else if (essayerPorts())
    {
        direBonjour();
    }

    if (! connecte.load())
        remplacerConnexion (nullptr);
}

void Membre::remplacerConnexion (std::unique_ptr<Connexion> nouvelle)
{
    {
        const std::lock_guard<std::mutex> garde (verrou);
        std::swap (connexion, nouvelle);

        // What other threads queued was meant for the connection before.
        enAttente.clear();
    }

    // The old connection's reader is joined here, outside the lock that
    // the host's threads take.
    nouvelle.reset();
}

bool Membre::essayerPorts()
{
    const int premier = premierPort();

    for (int port = premier; port < premier + NOMBRE_PORTS && ! threadShouldExit(); ++port)
    {
        auto essai = std::make_unique<Connexion> (*this);

        if (essai->connecter (port, DELAI_CONNEXION_MS))
        {
            remplacerConnexion (std::move (essai));
            connecte = true;
            dernierEnvoi = {};
            return true;
        }
    }

    return false;
}

void Membre::direBonjour()
{
    const juce::var parametres = lireParametres ? lireParametres() : juce::var (juce::Array<juce::var>());
    juce::String nomPiste;

    {
        const std::lock_guard<std::mutex> garde (verrou);
        nomPiste = piste;
    }

    const auto bonjour = objet ({ { "type", "bonjour" },
                                  { "id", id },
                                  { "plugin", plugin },
                                  { "role", role },
                                  { "version", version },
                                  { "piste", nomPiste },
                                  { "logiciel", logiciel },
                                  { "parametres", parametres } });

    // The list just announced is not sent again at the next tick.
    dernierEnvoi = texteJson (parametres);
    ecrire (texteJson (bonjour));
}

void Membre::publierSiChange()
{
    if (! lireParametres)
        return;

    const auto liste = lireParametres();
    const auto texte = texteJson (liste);

    if (texte != dernierEnvoi)
    {
        dernierEnvoi = texte;
        ecrire (texteJson (objet ({ { "type", "parametres" }, { "parametres", liste } })));
    }
}

void Membre::ecrire (const juce::String& texte)
{
    if (connexion != nullptr && connecte.load() && ! connexion->ecrire (texte, DELAI_ECRITURE_MS))
        connecte = false;
}

void Membre::viderEnAttente()
{
    while (! threadShouldExit())
    {
        juce::String texte;

        {
            const std::lock_guard<std::mutex> garde (verrou);

            if (enAttente.empty())
                return;

            texte = std::move (enAttente.front());
            enAttente.pop_front();
        }

        ecrire (texte);
    }
}

void Membre::envoyer (const juce::var& message)
{
    if (! connecte.load())
        return;

    const auto texte = texteJson (message);

    {
        const std::lock_guard<std::mutex> garde (verrou);

        if (enAttente.size() >= EN_ATTENTE_MAX)
            return;

        enAttente.push_back (texte);
    }

    notify();
}

void Membre::changerPiste (const juce::String& nom)
{
    {
        const std::lock_guard<std::mutex> garde (verrou);

        if (nom == piste)
            return;

        piste = nom;
    }

    envoyer (objet ({ { "type", "piste" }, { "piste", nom } }));
}

namespace
{
    /** A "regler" message as the member applies it: by raw value when it has
        "brut", else by normalised value. */
    struct Reglage
    {
        juce::String parametre;
        bool brut;
        float valeur;
    };

    /** Nothing when the message is no setting or its number is not finite
        ("nan", "inf" or 1e999 set nothing, like a parameter nobody has). */
    std::optional<Reglage> lireReglage (const juce::var& message)
    {
        if (message["type"].toString() != "regler")
            return std::nullopt;

        const bool brut = message.hasProperty ("brut");
        const auto valeur = (double) message[brut ? "brut" : "valeur"];

        if (! std::isfinite (valeur))
            return std::nullopt;

        // Out of a float's range is out of every parameter's: the hooks clamp it.
        return Reglage { message["parametre"].toString(), brut,
                         (float) juce::jlimit ((double) -FLT_MAX, (double) FLT_MAX, valeur) };
    }

    bool estAutre (const juce::var& message)
    {
        const auto type = message["type"].toString();
        return type != "regler" && type != "bienvenue";
    }
}

bool Membre::utile (const juce::var& message) const
{
    if (const auto reglage = lireReglage (message))
        return reglage->brut ? (bool) reglerBrut : (bool) reglerValeur;

    return autreMessage && estAutre (message);
}

void Membre::recevoir (const juce::var& message)
{
    if (const auto reglage = lireReglage (message))
    {
        if (reglage->brut && reglerBrut)
            reglerBrut (reglage->parametre, reglage->valeur);
        else if (! reglage->brut && reglerValeur)
            reglerValeur (reglage->parametre, reglage->valeur);
    }
    else if (autreMessage && estAutre (message))
    {
        autreMessage (message);
    }
}
}
