#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace essais
{
/** An audio device the test plays by hand: `jouer` hands the callback one
    block of the given input, on the caller's thread, as a driver's thread
    would. No sound card is needed and nothing runs by itself. */
class PeripheriqueEssai final : public juce::AudioIODevice
{
public:
    /** `refus`, when given, is what `open` answers: a device that will not open. */
    PeripheriqueEssai (const juce::String& nom, int canauxEntree, int canauxSortie, const juce::String& refus = {});
    ~PeripheriqueEssai() override;

    juce::StringArray getOutputChannelNames() override;
    juce::StringArray getInputChannelNames() override;
    juce::Array<double> getAvailableSampleRates() override   { return { 44100.0, 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override      { return { 256, 512 }; }
    int getDefaultBufferSize() override                      { return 512; }

    juce::String open (const juce::BigInteger& entrees, const juce::BigInteger& sorties,
                       double frequence, int tampon) override;
    void close() override;
    bool isOpen() override                                   { return ouvert; }
    void start (juce::AudioIODeviceCallback*) override;
    void stop() override;
    bool isPlaying() override                                { return rappel != nullptr; }
    juce::String getLastError() override                     { return {}; }

    int getCurrentBufferSizeSamples() override               { return tampon; }
    double getCurrentSampleRate() override                   { return frequence; }
    int getCurrentBitDepth() override                        { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return sortiesActives; }
    juce::BigInteger getActiveInputChannels() const override  { return entreesActives; }
    int getOutputLatencyInSamples() override                 { return 0; }
    int getInputLatencyInSamples() override                  { return 0; }

    /** Hands the callback `entree` (one channel per active input, repeated
        if it has fewer) in blocks of the buffer size; returns what the
        callback wrote on the first output channel. */
    juce::AudioBuffer<float> jouer (const juce::AudioBuffer<float>& entree);

    /** Hands the callback one block as a careless driver might: the first
        `entrees` channels of `entree` (null pointers if `nulles`), and the
        first `nombreSorties` channels of `sorties` to write (null
        pointers if `nulles`), whatever the device announced; as many frames
        as `sorties` has. Channels are taken from `entree` in turn. */
    void appeler (const juce::AudioBuffer<float>& entree, int entrees, juce::AudioBuffer<float>& sorties,
                  int nombreSorties = -1, bool nulles = false);

    /** The device the last `TypeEssai` opened, or none. */
    static PeripheriqueEssai* courant;

private:
    const int canauxEntree, canauxSortie;
    const juce::String refus;
    juce::BigInteger entreesActives, sortiesActives;
    double frequence = 48000.0;
    int tampon = 512;
    bool ouvert = false;
    juce::AudioIODeviceCallback* rappel = nullptr;
};

/** A driver with the devices a test gives it, each as (name, inputs,
    outputs, what it answers when it will not open); none at all stands for
    a computer without a sound card. */
class TypeEssai final : public juce::AudioIODeviceType
{
public:
    struct Carte
    {
        juce::String nom;
        int entrees = 2, sorties = 2;
        juce::String refus = {};
    };

    explicit TypeEssai (std::vector<Carte> cartes);

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool pourEntree) const override;
    int getDefaultDeviceIndex (bool pourEntree) const override;
    int getIndexOfDevice (juce::AudioIODevice*, bool pourEntree) const override;
    bool hasSeparateInputsAndOutputs() const override        { return false; }
    juce::AudioIODevice* createDevice (const juce::String& sortie, const juce::String& entree) override;

private:
    std::vector<Carte> cartes;
};
}
