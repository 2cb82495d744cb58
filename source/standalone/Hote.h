#pragma once

#include "processor/OrvanelProcessor.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>
#include <memory>
#include <vector>

namespace orvanel::autonome
{
/** Plays one processor through the computer's audio devices: the
    Standalone application's host.

    Opens the device the user chose last (or the system's default one),
    runs the processor on its callback and, while `entreeCoupee` holds, gives
    it silence instead of the input: a microphone near the speakers would
    otherwise howl. Keeps in `reglages` (when given) the device's setup, the
    muting and the processor's state between runs, under the keys the
    framework's own Standalone used, so that earlier settings carry over.

    Tells the Auto controller why it can hear nothing, when it cannot: no
    input device, or the input muted.

    Threads: the audio callback runs on the device's thread (no allocation,
    no lock of ours, no wait); everything else on the message thread.
*/
class Hote final : private juce::AudioIODeviceCallback,
                   private juce::Value::Listener
{
public:
    Hote (std::unique_ptr<OrvanelProcessor> processeur, juce::PropertySet* reglages);
    ~Hote() override;

    /** Restores the processor's state and the muting from `reglages`, then
        opens the devices (the saved setup, else the default ones) and
        starts playing. Tests add their own device types before it. */
    void demarrer();

    /** What Auto should say when no sound can reach it, or nothing. */
    juce::String raisonDuSilence();

    /** Writes the processor's state, the device setup and the muting into `reglages`. */
    void sauverReglages();

    /** Gives every parameter its default, each as one gesture. The processor
        stays the same instance: the link keeps its id and simply sees new values. */
    void remettreParDefaut();

    OrvanelProcessor& processeur() noexcept     { return *processeurPossede; }

    /** Whether the processor hears silence instead of the input (a bool). */
    juce::Value entreeCoupee;

    juce::AudioDeviceManager peripheriques;

private:
    void valueChanged (juce::Value&) override;

    void audioDeviceIOCallbackWithContext (const float* const* entrees, int nombreEntrees,
                                           float* const* sorties, int nombreSorties,
                                           int nombre, const juce::AudioIODeviceCallbackContext&) override;
    void audioDeviceAboutToStart (juce::AudioIODevice*) override;
    void audioDeviceStopped() override;

    juce::PropertySet* const reglages;
    juce::AudioProcessorPlayer lecteur;
    std::unique_ptr<OrvanelProcessor> processeurPossede;

    // Written by the message thread when `entreeCoupee` changes, read by the
    // audio callback; relaxed: a lone flag, a block late at worst.
    std::atomic<bool> couper { true };

    // Sized when the device starts, while no callback runs: silence for a
    // muted or missing input, scratch for a missing output, and the channel pointers of a block's slices (a device
    // may hand over more frames than it announced; the player gets at most
    // that many at a time).
    juce::AudioBuffer<float> silence, brouillon;
    std::vector<const float*> tranchesEntree;
    std::vector<float*> tranchesSortie;
    int tailleBloc = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Hote)
};
}
