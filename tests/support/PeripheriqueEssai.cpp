/*
 * Simulates an audio device with no thread of its own: blocks reach the callback only inside jouer
 * or appeler, on the caller's thread. TypeEssai builds devices from its cards, open settles the
 * channels, rate and block size, and start registers the one callback that stop later releases.
 * Nothing is locked, so these calls must not overlap across threads.
 */
#include "PeripheriqueEssai.h"

#include <vector>

namespace essais
{
PeripheriqueEssai* PeripheriqueEssai::courant = nullptr;

PeripheriqueEssai::PeripheriqueEssai (const juce::String& nom, int entrees, int sorties, const juce::String& r)
    : juce::AudioIODevice (nom, "Essai"), canauxEntree (entrees), canauxSortie (sorties), refus (r)
{
    courant = this;
}

PeripheriqueEssai::~PeripheriqueEssai()
{
    close();

    // An older device destroyed late must not clear the pointer to a newer one.
    if (courant == this)
        courant = nullptr;
}

static juce::StringArray noms (const char* prefixe, int nombre)
{
    juce::StringArray n;
    for (int i = 1; i <= nombre; ++i)
        n.add (juce::String::fromUTF8 (prefixe) + " " + juce::String (i));
    return n;
}

juce::StringArray PeripheriqueEssai::getOutputChannelNames()  { return noms ("Sortie", canauxSortie); }
juce::StringArray PeripheriqueEssai::getInputChannelNames()   { return noms ("Entrée", canauxEntree); }

juce::String PeripheriqueEssai::open (const juce::BigInteger& entrees, const juce::BigInteger& sorties, double f, int t)
{
    if (refus.isNotEmpty())
        return refus;

    entreesActives = entrees;
    // Drops requested channels the device lacks: with 2 inputs and bits 0 to 3 set, it clears 3 +
    // 1 - 2 = 2 bits from bit 2. An empty request gives a negative count, which jmax turns into 0.
    entreesActives.setRange (canauxEntree, juce::jmax (0, entrees.getHighestBit() + 1 - canauxEntree), false);
    sortiesActives = sorties;
    sortiesActives.setRange (canauxSortie, juce::jmax (0, sorties.getHighestBit() + 1 - canauxSortie), false);
    frequence = f > 0 ? f : 48000.0;
    tampon = t > 0 ? t : 512;
    ouvert = true;
    return {};
}

void PeripheriqueEssai::close()
{
    stop();
    ouvert = false;
}

void PeripheriqueEssai::start (juce::AudioIODeviceCallback* c)
{
    // A second start is ignored until stop has released the first callback.
    if (c == nullptr || rappel != nullptr)
        return;

    c->audioDeviceAboutToStart (this);
    rappel = c;
}

void PeripheriqueEssai::stop()
{
    // Cleared before the notification, so a repeated stop, such as the one from close in the
    // destructor, tells the callback nothing twice.
    if (auto* c = std::exchange (rappel, nullptr))
        c->audioDeviceStopped();
}

juce::AudioBuffer<float> PeripheriqueEssai::jouer (const juce::AudioBuffer<float>& entree)
{
    const int ne = entreesActives.countNumberOfSetBits(), ns = sortiesActives.countNumberOfSetBits();
    const int n = entree.getNumSamples();
    juce::AudioBuffer<float> entrees (juce::jmax (1, ne), tampon), sorties (juce::jmax (1, ns), tampon);
    juce::AudioBuffer<float> premiere (1, n);
    premiere.clear();

    // The callback is checked again before each block because it may stop the device; the rest of
    // the result then stays silent. With a buffer of 512, 1200 frames go out as 512, 512 and 176.
    for (int debut = 0; rappel != nullptr && debut < n; debut += tampon)
    {
        const int longueur = juce::jmin (tampon, n - debut);

        for (int c = 0; c < ne; ++c)
            entrees.copyFrom (c, 0, entree, c % juce::jmax (1, entree.getNumChannels()), debut, longueur);

        // Without this, an output the callback leaves unwritten would repeat the previous block.
        sorties.clear();
        rappel->audioDeviceIOCallbackWithContext (entrees.getArrayOfReadPointers(), ne,
                                                  sorties.getArrayOfWritePointers(), ns, longueur, {});
        if (ns > 0)
            premiere.copyFrom (0, debut, sorties, 0, 0, longueur);
    }

    return premiere;
}

void PeripheriqueEssai::appeler (const juce::AudioBuffer<float>& entree, int entrees, juce::AudioBuffer<float>& sorties,
                                 int nombreSorties, bool nulles)
{
    const int n = sorties.getNumSamples();
    const int ns = nombreSorties < 0 ? sorties.getNumChannels() : nombreSorties;
    juce::AudioBuffer<float> donnees (juce::jmax (1, entrees), n);
    std::vector<const float*> pointeursEntree;
    std::vector<float*> pointeursSortie;

    for (int c = 0; c < entrees; ++c)
    {
        // Frames wrap as channels do: from a 100-frame input, frame 250 reads frame 50. With
        // entrees above 0, the input therefore needs at least one channel and one frame.
        for (int i = 0; i < n; ++i)
            donnees.setSample (c, i, entree.getSample (c % entree.getNumChannels(), i % entree.getNumSamples()));

        pointeursEntree.push_back (nulles ? nullptr : donnees.getReadPointer (c));
    }

    // Unless nulles is set, ns must not exceed the channels that sorties has.
    for (int c = 0; c < ns; ++c)
        pointeursSortie.push_back (nulles ? nullptr : sorties.getWritePointer (c));

    if (rappel != nullptr)
        rappel->audioDeviceIOCallbackWithContext (entrees > 0 ? pointeursEntree.data() : nullptr, entrees,
                                                  ns > 0 ? pointeursSortie.data() : nullptr, ns, n, {});
}

//==============================================================================
TypeEssai::TypeEssai (std::vector<Carte> c) : juce::AudioIODeviceType ("Essai"), cartes (std::move (c)) {}

juce::StringArray TypeEssai::getDeviceNames (bool) const
{
    juce::StringArray n;
    for (const auto& c : cartes)
        n.add (c.nom);
    return n;
}

int TypeEssai::getDefaultDeviceIndex (bool) const   { return cartes.empty() ? -1 : 0; }

int TypeEssai::getIndexOfDevice (juce::AudioIODevice* appareil, bool pourEntree) const
{
    // Matched by name, so cards sharing a name all give the first one's index.
    return appareil != nullptr ? getDeviceNames (pourEntree).indexOf (appareil->getName()) : -1;
}

juce::AudioIODevice* TypeEssai::createDevice (const juce::String& sortie, const juce::String& entree)
{
    // The input name counts only when the output name is empty. The first matching card wins, and
    // the caller owns the new device.
    for (const auto& c : cartes)
        if (c.nom == (sortie.isNotEmpty() ? sortie : entree))
            return new PeripheriqueEssai (c.nom, c.entrees, c.sorties, c.refus);

    return nullptr;
}
}
