#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace quilmet::reseau
{
/** The first port of the six the link tries: QUILMET_PORT_ESSAI when it holds
    a number of at least 1025, else 47860. Read once per process. */
int premierPort();

/** The rule behind `premierPort`, for a given value of the variable (null when unset). */
int portDepuis (const char* valeur) noexcept;

/** This instance's membership of the local network of instances.

    A thread of its own connects, as a client, to the link server on one of
    six ports of the loopback address, announces the instance ("bonjour") with
    its parameter list, republishes the list when it changes (compared every
    250 ms) and hands settings received from the server to its hooks. It knows
    nothing of parameters: the hooks do (see `brancher`).

    Threads: `run` on the member's thread; the connection's callbacks, hence
    `reglerValeur`, `reglerBrut` and `autreMessage`, on the message thread;
    `envoyer` and `changerPiste` from any thread.
*/
class Membre : public juce::Thread
{
public:
    Membre (const juce::String& plugin, const juce::String& role, const juce::String& version);
    ~Membre() override;

    void run() override;

    /** Sends one message now if connected; otherwise it is dropped. */
    void envoyer (const juce::var& message);

    /** Records the host track's name and announces a change. */
    void changerPiste (const juce::String& nom);

    //==============================================================================
    class Connexion : public juce::InterprocessConnection
    {
    public:
        explicit Connexion (Membre&);
        ~Connexion() override;

        void connectionMade() override;
        void connectionLost() override;
        void messageReceived (const juce::MemoryBlock&) override;

    private:
        Membre& membre;
    };

    //==============================================================================
    // Hooks, installed by the owner before the thread starts.
    std::function<juce::var()> lireParametres;
    std::function<void (const juce::String&, float)> reglerValeur;
    std::function<void (const juce::String&, float)> reglerBrut;
    std::function<void (const juce::var&)> autreMessage;

    juce::String logiciel;
    const juce::String plugin, role, version;
    const juce::String id;

    /** Hands one received message to the hooks (what the connection does on the message thread). */
    void recevoir (const juce::var& message);

private:
    bool essayerPorts();
    void direBonjour();
    void publierSiChange();

    std::unique_ptr<Connexion> connexion;
    std::mutex verrou;
    juce::String piste;
    juce::String dernierEnvoi;
    std::atomic<bool> connecte { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Membre)
};
}
