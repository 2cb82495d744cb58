#pragma once

#include "Resultat.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace quilmet::autoreglage
{
/** The Auto mode, from one click to the applied result.

    Listens to the incoming audio until it holds six seconds of non-silent
    playback (or 25 seconds have passed), runs the analysis on a worker thread,
    applies the proposal as host-visible edits and keeps the previous values
    for undo. Owned by the processor, so a run goes on with the editor closed.

    Threads: `capturer` runs on the audio thread (no lock, no allocation),
    `preparer` in the host's preparation call, the analysis on the worker;
    everything else on the message thread.
*/
class Auto : public juce::Timer
{
public:
    enum Etat
    {
        repos = 0,
        ecoute = 1,
        calcul = 2,
        applique = 3,
        echec = 4
    };

    using Analyse = std::function<Resultat (const juce::AudioBuffer<float>&, double)>;

    Auto() = default;
    ~Auto() override;

    void timerCallback() override;

    /** Sizes the capture for six seconds of one or two channels. */
    void preparer (double sampleRate, int canauxEntree);

    /** Audio thread: records the block when listening and loud enough. */
    void capturer (const juce::AudioBuffer<float>& entree) noexcept;

    void lancer();
    void arreter();
    void annuler();
    void echouer (const juce::String& raison);
    void poser (const std::vector<std::pair<juce::String, float>>& valeurs);
    void lancerCalcul (int nombre);

    /** The status line, copied under the lock. */
    juce::String lireMessage() const;

    /** Frames the capture holds when full (0 before the first `preparer`);
        only `preparer` changes it. */
    int longueurCapture() const noexcept { return capture.getNumSamples(); }

    /** The analysis; the processor installs the auto-setting rules. */
    Analyse analyse;

private:
    mutable std::mutex verrou;                  // guards `message`; held by `preparer` while it resizes
    juce::AudioBuffer<float> capture, copie;
    double frequence = 0.0;
    double debut = 0.0;

public:
    // Read by the editor and the audio thread without locks.
    std::atomic<int> ecrits { 0 };
    std::atomic<bool> enEcoute { false };
    std::atomic<bool> pret { false };
    std::atomic<int> etat { repos };

    /** The parameters to act on; the Auto button sets it before every action. */
    juce::AudioProcessorValueTreeState* arbre = nullptr;

private:
    std::thread travail;
    Resultat resultat;

public:
    /** Undo list: ID and plain value of each applied parameter, as it was before. */
    std::vector<std::pair<juce::String, float>> avant;

private:
    juce::String message;

public:
    /** Milliseconds of a monotonic clock; tests replace it to skip real waiting. */
    std::function<double()> horloge = [] { return juce::Time::getMillisecondCounterHiRes(); };

private:
    void finirEcoute();
    void recueillir();
    void ecrireMessage (const juce::String& texte);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Auto)
};
}
