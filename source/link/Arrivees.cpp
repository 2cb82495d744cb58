#include "Arrivees.h"

#include <algorithm>

namespace quilmet::reseau
{
namespace
{
    /** Long enough for hundreds of settings, short against a 33 ms repaint. */
    constexpr double TRANCHE_MS = 4.0;

    bool estReglage (const juce::var& m) { return m["type"].toString() == "regler"; }
}

Arrivees::Arrivees (std::function<void (const juce::var&)> d) : distribution (std::move (d)) {}

bool Arrivees::pleine (size_t octetsEnPlus) const noexcept
{
    return file.size() >= CAPACITE || (! file.empty() && octetsEnFile + octetsEnPlus > OCTETS_MAX);
}

bool Arrivees::deposer (juce::var message, size_t octets)
{
    std::unique_lock<std::mutex> garde (verrou);

    // A setting takes the place of a waiting one for the same parameter,
    // at the back of the queue, so that it waits for room like any other.
    if (estReglage (message))
    {
        const auto parametre = message["parametre"].toString();
        const auto remplacee = std::find_if (file.begin(), file.end(), [&] (const Message& attente)
        {
            return estReglage (attente.valeur) && attente.valeur["parametre"].toString() == parametre;
        });

        if (remplacee != file.end())
        {
            octetsEnFile -= remplacee->octets;
            file.erase (remplacee);
        }
    }

    place.wait (garde, [this, octets] { return fermee || ! pleine (octets); });

    if (fermee)
        return false;

    file.push_back ({ std::move (message), octets });
    octetsEnFile += octets;

    if (! postee)
    {
        postee = true;
        poster();
    }

    return true;
}

void Arrivees::fermer()
{
    const std::lock_guard<std::mutex> appel (enCours);
    const std::lock_guard<std::mutex> garde (verrou);
    fermee = true;
    file.clear();
    octetsEnFile = 0;
    place.notify_all();
}

void Arrivees::poster()
{
    if (! juce::MessageManager::callAsync ([soi = shared_from_this()] { soi->distribuer(); }))
        postee = false;
}

void Arrivees::distribuer()
{
    const std::lock_guard<std::mutex> appel (enCours);
    const auto fin = juce::Time::getMillisecondCounterHiRes() + TRANCHE_MS;

    for (;;)
    {
        juce::var message;

        {
            const std::lock_guard<std::mutex> garde (verrou);

            if (fermee || file.empty())
            {
                postee = false;
                return;
            }

            if (juce::Time::getMillisecondCounterHiRes() > fin)
            {
                poster(); // the rest after whatever else waits on the message thread
                return;
            }

            message = std::move (file.front().valeur);
            octetsEnFile -= file.front().octets;
            file.pop_front();
            place.notify_all();
        }

        distribution (message);
    }
}
}
