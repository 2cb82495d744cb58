/*
 * Opens a TCP socket on the loopback address and sets it listening, for a caller that then owns
 * the descriptor and must close it.
 */
#include "Prises.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace lien
{
int ecouterEnLocal (int port, int fileAttente)
{
    const int prise = ::socket (AF_INET, SOCK_STREAM, 0);

    if (prise < 0)
        return -1;

    // Lets a restarted server bind its port again while connections of the previous run are still
    // in TIME_WAIT.
    const int oui = 1;
    ::setsockopt (prise, SOL_SOCKET, SO_REUSEADDR, &oui, sizeof (oui));

    sockaddr_in adresse {};
    adresse.sin_family = AF_INET;
    adresse.sin_port = htons ((uint16_t) port);
    adresse.sin_addr.s_addr = htonl (INADDR_LOOPBACK);

    // A port already taken fails here; the socket is closed before -1 is returned, so trying
    // several ports in a row leaks no descriptor.
    if (::bind (prise, reinterpret_cast<sockaddr*> (&adresse), sizeof (adresse)) != 0 || ::listen (prise, fileAttente) != 0)
    {
        ::close (prise);
        return -1;
    }

    return prise;
}
}
