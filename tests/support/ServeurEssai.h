#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace essais
{
/** A link server for tests, on 127.0.0.1: accepts members, records every
    message they send (parsed), and sends frames or raw bytes back. */
class ServeurEssai
{
public:
    explicit ServeurEssai (int port);
    ~ServeurEssai();

    bool ecoute() const noexcept { return prise >= 0; }

    /** Waits until `predicat (messages)` holds or the time runs out. */
    bool attendre (std::function<bool (const std::vector<juce::var>&)> predicat, int millisecondes = 5000);

    /** Messages of one type received so far. */
    std::vector<juce::var> messages (const juce::String& type);

    /** To every connected member. */
    void envoyer (const std::string& charge);
    void envoyerBrut (const std::string& octets);

    int clients();

    /** While false, the server accepts members but reads nothing from them. */
    void lire (bool oui) { lecture = oui; }

    /** Reads about this many bytes a second at most (0: as fast as they come). */
    void debit (size_t octetsParSeconde) { debitMax = octetsParSeconde; }

    /** Hangs up on every member. */
    void fermerClients();

private:
    void boucle();

    int prise = -1;
    std::atomic<bool> fin { false }, lecture { true };
    std::atomic<size_t> debitMax { 0 };
    std::mutex verrou;
    std::condition_variable changement;
    std::vector<juce::var> recus;
    std::vector<int> prises;
    std::thread fil;
};
}
