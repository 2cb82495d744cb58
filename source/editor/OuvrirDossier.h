#pragma once

#include <juce_core/juce_core.h>

namespace orvanel
{
/** Shows a folder in the desktop's file manager. On Linux, `xdg-open` is
    found on the PATH and run with the folder as its one argument, never
    through a shell, so no character of the path can become a command; the
    program gets none of the host's open files beyond the standard three,
    is detached at once and leaves no process behind. Elsewhere,
    the system's own way of opening a document. False when nothing could be
    started. */
bool ouvrirDossier (const juce::File& dossier);
}
