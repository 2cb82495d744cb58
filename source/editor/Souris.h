#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orvanel
{
/** Whether a mouse event is the left button's, the only one that edits or
    clicks in the window (in mouseUp JUCE gives the button released). */
inline bool boutonGauche (const juce::MouseEvent& e) noexcept
{
    return e.mods.isLeftButtonDown() && ! e.mods.isPopupMenu();
}
}
