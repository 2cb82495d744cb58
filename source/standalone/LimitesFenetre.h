#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orvanel::autonome
{
/** Tells the window manager the smallest and the largest size `fenetre` may
    take: its constrainer's limits, in the display's pixels. The framework
    gives the window manager no limits for a window that draws its own title
    bar (and on Linux overwrites them at every move or resize), so any
    window manager could size it past what its content can show; call this
    after each change of the window's bounds or limits. Linux (X11); nothing
    elsewhere, and nothing for a window not on the desktop. Message thread. */
void publierLimites (juce::Component& fenetre, const juce::ComponentBoundsConstrainer& limites);
}
