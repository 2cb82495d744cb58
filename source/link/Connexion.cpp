#include "Membre.h"
#include "LectureJson.h"
#include "Trame.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

namespace quilmet::reseau
{
namespace
{
#ifdef MSG_NOSIGNAL
    constexpr int SANS_SIGNAL = MSG_NOSIGNAL;
#else
    constexpr int SANS_SIGNAL = 0; // SO_NOSIGPIPE, set on the socket, does the same
#endif

    // How often the reader looks up from a silent socket, and a writer from a
    // full one, to see whether it should stop.
    constexpr int VEILLE_LECTEUR_MS = 100;
    constexpr int VEILLE_ECRITURE_MS = 50;

    bool attendrePrete (int prise, short evenement, int delaiMs)
    {
        pollfd p { prise, evenement, 0 };
        return ::poll (&p, 1, delaiMs) > 0;
    }
}

Membre::Connexion::Connexion (Membre& m)
    : juce::Thread ("Lecteur Quilmet"), membre (m),
      arrivees (std::make_shared<Arrivees> ([&m] (const juce::var& message) { m.recevoir (message); }))
{
}

Membre::Connexion::~Connexion()
{
    // Closing the queue first frees a reader waiting for room in it, and
    // returns only once no message is being handed to the member. Once the
    // socket is shut, the reader's every step is short (a poll slice, the
    // parse of one payload), so it is waited for without a time-out.
    arrivees->fermer();
    signalThreadShouldExit();
    couper();
    stopThread (-1);
    prise.close();
}

bool Membre::Connexion::connecter (int port, int delaiMs)
{
    if (! prise.connect ("127.0.0.1", port, delaiMs))
        return false;

   #if ! defined (MSG_NOSIGNAL) && defined (SO_NOSIGPIPE)
    const int oui = 1;
    ::setsockopt (prise.getRawSocketHandle(), SOL_SOCKET, SO_NOSIGPIPE, &oui, sizeof (oui));
   #endif

    vivante = true;
    connectionMade();
    startThread (juce::Thread::Priority::low);
    return true;
}

bool Membre::Connexion::ecrire (const juce::String& texte, int delaiMs)
{
    if (! vivante.load())
        return false;

    const auto octets = trame (texte.toStdString());
    const auto fin = juce::Time::getMillisecondCounter() + (juce::uint32) delaiMs;
    const int handle = prise.getRawSocketHandle();
    size_t ecrits = 0;

    while (ecrits < octets.size() && ! membre.threadShouldExit())
    {
        const auto n = ::send (handle, octets.data() + ecrits, octets.size() - ecrits, MSG_DONTWAIT | SANS_SIGNAL);

        if (n > 0)
        {
            ecrits += (size_t) n;
            continue;
        }

        const auto reste = (juce::int32) (fin - juce::Time::getMillisecondCounter());

        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) && reste > 0)
        {
            attendrePrete (handle, POLLOUT, juce::jmin (reste, (juce::int32) VEILLE_ECRITURE_MS));
            continue;
        }

        break;
    }

    if (ecrits == octets.size())
        return true;

    // The peer is gone or does not read, or the member is closing. The
    // stream may now end inside a frame, so it cannot go on: the reader
    // sees the end and stops.
    connectionLost();
    couper();
    return false;
}

void Membre::Connexion::couper() noexcept
{
    if (prise.getRawSocketHandle() >= 0)
        ::shutdown (prise.getRawSocketHandle(), SHUT_RDWR);
}

void Membre::Connexion::connectionMade() {}

void Membre::Connexion::connectionLost()
{
    vivante = false;
    membre.connecte = false;
}

void Membre::Connexion::run()
{
    Decoupeur decoupeur;
    std::vector<char> octets (65536);
    const int handle = prise.getRawSocketHandle();

    while (! threadShouldExit())
    {
        if (! attendrePrete (handle, POLLIN, VEILLE_LECTEUR_MS))
            continue;

        const auto n = ::recv (handle, octets.data(), octets.size(), 0);

        if (n < 0 && errno == EINTR)
            continue;

        // The end of the stream, an error, or a header no link frame has.
        if (n <= 0 || ! decoupeur.ajouter (octets.data(), (size_t) n))
            break;

        for (auto charge = decoupeur.suivante(); charge && ! threadShouldExit(); charge = decoupeur.suivante())
        {
            auto lu = lireTexte (charge->data(), charge->size());

            if (membre.utile (lu.valeur) && ! arrivees->deposer (std::move (lu.valeur), lu.octets))
                return;
        }

        if (decoupeur.enEchec())
            break;
    }

    if (! threadShouldExit())
        connectionLost();
}

void Membre::Connexion::messageReceived (const juce::MemoryBlock& bloc)
{
    if (bloc.getSize() <= TAILLE_MAX)
        membre.recevoir (lireJson (static_cast<const char*> (bloc.getData()), bloc.getSize()));
}
}
