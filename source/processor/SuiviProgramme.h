#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace orvanel
{
/** Tells the host when the factory program the parameters match changes:
    a program picked, a value moved off it or back onto it, a state loaded.
    The host then shows the program the values are, and applies a program
    picked again after an edit (a host asks to apply a program only when it
    differs from the one it was told is current).

    Values change from any thread (automation comes with the audio), so
    they are looked at from the message loop, twenty times a second: eleven
    loads and compares, and one call to the host only when the answer
    changes. The timer runs on the message thread; revoir() and annoncer()
    may also come from the thread a host restores a program on (an LV2
    host's own), so what was told is held in atomics. */
class SuiviProgramme final : private juce::Timer
{
public:
    /** `courant` says which program the parameters match now, as the
        processor reports it to the host. */
    explicit SuiviProgramme (juce::AudioProcessor&, std::function<int()> courant);
    ~SuiviProgramme() override;

    /** Tells the host at the next look even if the answer is the same: a
        host that was handed the list's "no program" entry is shown the
        program the values are again. */
    void revoir() noexcept { forcer.store (true); }

    /** Tells the host now if the answer changed, from within a program
        change, so that it reads every value again at once. */
    void annoncer();

private:
    void timerCallback() override { annoncer(); }

    juce::AudioProcessor& processeur;
    const std::function<int()> courant;
    std::atomic<int> annonce;
    std::atomic<bool> forcer { false };
};
}
