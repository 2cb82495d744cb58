/*
 * Accepts local clients on a background thread, cuts what they send into frames and keeps each as
 * parsed JSON, for a test to wait on or look up. The thread runs boucle and shares prises and
 * recus with the test's calls under verrou; changement wakes attendre after an accept or a read.
 * The destructor ends the thread before it closes the sockets, so it needs no lock.
 */
#include "ServeurEssai.h"

#include "Prises.h"
#include "link/Trame.h"

#include <arpa/inet.h>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace essais
{
ServeurEssai::ServeurEssai (int port)
{
    prise = lien::ecouterEnLocal (port, 64);

    if (prise >= 0)
        fil = std::thread ([this] { boucle(); });
}

ServeurEssai::~ServeurEssai()
{
    fin = true;

    if (fil.joinable())
        fil.join();

    for (int p : prises)
        ::close (p);

    if (prise >= 0)
        ::close (prise);
}

void ServeurEssai::boucle()
{
    std::map<int, quilmet::reseau::Decoupeur> decoupeurs;

    while (! fin.load())
    {
        std::vector<pollfd> surveilles { { prise, POLLIN, 0 } };

        {
            const std::lock_guard<std::mutex> garde (verrou);
            // With lecture off, clients are still accepted but not read, so their data waits in
            // the system's buffers.
            if (lecture.load())
                for (int p : prises)
                    surveilles.push_back ({ p, POLLIN, 0 });
        }

        // The 20 ms limit lets the loop notice fin and lecture without traffic.
        if (::poll (surveilles.data(), surveilles.size(), 20) <= 0)
            continue;

        for (const auto& s : surveilles)
        {
            if (s.revents == 0)
                continue;

            if (s.fd == prise)
            {
                const int client = ::accept (prise, nullptr, nullptr);
                const std::lock_guard<std::mutex> garde (verrou);

                if (client >= 0)
                    prises.push_back (client);

                changement.notify_all();
                continue;
            }

            // A slow reader takes a slice every 20 ms.
            constexpr int PAUSE_MS = 20;
            const auto limite = debitMax.load();
            char octets[65536];
            // A limit of 1000000 bytes a second gives slices of 20000 bytes. Reading and sleeping
            // are done without the lock, so the test's calls can go on.
            const auto n = ::recv (s.fd, octets, limite > 0 ? std::min (sizeof (octets), limite * PAUSE_MS / 1000) : sizeof (octets), 0);

            if (limite > 0)
                std::this_thread::sleep_for (std::chrono::milliseconds (PAUSE_MS));

            const std::lock_guard<std::mutex> garde (verrou);

            if (n <= 0)
            {
                ::close (s.fd);
                prises.erase (std::remove (prises.begin(), prises.end(), s.fd), prises.end());
                // The system reuses socket numbers; a new client must not inherit half a frame.
                decoupeurs.erase (s.fd);
            }
            else
            {
                auto& d = decoupeurs[s.fd];
                d.ajouter (octets, (size_t) n);

                while (auto charge = d.suivante())
                    recus.push_back (juce::JSON::parse (juce::String::fromUTF8 (charge->data(), (int) charge->size())));
            }

            changement.notify_all();
        }
    }
}

bool ServeurEssai::attendre (std::function<bool (const std::vector<juce::var>&)> predicat, int millisecondes)
{
    std::unique_lock<std::mutex> garde (verrou);
    // predicat runs with verrou held, so it must not call messages or envoyer, which lock it
    // again.
    return changement.wait_for (garde, std::chrono::milliseconds (millisecondes), [&] { return predicat (recus); });
}

std::vector<juce::var> ServeurEssai::messages (const juce::String& type)
{
    const std::lock_guard<std::mutex> garde (verrou);
    std::vector<juce::var> choisis;

    for (const auto& m : recus)
        if (m["type"].toString() == type)
            choisis.push_back (m);

    return choisis;
}

void ServeurEssai::envoyer (const std::string& charge)
{
    envoyerBrut (quilmet::reseau::trame (charge));
}

void ServeurEssai::envoyerBrut (const std::string& octets)
{
    const std::lock_guard<std::mutex> garde (verrou);

    // MSG_NOSIGNAL turns a send to a closed client into an error instead of a SIGPIPE that would
    // end the test program.
    for (int p : prises)
        ::send (p, octets.data(), octets.size(), MSG_NOSIGNAL);
}

void ServeurEssai::fermerClients()
{
    const std::lock_guard<std::mutex> garde (verrou);

    // shutdown and not close: boucle then reads the end of the stream, and closes and forgets the
    // socket itself.
    for (int p : prises)
        ::shutdown (p, SHUT_RDWR);
}

int ServeurEssai::clients()
{
    const std::lock_guard<std::mutex> garde (verrou);
    return (int) prises.size();
}
}
