#pragma once

#include "ComparaisonAB.h"
#include "EcouteEnCours.h"
#include "Parametres.h"
#include "SuiviProgramme.h"
#include "auto/Auto.h"
#include "engine/Moteur.h"
#include "link/Membre.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

/** The object the host drives, one per plug-in instance.

    Owns the parameter tree and the members the host's calls reach. The editor
    reads the public members; nothing here refers to the editor.
*/
class OrvanelProcessor final : public juce::AudioProcessor
{
public:
    OrvanelProcessor();
    ~OrvanelProcessor() override;

    //==============================================================================
    const juce::String getName() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    double getTailLengthSeconds() const override;

    bool hasEditor() const override;
    juce::AudioProcessorEditor* createEditor() override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;

    bool isBusesLayoutSupported (const BusesLayout&) const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;

    // Audio thread: no allocation, lock, I/O or wait.
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    void updateTrackProperties (const TrackProperties&) override;

    //==============================================================================
    /** Text of a crossover frequency: "120 Hz", "1,2 kHz", "16 kHz". */
    static juce::String texteHz (float hz);

    /** The eleven current values, one relaxed atomic load each (not taken as a group). */
    orvanel::Reglages lireReglages() const noexcept;

    // Declaration order is construction order; destruction runs in reverse,
    // so the Auto controller's timer and worker stop first, then the link
    // member's thread (whose hooks use the parameter tree) and connection.
    juce::AudioProcessorValueTreeState parametres;
    orvanel::Moteur moteur;
    quilmet::reseau::Membre membre;

private:
    // Raw parameter values, fetched once in the constructor; they point into
    // `parametres` and stay valid for the processor's life.
    std::array<std::atomic<float>*, orvanel::parametres::NOMBRE_COUPES> valeurCoupe {};
    std::array<std::atomic<float>*, orvanel::parametres::NOMBRE_BANDES> valeurElargir {};
    std::array<std::atomic<float>*, orvanel::parametres::NOMBRE_BANDES> valeurMono {};

    // On a mono track, the engine's second channel: a copy of the first,
    // a segment at a time. Audio thread.
    std::array<float, orvanel::Moteur::TAILLE_SEGMENT> droiteMono {};

    /** Whether the host's program list ends with "Aucun préréglage", the
        entry shown for settings that match no program. An LV2 bundle lists
        its programs as presets, where such an entry would be one more. */
    bool listeAvecAucun() const noexcept { return wrapperType != wrapperType_LV2; }

    orvanel::SuiviProgramme suiviProgramme;

public:
    quilmet::autoreglage::Auto reglageAuto;

    /** What the window asks to hear (solo, sides or mid alone, mono):
        monitoring, not a setting; back to normal when the window closes. */
    EcouteEnCours ecoute;

    /** Windows open on this processor (a host may make a second): listening
        and the per-band measure end with the last. Message thread. */
    int fenetresOuvertes = 0;

    /** The window's A/B pair: as long as the instance, never saved. */
    orvanel::ComparaisonAB comparaison;

private:

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvanelProcessor)
};
