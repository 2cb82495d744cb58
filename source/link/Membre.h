#pragma once

#include <juce_events/juce_events.h>

#include "Arrivees.h"

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace quilmet::reseau
{
/** The first port of the six the link tries: QUILMET_PORT_ESSAI when it
    starts with a number from 1025 to 65530 (so that all six are TCP ports),
    else 47860. Read once per process. */
int premierPort();

/** The rule behind `premierPort`, for a given value of the variable (null when unset). */
int portDepuis (const char* valeur) noexcept;

/** This instance's membership of the local network of instances.

    A thread of its own connects, as a client, to the link server on one of
    six ports of the loopback address, announces the instance ("bonjour") with
    its parameter list, republishes the list when it changes (compared every
    250 ms) and hands settings received from the server to its hooks. It knows
    nothing of parameters: the hooks do (see `brancher`).

    Threads: `run` on the member's thread, which alone touches the socket's
    writing side; the connection's reader on a thread of its own; the hooks
    `reglerValeur`, `reglerBrut` and `autreMessage` on the message thread;
    `envoyer` and `changerPiste` from any thread, without waiting on the
    network (they queue for the member's thread).
*/
class Membre : public juce::Thread
{
public:
    Membre (const juce::String& plugin, const juce::String& role, const juce::String& version);
    ~Membre() override;

    void run() override;

    /** Queues one message for the member's thread, which writes it at once,
        if connected; otherwise (or behind 64 unsent) it is dropped. */
    void envoyer (const juce::var& message);

    /** Records the host track's name and announces a change. */
    void changerPiste (const juce::String& nom);

    //==============================================================================
    /** One connection to the link server, with a reader thread of its own
        that checks every frame header as it arrives (a wrong magic number or
        a length over 1 MiB ends the connection before anything is
        allocated), parses payloads there, and hands the messages to the
        member on the message thread (see `Arrivees`). Writing is for the
        member's thread, within a time bound. */
    class Connexion : private juce::Thread
    {
    public:
        explicit Connexion (Membre&);
        ~Connexion() override;

        /** Connects to 127.0.0.1:port within `delaiMs` and starts reading. */
        bool connecter (int port, int delaiMs);

        /** Writes one frame, giving up after `delaiMs` or as soon as the
            member's thread is asked to stop: a peer that does not read loses
            the connection (half a frame cannot be taken back). */
        bool ecrire (const juce::String& texte, int delaiMs);

        bool estConnectee() const noexcept { return vivante.load(); }

        /** Shuts the socket down from any thread: a read or a write in
            progress ends at once, and so does the connection. */
        void couper() noexcept;

        void connectionMade();
        void connectionLost();

        /** Dispatches one payload now, on the calling thread. */
        void messageReceived (const juce::MemoryBlock&);

    private:
        void run() override;

        Membre& membre;
        juce::StreamingSocket prise;
        std::shared_ptr<Arrivees> arrivees;
        std::atomic<bool> vivante { false };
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
    /** Whether `recevoir` would do anything with the message: the reader
        queues nothing else. */
    bool utile (const juce::var& message) const;

    void remplacerConnexion (std::unique_ptr<Connexion> nouvelle);
    void tour();
    bool essayerPorts();
    void direBonjour();
    void publierSiChange();
    void ecrire (const juce::String& texte);
    void viderEnAttente();

    std::unique_ptr<Connexion> connexion; // changed by the member's thread only, under `verrou`
    std::mutex verrou;                    // guards `piste`, `enAttente` and changes of `connexion`
    juce::String piste;
    std::deque<juce::String> enAttente;   // sent from other threads, for the member's thread to write
    juce::String dernierEnvoi;
    std::atomic<bool> connecte { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Membre)
};
}
