/*
 * Runs the link's server on one thread: executer waits in poll for connections, typed commands and
 * client traffic, and hands each to its method. A client's bytes go through lire and its decoupeur
 * to traiter, which stores what the instance announces and reports changes through evenement.
 * Commands go the other way: commande or commandeJson reads them, cibles finds the clients, and
 * envoyer queues a frame, sent at once as far as the socket takes it and in later rounds for the
 * rest. All of it shares the map clients, keyed by descriptor; fermer erases from it, so no Client
 * reference outlives that call.
 */
#include "Serveur.h"
#include "Prises.h"
#include "Valeurs.h"

#include "link/LectureJson.h"
#include "link/Objet.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <iostream>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <set>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace lien
{
namespace
{
    juce::String utf8 (const char* t) { return juce::String::fromUTF8 (t); }

    // Every line printed may hold a client's text: no control character
    // reaches the terminal, and a JSON line stays JSON.
    void sortie (const juce::String& ligne)
    {
        // std::endl flushes each line, so a program reading the output through a pipe sees an
        // event when it happens and not when a buffer fills.
        std::cout << lisible (ligne).toStdString() << std::endl;
    }

    void sortieJson (const juce::var& json)
    {
        std::cout << quilmet::reseau::texteJson (json, quilmet::reseau::Echappement::terminal).toStdString() << std::endl;
    }

    size_t octetsDe (const juce::String& texte) { return texte.getNumBytesAsUTF8(); }

    // The shift rounds down to whole mebibytes: 8388608 gives "8 Mio", and one byte less gives "7
    // Mio".
    juce::String enMio (size_t octets) { return juce::String ((int) (octets >> 20)) + " Mio"; }

    // After accept fails (out of descriptors, most likely), the listening
    // socket stays readable: it is left alone this long instead of spinning.
    constexpr juce::uint32 PAUSE_ACCEPTER_MS = 250;

    juce::uint32 maintenant() { return juce::Time::getMillisecondCounter(); }
    // The millisecond counter wraps after about 49 days, so instants are compared by their signed
    // difference, never directly. With instant 4294967290 and the counter back at 4, the
    // difference is 10 and the instant has passed. This holds for instants less than about 24 days
    // away.
    bool passe (juce::uint32 instant) { return (juce::int32) (maintenant() - instant) >= 0; }

    juce::String texteParametre (const juce::var& p) { return p["texte"].toString(); }

    juce::String nomPiste (const juce::String& piste)
    {
        return piste.isEmpty() ? utf8 ("sans piste") : utf8 ("piste « ") + piste + utf8 (" »");
    }
}

Serveur::Serveur (int premierPort, bool j) : json (j)
{
    // The upper bound leaves room for the six ports tried below: from 65530 the last one is 65535,
    // the highest there is.
    if (premierPort < 1025 || premierPort > 65530)
        throw std::runtime_error (utf8 ("port hors de 1025 à 65530 : ").toStdString() + std::to_string (premierPort));

    // The link is local: the server listens on the loopback address only.
    for (int port = premierPort; port < premierPort + 6 && ecoute < 0; ++port)
    {
        // The loop stops at the first port that can be opened, so portEcoute matches the open
        // socket: starting at 9000 with 9000 and 9001 taken, it ends at 9002.
        ecoute = ecouterEnLocal (port, 128);
        portEcoute = port;
    }

    if (ecoute < 0)
        throw std::runtime_error (utf8 ("aucun des six ports n'est libre à partir de ").toStdString() + std::to_string (premierPort));

    ::fcntl (ecoute, F_SETFL, O_NONBLOCK);
    // The port is announced because it may not be the one asked for; whoever started the server
    // learns here where to connect.
    evenement (utf8 ("quilmet-lien écoute sur 127.0.0.1:") + juce::String (portEcoute),
               quilmet::reseau::objet ({ { "evenement", "ecoute" }, { "port", portEcoute } }));
}

// Closes the sockets directly and not through fermer, so stopping the server prints no departure
// for the instances still connected.
Serveur::~Serveur()
{
    for (auto& [prise, client] : clients)
        ::close (prise);

    if (ecoute >= 0)
        ::close (ecoute);
}

// Runs until "quitter", the end of the command input, or a failure of poll other than an
// interruption. Each round waits, serves what is ready, then drops the connections that stayed
// silent too long.
void Serveur::executer()
{
    bool entreeOuverte = true;

    for (;;)
    {
        if (accepterEnPause && passe (reprendreAccepter))
            accepterEnPause = false;

        // Rebuilt each round, since the clients, what they have pending and the pause in accepting
        // may all have changed during the previous one.
        std::vector<pollfd> surveilles;

        if (! accepterEnPause)
            surveilles.push_back ({ ecoute, POLLIN, 0 });

        if (entreeOuverte)
            surveilles.push_back ({ STDIN_FILENO, POLLIN, 0 });

        // POLLOUT is asked for only while something is pending: an idle socket is nearly always
        // writable, and poll would then return at once, round after round.
        for (const auto& [prise, client] : clients)
            surveilles.push_back ({ prise, (short) (client->aEnvoyer.empty() ? POLLIN : POLLIN | POLLOUT), 0 });

        if (::poll (surveilles.data(), surveilles.size(), prochainDelai()) < 0)
        {
            if (errno == EINTR)
                continue;

            return;
        }

        // This list is a snapshot, and serving one entry can close other clients. Each descriptor
        // is therefore looked up in clients again before use, and one that is gone is passed over.
        for (const auto& s : surveilles)
        {
            if (s.revents == 0)
                continue;

            if (s.fd == ecoute)
            {
                accepter();
            }
            else if (s.fd == STDIN_FILENO)
            {
                char octets[4096];
                const auto n = ::read (STDIN_FILENO, octets, sizeof (octets));

                if (n <= 0)
                    return; // the command input is closed: stop, as "quitter" would

                // Only the new bytes are searched: a long line costs its length once.
                const auto dejaLus = ligneEnCours.size();
                ligneEnCours.append (octets, (size_t) n);

                // The first search starts where the new bytes do, as what was kept holds no line
                // end. With "lis" kept and "te\nvoir" arriving, it starts at 3, finds the end at
                // 5, runs "liste" and keeps "voir". Later searches start at 0, because the erased
                // line has moved the rest to the front.
                for (auto fin = ligneEnCours.find ('\n', dejaLus); fin != std::string::npos; fin = ligneEnCours.find ('\n'))
                {
                    const auto ligne = ligneEnCours.substr (0, fin);
                    ligneEnCours.erase (0, fin + 1);

                    // False means "quitter": the loop ends at once, and commands already received
                    // after it are not run.
                    if (! commande (ligne.data(), ligne.size()))
                        return;
                }
            }
            else if (auto client = clients.find (s.fd); client != clients.end())
            {
                // Pending output goes first, and if sending fails nothing is read. A hang-up or an
                // error is also passed to lire, since recv still delivers the bytes that arrived
                // before the end, then reports the end itself.
                const bool bon = ((s.revents & POLLOUT) == 0 || ecrire (*client->second))
                              && ((s.revents & (POLLIN | POLLHUP | POLLERR)) == 0 || lire (*client->second));

                if (! bon)
                    fermer (s.fd);
            }

            // After each client's read, not once a round: a round may bring
            // the last byte of a large message from every client at once.
            tenirLeBudget();
        }

        // Done after the round's reads, so a "bonjour" read in this round still counts, even if
        // the delay ran out while the loop was waiting.
        congedierLesMuets();
    }
}

// Gives poll its timeout in milliseconds, or -1, which waits without limit, when nothing is due.
int Serveur::prochainDelai() const
{
    // The loop wakes for the first connection due to lose its silence, and
    // for the end of a pause in accepting.
    juce::int32 delai = -1;

    const auto plusTot = [&] (juce::uint32 instant)
    {
        // An instant already past gives 0, not a negative number, which poll would take as an
        // endless wait.
        const auto d = juce::jmax ((juce::int32) 0, (juce::int32) (instant - maintenant()));
        // Keeps the nearest deadline: with 250 ms left in a pause and 4000 ms left for a silent
        // client, the result is 250.
        delai = delai < 0 ? d : juce::jmin (delai, d);
    };

    if (accepterEnPause)
        plusTot (reprendreAccepter);

    for (const auto& [prise, client] : clients)
        if (! client->annonce)
            plusTot (client->arrivee + DELAI_BONJOUR_MS);

    return (int) delai;
}

void Serveur::congedierLesMuets()
{
    // The descriptors are gathered first because fermer erases from clients, which would
    // invalidate the iterator of the loop below.
    std::vector<int> muets;

    for (const auto& [prise, client] : clients)
        if (! client->annonce && passe (client->arrivee + DELAI_BONJOUR_MS))
            muets.push_back (prise);

    for (int prise : muets)
        fermer (prise);
}

size_t Serveur::Client::octetsRetenus() const noexcept
{
    // The capacity counts, not the size: erasing what was sent shortens the string but does not
    // give back its memory.
    return decoupeur.octetsRetenus() + aEnvoyer.capacity() + octetsIdentite + octetsParametres;
}

// Applies two limits, one for each client and one for all of them together. It closes connections,
// so it must not be called while a reference to a Client is still in use.
void Serveur::tenirLeBudget()
{
    std::vector<std::pair<int, juce::String>> abandons;
    std::vector<std::pair<size_t, int>> tailles;
    size_t total = 0;

    for (const auto& [prise, client] : clients)
    {
        const auto octets = client->octetsRetenus();

        if (octets > OCTETS_CLIENT_MAX)
        {
            abandons.push_back ({ prise, utf8 ("il retenait plus de ") + enMio (OCTETS_CLIENT_MAX) + utf8 (" de mémoire") });
        }
        else
        {
            // Only clients within their own limit enter the total: those above it are leaving
            // anyway, and counting them would drop others for memory about to be released.
            tailles.push_back ({ octets, prise });
            total += octets;
        }
    }

    // Past the total, the clients that keep the most go first: an instance
    // keeps a few kilobytes.
    if (total > OCTETS_TOTAL_MAX)
    {
        std::sort (tailles.begin(), tailles.end(), std::greater<>());

        // Stops as soon as the rest fits. With a total limit of 100 and clients at 60, 50 and 20,
        // dropping the first brings 130 down to 70, and the other two stay.
        for (const auto& [octets, prise] : tailles)
        {
            if (total <= OCTETS_TOTAL_MAX)
                break;

            total -= octets;
            abandons.push_back ({ prise, utf8 ("les clients retenaient plus de ") + enMio (OCTETS_TOTAL_MAX) + utf8 (" de mémoire") });
        }
    }

    // Closing waits until here, since both lists were filled from a walk through clients. A
    // descriptor is in at most one of the two cases above, so it is dropped once.
    for (const auto& [prise, raison] : abandons)
        abandonner (prise, raison);
}

void Serveur::abandonner (int prise, const juce::String& raison)
{
    const auto& client = *clients.at (prise);
    // The reason goes to stderr in JSON mode too, leaving stdout to the JSON lines. It is written
    // before fermer, which destroys the client whose id it reads.
    std::cerr << lisible (utf8 ("quilmet-lien : client ") + (client.annonce ? court (client.id) : utf8 ("sans bonjour"))
                          + utf8 (" abandonné : ") + raison).toStdString() << std::endl;
    fermer (prise);
}

void Serveur::accepter()
{
    // Takes the whole queue of waiting connections, until accept reports that none is left; that
    // end is seen only because the listening socket is non-blocking.
    for (;;)
    {
        const int prise = ::accept (ecoute, nullptr, nullptr);

        if (prise < 0)
        {
            // An empty queue, an interruption or a connection given up by its peer simply ends
            // this turn. Any other error starts the pause, during which executer leaves the
            // listening socket out of poll.
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED)
            {
                accepterEnPause = true;
                reprendreAccepter = maintenant() + PAUSE_ACCEPTER_MS;
            }

            return;
        }

        if (clients.size() >= CLIENTS_MAX)
        {
            // Room is made by the oldest connection still silent; when every
            // one has announced an instance, the newcomer is turned away.
            const Client* plusVieux = nullptr;

            // Ages are compared by signed difference, like every instant here, so the oldest is
            // still found when the counter wraps between two arrivals.
            for (const auto& [p, client] : clients)
                if (! client->annonce && (plusVieux == nullptr || (juce::int32) (client->arrivee - plusVieux->arrivee) < 0))
                    plusVieux = client.get();

            if (plusVieux == nullptr)
            {
                ::close (prise);
                // Goes on to the next waiting connection instead of returning, so the queue
                // empties even when everyone in it is turned away.
                continue;
            }

            // This client never announced itself, so fermer prints no departure for it.
            fermer (plusVieux->prise);
        }

        ::fcntl (prise, F_SETFL, O_NONBLOCK);
        ::setsockopt (prise, SOL_SOCKET, SO_SNDBUF, &TAMPON_ENVOI, sizeof (TAMPON_ENVOI));
        auto client = std::make_unique<Client>();
        client->prise = prise;
        // The delay for sending "bonjour" counts from here.
        client->arrivee = maintenant();
        // The kernel may reuse the number of a connection just closed. The key is free all the
        // same, because fermer closes the socket and erases the entry together.
        clients[prise] = std::move (client);
    }
}

