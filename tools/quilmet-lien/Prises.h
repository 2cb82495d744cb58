#pragma once

namespace lien
{
/** A listening TCP socket on 127.0.0.1:port (the link is local only), or -1. */
int ecouterEnLocal (int port, int fileAttente);
}
