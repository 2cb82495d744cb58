#pragma once

#include "link/Trame.h"

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lien
{
/** The link server: listens on the loopback address, greets every plug-in
    instance, keeps what each announces, reports changes and forwards
    settings. One thread, one poll loop over the listening socket, the
    clients and the command input; no client can hold it up: sockets are
    non-blocking, what a client does not read waits in a bounded queue of its
    own, and a client that says nothing is let go. */
class Serveur
{
public:
    /** Opens the first free port of the six from `premierPort` (1025 to
        65530); throws if none is free. */
    Serveur (int premierPort, bool json);
    ~Serveur();

    int port() const noexcept { return portEcoute; }

    /** Runs until "quitter" or the end of the command input. */
    void executer();

    /** Connections at once; past it, the oldest that has not said "bonjour" makes room. */
    static constexpr size_t CLIENTS_MAX = 256;

    /** Bytes waiting for a client that does not read, before it is dropped
        (on top of the socket's own buffer, TAMPON_ENVOI). The server sends
        little: a "bienvenue" per "bonjour" and the operator's settings. */
    static constexpr size_t EN_ATTENTE_MAX = 256u << 10;
    static constexpr int TAMPON_ENVOI = 64 << 10;

    /** How long a connection may stay without its "bonjour". */
    static constexpr juce::uint32 DELAI_BONJOUR_MS = 10000;

    /** Memory the server may keep for one client (its announcement, its
        unfinished frame, its unread answers), and for all of them together:
        past the first the client is dropped, past the second the clients
        that keep the most. Either way a line on stderr says so. */
    static constexpr size_t OCTETS_CLIENT_MAX = 16u << 20;
    static constexpr size_t OCTETS_TOTAL_MAX = 64u << 20;

private:
    struct Client
    {
        int prise = -1;
        juce::uint32 arrivee = 0;
        quilmet::reseau::Decoupeur decoupeur;
        std::string aEnvoyer;
        juce::String id, piste, logiciel, plugin;
        juce::var parametres;
        size_t octetsIdentite = 0, octetsParametres = 0; // what the texts and the list hold, about
        bool annonce = false;

        size_t octetsRetenus() const noexcept;
    };

    void accepter();
    bool lire (Client&);
    bool ecrire (Client&);
    bool traiter (Client&, const std::string& charge);
    void comparer (const Client&, const juce::var& nouveaux);
    void fermer (int prise);
    void envoyer (Client&, const juce::var& message);
    void congedierLesMuets();
    void tenirLeBudget();
    void abandonner (int prise, const juce::String& raison);
    int prochainDelai() const;

    bool commande (const char* octets, size_t taille);
    bool commandeJson (const juce::var& c);
    void lister();
    void montrer (const juce::String& cible);
    void regler (const juce::String& id, const juce::String& piste, const juce::String& parametre, const juce::var& brut, const juce::var& valeur);

    std::vector<Client*> cibles (const juce::String& id, const juce::String& piste);
    void evenement (const juce::String& texte, const juce::var& json);
    void erreur (const juce::String& texte);

    static juce::String court (const juce::String& id) { return id.substring (0, 8); }

    const bool json;
    int ecoute = -1;
    int portEcoute = 0;
    juce::uint32 reprendreAccepter = 0; // after a failed accept, when to try again
    bool accepterEnPause = false;
    std::map<int, std::unique_ptr<Client>> clients;
    std::string ligneEnCours;
};
}