// Returns false when the connection is to be closed, which is left to executer. It makes one recv
// a turn: what does not fit in the buffer stays readable and comes back with the next poll, so a
// talkative client does not hold up the others.
bool Serveur::lire (Client& client)
{
    char octets[65536];
    const auto n = ::recv (client.prise, octets, sizeof (octets), 0);

    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return true;

    // Zero is the peer's orderly end; a negative value here is a real error, the harmless ones
    // having returned above.
    if (n <= 0)
        return false;

    // A wrong magic number or an oversized frame ends the connection.
    if (! client.decoupeur.ajouter (octets, (size_t) n))
        return false;

    // One read may complete several frames, or none: they are handled in order, and the first one
    // refused ends the connection with those after it unread.
    while (auto charge = client.decoupeur.suivante())
        if (! traiter (client, *charge))
            return false;

    return ! client.decoupeur.enEchec();
}

bool Serveur::ecrire (Client& client)
{
    while (! client.aEnvoyer.empty())
    {
        // MSG_NOSIGNAL turns a write to a vanished client into an error for that client alone;
        // otherwise SIGPIPE would by default end the whole server.
        const auto n = ::send (client.prise, client.aEnvoyer.data(), client.aEnvoyer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);

        // A full socket is no failure: the rest stays in aEnvoyer, and executer asks for POLLOUT
        // while it is not empty.
        if (n < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;

        // send may take only part of the data, so just that part is removed and the loop tries the
        // remainder.
        client.aEnvoyer.erase (0, (size_t) n);
    }

    return true;
}

// Returns false only for a payload that is not a JSON object. An unknown type, or a "piste" or
// "parametres" sent before "bonjour", is ignored and the connection stays open.
bool Serveur::traiter (Client& client, const std::string& charge)
{
    const auto [message, octets] = quilmet::reseau::lireTexte (charge.data(), charge.size());

    if (! message.isObject())
        return false; // not a message of the link

    const auto type = message["type"].toString();

    if (type == "bonjour")
    {
        client.id = message["id"].toString();
        client.piste = message["piste"].toString();
        client.logiciel = message["logiciel"].toString();
        client.plugin = message["plugin"].toString();
        client.parametres = message["parametres"];
        client.octetsIdentite = octetsDe (client.id) + octetsDe (client.piste) + octetsDe (client.logiciel) + octetsDe (client.plugin);
        // The figure lireTexte gives for the message is what tenirLeBudget later counts for the
        // parameter list; it has to be replaced whenever the list is.
        client.octetsParametres = octets;
        // From here on the client is listed, can be targeted by commands, and is no longer subject
        // to the delay for silence.
        client.annonce = true;
        envoyer (client, quilmet::reseau::objet ({ { "type", "bienvenue" } }));

        evenement (utf8 ("+ ") + court (client.id) + "  " + client.plugin + ", " + nomPiste (client.piste) + ", " + client.logiciel,
                   quilmet::reseau::objet ({ { "evenement", "arrivee" }, { "id", client.id }, { "plugin", client.plugin },
                                             { "piste", client.piste }, { "logiciel", client.logiciel } }));
    }
    else if (type == "piste" && client.annonce)
    {
        // An instance named while it connects announces the name in its
        // "bonjour" and may send it again just after: that is no change.
        if (message["piste"].toString() == client.piste)
            return true;

        const auto avant = client.piste;
        client.piste = message["piste"].toString();
        // The old name was counted in the sum, so the subtraction cannot pass below zero: 40 bytes
        // with "Basse" (5) become 43 with "Batterie" (8).
        client.octetsIdentite = client.octetsIdentite - octetsDe (avant) + octetsDe (client.piste);
        evenement (court (client.id) + utf8 ("  piste « ") + avant + utf8 (" » → « ") + client.piste + utf8 (" »"),
                   quilmet::reseau::objet ({ { "evenement", "piste" }, { "id", client.id },
                                             { "avant", avant }, { "apres", client.piste } }));
    }
    else if (type == "parametres" && client.annonce)
    {
        const auto nouveaux = message["parametres"];
        // The comparison reads the previous list from the client, so it has to come before the
        // assignment below, or nothing would ever differ.
        comparer (client, nouveaux);
        client.parametres = nouveaux;
        client.octetsParametres = octets;
    }

    return true;
}

// Prints one event for each parameter whose text differs from the stored one. Only the new list is
// walked, so a parameter missing from it goes unreported. A value that is not an array has size 0
// and prints nothing.
void Serveur::comparer (const Client& client, const juce::var& nouveaux)
{
    // An ordered map: its cost depends on the lists' length, never on
    // which ids a client chose (a hash of them could be made to collide).
    std::map<juce::String, juce::String> avant;

    for (int j = 0; j < client.parametres.size(); ++j)
        avant[client.parametres[j]["id"].toString()] = texteParametre (client.parametres[j]);

    // A parameter is reported once, by its first entry, and only with an
    // id: what is printed never outgrows the two lists.
    std::set<juce::String> vus;

    for (int i = 0; i < nouveaux.size(); ++i)
    {
        const auto& p = nouveaux[i];
        const auto id = p["id"].toString();

        if (id.isEmpty() || ! vus.insert (id).second)
            continue;

        const auto trouve = avant.find (id);
        // A parameter not known before has an empty former text, so it is reported as a change as
        // soon as its new text is not empty.
        const auto ancien = trouve != avant.end() ? trouve->second : juce::String();

        if (ancien != texteParametre (p))
            evenement (court (client.id) + "  " + p["nom"].toString() + " : " + ancien + utf8 (" → ") + texteParametre (p),
                       quilmet::reseau::objet ({ { "evenement", "parametre" }, { "id", client.id },
                                                 { "parametre", p["id"] }, { "avant", ancien },
                                                 { "apres", texteParametre (p) } }));
    }
}

// Does nothing for a descriptor that is no longer in the map. The departure is printed before the
// erasure, which destroys the id it shows.
void Serveur::fermer (int prise)
{
    const auto client = clients.find (prise);

    if (client == clients.end())
        return;

    if (client->second->annonce)
        evenement (utf8 ("- ") + court (client->second->id) + utf8 ("  parti"),
                   quilmet::reseau::objet ({ { "evenement", "depart" }, { "id", client->second->id } }));

    ::close (prise);
    clients.erase (client);
}

void Serveur::envoyer (Client& client, const juce::var& message)
{
    const auto octets = quilmet::reseau::trame (quilmet::reseau::texteJson (message).toStdString());

    // What a client leaves unread piles up to a limit, then it is let go;
    // the others never wait for it.
    if (client.aEnvoyer.size() + octets.size() > EN_ATTENTE_MAX)
    {
        ::shutdown (client.prise, SHUT_RDWR);
        // The client is not erased here, because callers still hold references to it: traiter goes
        // on to read its id, and regler walks a list of pointers. After the shutdown, poll reports
        // the socket, lire meets its end, and executer closes it.
        client.aEnvoyer.clear();
        return;
    }

    client.aEnvoyer += octets;
    // The result is not needed: after a failure the bytes stay queued, and the next round of
    // executer meets the error and closes the client.
    ecrire (client);
}

//==============================================================================
bool Serveur::commande (const char* octets, size_t taille)
{
    // Bytes that are not UTF-8 never become a juce::String.
    if (! quilmet::reseau::estUtf8Valide (octets, taille))
    {
        // A command that cannot be read is reported and the server goes on; false is kept for
        // "quitter".
        erreur (utf8 ("commande illisible : ce n'est pas du texte UTF-8"));
        return true;
    }

    const auto ligne = juce::String::fromUTF8 (octets, (int) taille).trim();

    if (ligne.isEmpty())
        return true;

    if (json)
    {
        const auto c = quilmet::reseau::lireJson (octets, taille);

        if (! c.isObject())
        {
            erreur (utf8 ("commande illisible : ") + ligne);
            return true;
        }

        return commandeJson (c);
    }

    // Quotes keep a name with spaces in one word: `regler "piste:Voix lead" gain 3` gives four
    // words, and the quotes themselves are removed below.
    auto mots = juce::StringArray::fromTokens (ligne, " ", "\"");
    mots.removeEmptyStrings();
    mots.trim();

    for (auto& m : mots)
        m = m.unquoted();

    const auto verbe = mots[0];

    if (verbe == "quitter")
        return false;

    if (verbe == "liste")
        lister();
    else if (verbe == "voir" && mots.size() == 2)
        montrer (mots[1]);
    else if ((verbe == "regler" || verbe == "reglern") && mots.size() == 4)
    {
        const bool parPiste = mots[1].startsWith ("piste:");
        const auto cible = parPiste ? mots[1].fromFirstOccurrenceOf ("piste:", false, false) : mots[1];
        const juce::var texte (mots[3]);
        // The verb decides which of the last two arguments is filled: "regler" gives the text as
        // brut, "reglern" as valeur. The other stays void, which regler reads as not given.
        regler (parPiste ? juce::String() : cible, parPiste ? cible : juce::String(), mots[2],
                verbe == "regler" ? texte : juce::var(), verbe == "reglern" ? texte : juce::var());
    }
    else
        erreur (utf8 ("commandes : liste | voir ID | regler ID|piste:NOM PARAMETRE VALEUR | reglern ID|piste:NOM PARAMETRE 0..1 | quitter"));

    return true;
}

// An absent key reads as a void value, whose text is empty, so incomplete commands need no test
// here: montrer and regler refuse them with their own message.
bool Serveur::commandeJson (const juce::var& c)
{
    const auto verbe = c["commande"].toString();

    if (verbe == "quitter")
        return false;

    if (verbe == "liste")
        lister();
    else if (verbe == "voir")
        montrer (c["id"].toString());
    else if (verbe == "regler")
        regler (c["id"].toString(), c["piste"].toString(), c["parametre"].toString(), c["brut"], c["valeur"]);
    else
        erreur (utf8 ("commande inconnue : ") + verbe);

    return true;
}

// A non-empty id selects by its beginning and the track is then ignored: "3f" matches both "3f2a"
// and "3f91". With an empty id the track name must match exactly, and an empty one selects the
// instances without a track. The pointers are valid until fermer erases their client.
std::vector<Serveur::Client*> Serveur::cibles (const juce::String& id, const juce::String& piste)
{
    std::vector<Client*> liste;

    for (auto& [prise, client] : clients)
        if (client->annonce && ((id.isNotEmpty() && client->id.startsWith (id)) || (id.isEmpty() && client->piste == piste)))
            liste.push_back (client.get());

    return liste;
}

void Serveur::lister()
{
    juce::Array<juce::var> instances;

    for (auto& [prise, client] : clients)
    {
        if (! client->annonce)
            continue;

        instances.add (quilmet::reseau::objet ({ { "id", client->id }, { "plugin", client->plugin },
                                                 { "piste", client->piste }, { "logiciel", client->logiciel } }));

        // Text lines are printed as the loop goes, while JSON waits for the full array to make a
        // single reply; the array is filled in both modes because it also tells whether there was
        // anyone.
        if (! json)
            sortie (court (client->id) + "  " + client->plugin + ", " + nomPiste (client->piste) + ", " + client->logiciel);
    }

    if (json)
        sortieJson (quilmet::reseau::objet ({ { "reponse", "liste" }, { "instances", instances } }));
    else if (instances.isEmpty())
        sortie (utf8 ("aucune instance"));
}

void Serveur::montrer (const juce::String& id)
{
    const auto liste = cibles (id, {});

    // An empty id must be refused even with one match, since cibles would then have selected by
    // the empty track name. A beginning shared by two instances is refused as well.
    if (liste.size() != 1 || id.isEmpty())
    {
        erreur (utf8 ("pas d'instance unique pour « ") + id + utf8 (" »"));
        return;
    }

    const auto& parametres = liste.front()->parametres;

    if (json)
    {
        sortieJson (quilmet::reseau::objet ({ { "reponse", "parametres" }, { "id", liste.front()->id }, { "parametres", parametres } }));
        return;
    }

    // Padding sets a minimum width: an id or a text longer than ten characters is printed whole
    // and pushes the rest of its line to the right.
    for (int i = 0; i < parametres.size(); ++i)
        sortie ("  " + parametres[i]["id"].toString().paddedRight (' ', 10) + texteParametre (parametres[i]).paddedRight (' ', 10)
                + parametres[i]["nom"].toString());
}

void Serveur::regler (const juce::String& id, const juce::String& piste, const juce::String& parametre,
                      const juce::var& brut, const juce::var& valeur)
{
    // A value that is not a finite number is not sent at all (the instances
    // would read it as 0, or not at all).
    for (const auto* v : { &brut, &valeur })
    {
        // A void value means that it was not given, and is left to the test further down.
        if (! v->isVoid() && ! nombre (*v))
        {
            erreur (utf8 ("valeur illisible : « ") + v->toString() + utf8 (" » n'est pas un nombre"));
            return;
        }
    }

    // Typed commands bring their number as text, so "3.5" is sent as the number 3.5; a value that
    // is already a number passes unchanged. The optional can be read directly because the loop
    // above has refused any text that is not a number.
    const auto enNombre = [] (const juce::var& v) { return v.isString() ? juce::var (*nombre (v)) : v; };
    const auto liste = cibles (id, piste);

    if (liste.empty() || parametre.isEmpty() || (brut.isVoid() && valeur.isVoid()))
    {
        erreur (utf8 ("rien à régler : vérifie l'instance ou la piste, le paramètre et la valeur"));
        return;
    }

    // When a JSON command gives both, brut is sent and valeur is dropped: a message carries just
    // one of them.
    const auto message = brut.isVoid()
        ? quilmet::reseau::objet ({ { "type", "regler" }, { "parametre", parametre }, { "valeur", enNombre (valeur) } })
        : quilmet::reseau::objet ({ { "type", "regler" }, { "parametre", parametre }, { "brut", enNombre (brut) } });

    // envoyer may cut a client off but never erases it, so the remaining pointers in the list stay
    // valid throughout the loop.
    for (auto* client : liste)
        envoyer (*client, message);

    // The count is that of the instances addressed; it does not say that they have received or
    // applied the value.
    if (json)
        sortieJson (quilmet::reseau::objet ({ { "reponse", "regle" }, { "envois", (int) liste.size() } }));
    else
        sortie (utf8 ("envoyé à ") + juce::String ((int) liste.size()) + " instance(s)");
}

// Callers prepare both forms and the mode chosen at construction picks one, so a new event needs
// its text and its JSON object.
void Serveur::evenement (const juce::String& texte, const juce::var& message)
{
    if (json)
        sortieJson (message);
    else
        sortie (texte);
}

// In JSON mode errors join the replies on stdout, so a program driving the server has one stream
// to read; in text mode they go to stderr, with control characters escaped.
void Serveur::erreur (const juce::String& texte)
{
    if (json)
        sortieJson (quilmet::reseau::objet ({ { "erreur", texte } }));
    else
        std::cerr << lisible (texte).toStdString() << std::endl;
}
}
