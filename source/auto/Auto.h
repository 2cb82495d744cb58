#pragma once

#include "Resultat.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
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

    /** Frames recorded by the current run so far (0 to the capture length). */
    int ecrits() const noexcept;

    /** Whether the audio thread may record now. */
    bool enEcoute() const noexcept;

    void lancer();
    void arreter();
    void annuler();

    /** After settings replaced as a whole (a state loaded, the defaults put
        back): an applied run's undo list no longer undoes what the user
        sees, so it is dropped and the controller goes back to rest. */
    void oublier();

    void echouer (const juce::String& raison);
    void poser (const std::vector<std::pair<juce::String, float>>& valeurs);

    /** The status line, copied under the lock. */
    juce::String lireMessage() const;

    /** Frames the capture holds when full (0 before the first `preparer`);
        only `preparer` changes it. */
    int longueurCapture() const noexcept { return longueur.load(); }

    /** The analysis; the processor installs the auto-setting rules. */
    Analyse analyse;

    /** Why no sound can reach the capture, when whoever plays the audio
        knows it (the Standalone application: no input device, its input
        muted); empty, or giving an empty text, in a plug-in host. A run
        fails with this reason at its start and as soon as it appears while
        listening. Message thread. */
    std::function<juce::String()> raisonDuSilence;

private:
    // Guards `message`, and makes the runs' starts and ends, the snapshot and
    // `preparer` (which may come from another thread than the message thread)
    // take turns. The audio thread never takes it.
    mutable std::mutex verrou;
    juce::AudioBuffer<float> capture, copie;
    std::atomic<int> longueur { 0 };
    double frequence = 0.0;
    double debut = 0.0;

    // What the audio thread records into, in one word so that a block can
    // only be counted in the run (tour) it was recorded for: frames recorded
    // (low 32 bits), the listening flag (bit 32) and the tour number (the
    // bits above). Each start, stop and re-preparation begins a new tour; a
    // capture still in flight from the tour before then fails its
    // compare-exchange and publishes nothing.
    std::atomic<std::uint64_t> enregistrement { 0 };
    std::uint64_t tourChronometre = 0;  // the tour the 25-second clock was started for

public:
    // Read by the editor without locks.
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
    /** Begins a new tour, listening or not, keeping the frame count or
        starting from none; returns the word it stored. Under `verrou`. */
    std::uint64_t nouveauTour (bool ecoute, bool garderEcrits);

    /** The reason `raisonDuSilence` gives, or none. */
    juce::String silence() const;

    /** Starts the analysis of `copie`, recorded at `fs`, on its own thread. */
    void lancerCalcul (double fs);

    void finirEcoute();
    void recueillir();
    void ecrireMessage (const juce::String& texte);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Auto)
};
}
