#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace orvanel
{
/** Whether a mouse event is the left button's, the only one that edits or
    clicks in the window (in mouseUp JUCE gives the button released). */
inline bool boutonGauche (const juce::MouseEvent& e) noexcept
{
    return e.mods.isLeftButtonDown() && ! e.mods.isPopupMenu();
}

/** The right button's menu over a value: back to its default, or type it. */
inline juce::PopupMenu menuValeur (std::function<void()> parDefaut, std::function<void()> saisir)
{
    juce::PopupMenu menu;
    menu.addItem (juce::String::fromUTF8 ("Valeur par défaut"), std::move (parDefaut));
    menu.addItem (juce::String::fromUTF8 ("Saisir une valeur…"), std::move (saisir));
    return menu;
}

/** Shows `menu` under the mouse, for `composant`. */
inline void montrerMenu (juce::PopupMenu menu, juce::Component& composant)
{
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&composant).withMousePosition());
}
}
