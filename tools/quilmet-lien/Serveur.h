#pragma once

#include "Trames.h"

#include <juce_core/juce_core.h>

#include <map>
#include <memory>

namespace lien
{
/** The link server: listens on the loopback address, greets every plug-in
    instance, keeps what each announces, reports changes and forwards
    settings. One thread, one poll loop over the listening socket, the
    clients and the command input. */
class Serveur
{
public:
    /** Opens the first free port of the six from `premierPort`; throws if none is free. */
    Serveur (int premierPort, bool json);
    ~Serveur();

    int port() const noexcept { return portEcoute; }

    /** Runs until "quitter" or the end of the command input. */
    void executer();

private:
    struct Client
    {
        int prise = -1;
        Decoupeur decoupeur;
        juce::String id, piste, logiciel, plugin;
        juce::var parametres;
        bool annonce = false;
    };

    void accepter();
    bool lire (Client&);
    bool traiter (Client&, const std::string& charge);
    void fermer (int prise);
    void envoyer (const Client&, const juce::var& message);

    bool commande (const juce::String& ligne);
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
    std::map<int, std::unique_ptr<Client>> clients;
    std::string ligneEnCours;
};
}
