#pragma once

#include <juce_core/juce_core.h>

namespace orvanel::autonome
{
/** The French of what the audio device layer says in English: the names
    the framework gives its own entries and the system's sound library gives
    its devices, the framework's channel names and its reasons for a device
    that will not open. Names a driver gives its hardware ("HDA Intel PCH")
    are proper names and stay as they are. */
namespace textes
{
    /** A device's name in the lists: "Default ALSA Output" → "Sortie ALSA par défaut". */
    juce::String nomPeripherique (const juce::String& nom);

    /** A channel's name: "channel 3" → "canal 3"; a driver's own port names stay. */
    juce::String nomCanal (const juce::String& nom);

    /** Why a device would not open, from the framework's English message:
        always French, never the message itself. */
    juce::String raisonPeripherique (const juce::String& erreur);

    /** A sample rate: "44 100 Hz". */
    juce::String frequence (double hz);

    /** A buffer size and the time it lasts: "512 échantillons (10,7 ms)". */
    juce::String tampon (int echantillons, double hz);
}
}
