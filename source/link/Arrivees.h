#pragma once

#include <juce_events/juce_events.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace quilmet::reseau
{
/** Messages read from the link server on their way to the message thread.

    The reader thread drops them in; the message thread hands them out in
    slices of a few milliseconds, posting itself again while some remain, so
    its timers and repaints keep running under any flood. The queue is
    bounded in messages and in the memory they hold: a "regler" replaces a
    waiting one for the same parameter (each sets the whole value, so the
    last one is what counts), and when the queue is full the reader waits,
    which stops it reading and lets TCP slow the sender down.

    Held by a shared pointer: a posted slice may outlive the connection, and
    does nothing once `fermer` has returned. */
class Arrivees : public std::enable_shared_from_this<Arrivees>
{
public:
    explicit Arrivees (std::function<void (const juce::var&)> distribution);

    /** From the reader thread, with about how much memory the message
        holds. Waits while the queue is full; false once closed. */
    bool deposer (juce::var message, size_t octets);

    /** After this returns, no message is being handed out and none will be.
        Never from inside the distribution function. */
    void fermer();

    /** How many messages wait at most, and how much memory they hold (one
        message alone may hold more). */
    static constexpr size_t CAPACITE = 256;
    static constexpr size_t OCTETS_MAX = 4u << 20;

private:
    void distribuer();
    void poster();

    const std::function<void (const juce::var&)> distribution;

    std::mutex enCours;  // held while a slice hands messages out
    std::mutex verrou;   // the queue and the flags; taken after `enCours`
    std::condition_variable place;
    struct Message
    {
        juce::var valeur;
        size_t octets;
    };

    bool pleine (size_t octetsEnPlus) const noexcept;

    std::deque<Message> file;
    size_t octetsEnFile = 0;
    bool postee = false, fermee = false;
};
}
