#pragma once

#include <optional>

namespace essais
{
/** A top-level window's size hints as a window manager reads them
    (WM_NORMAL_HINTS), in physical pixels. */
struct IndicesX
{
    bool minimum = false, maximum = false;   // whether each pair is given
    int largeurMin = 0, hauteurMin = 0, largeurMax = 0, hauteurMax = 0;
};

/** Reads the hints of the X window `fenetre` (a peer's native handle)
    through a connection of its own to the display, as another client would;
    nothing when the window has none or there is no display. */
std::optional<IndicesX> lireIndicesX (void* fenetre);

/** Resizes the X window `fenetre` from another client, as a window manager
    that ignores the hints would, and waits until the server has done it. */
void redimensionnerDuDehors (void* fenetre, int largeur, int hauteur);
}

namespace essais
{
/** Lets the X server's errors pass instead of ending the process, as the
    framework arranges in an application of its own but not in a test
    program: without a window manager, it asks for properties of atoms that
    do not exist. */
void tolererLesErreursX();
}
