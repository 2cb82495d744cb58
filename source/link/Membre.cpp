#include "Membre.h"
#include "Objet.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace quilmet::reseau
{
namespace
{
    constexpr juce::uint32 MAGIQUE = 0x5155494C;
    constexpr int NOMBRE_PORTS = 6;
    constexpr int ATTENTE_CONNECTE_MS = 250;
    constexpr int ATTENTE_DECONNECTE_MS = 2000;
    constexpr int DELAI_CONNEXION_MS = 250;

    // A frame larger than this cannot be a message of the link: dropped unread.
    constexpr size_t TAILLE_MAX_MESSAGE = 1 << 20;
}

int portDepuis (const char* valeur) noexcept
{
    const int port = std::atoi (valeur != nullptr ? valeur : "");
    return port >= 1025 ? port : 47860;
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
    notify();
    stopThread (3000);

    const std::lock_guard<std::mutex> garde (verrou);
    connexion.reset();
}

void Membre::run()
{
    while (! threadShouldExit())
    {
        // A connection whose reader has stopped without reporting its loss
        // (JUCE ends it silently on a frame with a wrong magic number) is
        // lost all the same: the next pass reconnects.
        if (connecte.load())
        {
            const std::lock_guard<std::mutex> garde (verrou);

            if (connexion == nullptr || ! connexion->isConnected())
                connecte = false;
        }

        if (connecte.load())
        {
            publierSiChange();
        }
        else if (essayerPorts())
        {
            direBonjour();
        }

        if (! connecte.load())
        {
            const std::lock_guard<std::mutex> garde (verrou);
            connexion.reset();
        }

        wait (connecte.load() ? ATTENTE_CONNECTE_MS : ATTENTE_DECONNECTE_MS);
    }
}

bool Membre::essayerPorts()
{
    const int premier = premierPort();

    for (int port = premier; port < premier + NOMBRE_PORTS && ! threadShouldExit(); ++port)
    {
        auto essai = std::make_unique<Connexion> (*this);

        if (essai->connectToSocket ("127.0.0.1", port, DELAI_CONNEXION_MS))
        {
            const std::lock_guard<std::mutex> garde (verrou);
            connexion = std::move (essai);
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
    envoyer (bonjour);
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
        envoyer (objet ({ { "type", "parametres" }, { "parametres", liste } }));
    }
}

void Membre::envoyer (const juce::var& message)
{
    const std::lock_guard<std::mutex> garde (verrou);

    if (connexion == nullptr || ! connecte.load())
        return;

    const auto texte = texteJson (message);
    juce::MemoryBlock bloc (texte.toRawUTF8(), texte.getNumBytesAsUTF8());
    connexion->sendMessage (bloc);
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

void Membre::recevoir (const juce::var& message)
{
    const auto type = message["type"].toString();

    if (type == "regler")
    {
        const auto parametre = message["parametre"].toString();

        const bool brut = message.hasProperty ("brut");
        const auto valeur = (double) message[brut ? "brut" : "valeur"];

        // "nan", "inf" or 1e999 set nothing, like a parameter nobody has.
        if (! std::isfinite (valeur))
            return;

        // Out of a float's range is out of every parameter's: the hooks clamp it.
        const auto v = (float) juce::jlimit ((double) -FLT_MAX, (double) FLT_MAX, valeur);

        if (brut && reglerBrut)
            reglerBrut (parametre, v);
        else if (! brut && reglerValeur)
            reglerValeur (parametre, v);
    }
    else if (type != "bienvenue" && autreMessage)
    {
        autreMessage (message);
    }
}

//==============================================================================
Membre::Connexion::Connexion (Membre& m)
    : juce::InterprocessConnection (true, MAGIQUE), membre (m)
{
}

Membre::Connexion::~Connexion()
{
    disconnect();
}

void Membre::Connexion::connectionMade() {}

void Membre::Connexion::connectionLost()
{
    membre.connecte = false;
}

void Membre::Connexion::messageReceived (const juce::MemoryBlock& bloc)
{
    // JUCE's reader takes whatever length a peer announces; a frame no link
    // message could fill is not parsed.
    if (bloc.getSize() > TAILLE_MAX_MESSAGE)
        return;

    // Bytes that are not UTF-8 (JUCE's parser would read past their end) or
    // nested too deep for its recursion arrive as text that is not JSON.
    membre.recevoir (lireJson (static_cast<const char*> (bloc.getData()), bloc.getSize()));
}
}
