/*
 * Acts on a window as a separate X client: each read or resize opens its own connection to the
 * default display, and the unique_ptr closes it on every return path.
 */
#include "IndicesX.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <memory>

namespace essais
{
namespace
{
    struct FermerAffichage
    {
        void operator() (Display* d) const { XCloseDisplay (d); }
    };

    using Affichage = std::unique_ptr<Display, FermerAffichage>;

    ::Window xid (void* fenetre) { return (::Window) reinterpret_cast<std::uintptr_t> (fenetre); }
}

std::optional<IndicesX> lireIndicesX (void* fenetre)
{
    const Affichage affichage (XOpenDisplay (nullptr));

    if (affichage == nullptr)
        return std::nullopt;

    XSizeHints indices {};
    long fournis = 0;

    if (XGetWMNormalHints (affichage.get(), xid (fenetre), &indices, &fournis) == 0)
        return std::nullopt;

    IndicesX lus;
    // The sizes are meaningful only where their flag is set, so callers must test minimum or
    // maximum first.
    lus.minimum = (indices.flags & PMinSize) != 0;
    lus.maximum = (indices.flags & PMaxSize) != 0;
    lus.largeurMin = indices.min_width;
    lus.hauteurMin = indices.min_height;
    lus.largeurMax = indices.max_width;
    lus.hauteurMax = indices.max_height;
    return lus;
}

void redimensionnerDuDehors (void* fenetre, int largeur, int hauteur)
{
    const Affichage affichage (XOpenDisplay (nullptr));

    if (affichage == nullptr)
        return;

    XResizeWindow (affichage.get(), xid (fenetre), (unsigned) largeur, (unsigned) hauteur);
    // Xlib only queues the resize; this sends it and waits for the server to process it. False
    // keeps any queued events.
    XSync (affichage.get(), False);
}
}

namespace essais
{
void tolererLesErreursX()
{
    // The handler applies to the whole process, so it covers the connections opened above as well.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
}
}
