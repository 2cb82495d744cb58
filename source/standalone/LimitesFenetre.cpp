// The window manager's hints live in the X11 headers the framework keeps to
// itself; its own plug-in wrappers include them the same way.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "LimitesFenetre.h"

namespace orvanel::autonome
{
#if JUCE_LINUX || JUCE_BSD
void publierLimites (juce::Component& fenetre, const juce::ComponentBoundsConstrainer& limites)
{
    auto* pair = fenetre.getPeer();
    auto* systeme = juce::XWindowSystem::getInstanceWithoutCreating();

    if (pair == nullptr || systeme == nullptr || systeme->getDisplay() == nullptr)
        return;

    auto* x11 = juce::X11Symbols::getInstance();
    auto* ecran = systeme->getDisplay();
    const auto fenetreX = (::Window) (juce::pointer_sized_uint) pair->getNativeHandle();
    const auto echelle = pair->getPlatformScaleFactor();
    const auto enPixels = [echelle] (int taille) { return juce::jmax (1, juce::roundToInt (echelle * taille)); };
    const auto bornes = juce::Desktop::getInstance().getDisplays().logicalToPhysical (pair->getBounds());

    // The framework's own hints are replaced as a whole: its position and
    // size go along, as it gives them, with the limits it leaves out.
    const juce::XWindowSystemUtilities::ScopedXLock verrou;

    if (auto* indices = x11->xAllocSizeHints())
    {
        indices->flags = USPosition | USSize | PMinSize | PMaxSize;
        indices->x = bornes.getX();
        indices->y = bornes.getY();
        indices->width = bornes.getWidth();
        indices->height = bornes.getHeight();
        indices->min_width = enPixels (limites.getMinimumWidth());
        indices->min_height = enPixels (limites.getMinimumHeight());
        indices->max_width = enPixels (limites.getMaximumWidth());
        indices->max_height = enPixels (limites.getMaximumHeight());

        x11->xSetWMNormalHints (ecran, fenetreX, indices);
        x11->xFree (indices);
        x11->xFlush (ecran);
    }
}
#else
void publierLimites (juce::Component&, const juce::ComponentBoundsConstrainer&) {}
#endif
}
