/*
 * Drives the processor through the calls a host makes: bus layout first, then prepareToPlay, then
 * processBlock. Processing happens in place, so the tests copy the noise input beforehand and
 * compare the output with it bit for bit. The last test instead counts memory allocations and
 * locks during a long run of blocks, then checks that the counter itself reacts.
 */
#include "processor/OrvanelProcessor.h"
#include "support/CompteurAllocations.h"
#include "support/Disposition.h"

#include <gtest/gtest.h>

namespace
{
    using Disposition = juce::AudioProcessor::BusesLayout;

    using essais::disposition;

    // The seed fixes the noise, so a failure can be reproduced. One generator runs on through all
    // the channels, which gives each its own signal in the range -1 to just under 1.
    void remplirBruit (juce::AudioBuffer<float>& tampon, int graine)
    {
        juce::Random aleatoire (graine);

        for (int c = 0; c < tampon.getNumChannels(); ++c)
            for (int i = 0; i < tampon.getNumSamples(); ++i)
                tampon.setSample (c, i, aleatoire.nextFloat() * 2.0f - 1.0f);
    }

    // Compares bits, not values, so even 0.0 against -0.0 counts as a difference. The length comes
    // from a; b must hold at least as many samples.
    bool identiques (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int canal)
    {
        return std::memcmp (a.getReadPointer (canal), b.getReadPointer (canal),
                            sizeof (float) * (size_t) a.getNumSamples()) == 0;
    }
}

TEST (OrvanelProcessor, ProprietesVuesParLHote)
{
    OrvanelProcessor p;
    EXPECT_EQ (p.getName(), "Orvanel");
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Entree");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Sortie");
    // The default layout is stereo, which the tests that never call setBusesLayout rely on.
    EXPECT_EQ (p.getMainBusNumInputChannels(), 2);

    p.prepareToPlay (48000.0, 512);
    EXPECT_EQ (p.getLatencySamples(), 0);
}

TEST (OrvanelProcessor, DispositionsAcceptees)
{
    using S = juce::AudioChannelSet;
    struct Cas { const char* nom; Disposition d; bool accepte; };
    const Cas cas[] {
        { "mono / mono", disposition (S::mono(), S::mono()), true },
        { "stéréo / stéréo", disposition (S::stereo(), S::stereo()), true },
        { "mono / stéréo", disposition (S::mono(), S::stereo()), false },
        { "stéréo / mono", disposition (S::stereo(), S::mono()), false },
        { "5.1 / 5.1", disposition (S::create5point1(), S::create5point1()), false },
        { "LCR / LCR", disposition (S::createLCR(), S::createLCR()), false },
        { "sortie coupée", disposition (S::disabled(), S::disabled()), false },
        { "sans entrée", disposition (S::disabled(), S::stereo()), false },
    };

    OrvanelProcessor p;
    for (const auto& c : cas)
        EXPECT_EQ (p.isBusesLayoutSupported (c.d), c.accepte) << c.nom;

    // An absent input bus is not the same as a disabled one: inputBuses is empty here, so there is
    // no entry 0 to look at.
    Disposition sansBusEntree;
    sansBusEntree.outputBuses.add (S::stereo());
    EXPECT_FALSE (p.isBusesLayoutSupported (sansBusEntree));
}

TEST (OrvanelProcessor, BusMonoPasseSansChangement)
{
    OrvanelProcessor p;
    ASSERT_TRUE (p.setBusesLayout (disposition (juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono())));
    p.prepareToPlay (44100.0, 256);

    auto* mono = p.parametres.getParameter ("mono1");
    // At neutral settings unchanged output would say little; with mono1 at its maximum, it shows
    // that the settings leave a mono bus alone.
    mono->setValueNotifyingHost (1.0f);

    juce::AudioBuffer<float> tampon (1, 256), reference (1, 256);
    juce::MidiBuffer midi;

    // Several blocks in a row, each with new noise, would also reveal a ramp or filter state
    // carried over from earlier blocks.
    for (int bloc = 0; bloc < 8; ++bloc)
    {
        remplirBruit (tampon, bloc);
        reference.makeCopyOf (tampon);
        p.processBlock (tampon, midi);
        ASSERT_TRUE (identiques (tampon, reference, 0)) << "bloc " << bloc;
    }
}

TEST (OrvanelProcessor, CanauxEnTropMisAuSilence)
{
    // premierEteint is the first channel beyond the bus, which is also the number of bus channels:
    // a stereo bus with 4 channels must silence 2 and 3 and keep 0 and 1.
    struct Cas { const char* nom; juce::AudioChannelSet bus; int canauxTampon; int premierEteint; };
    const Cas cas[] {
        { "stéréo, 4 canaux", juce::AudioChannelSet::stereo(), 4, 2 },
        { "mono, 3 canaux", juce::AudioChannelSet::mono(), 3, 1 },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        OrvanelProcessor p;
        ASSERT_TRUE (p.setBusesLayout (disposition (c.bus, c.bus)));
        p.prepareToPlay (48000.0, 128);

        juce::AudioBuffer<float> tampon (c.canauxTampon, 128), reference;
        // The extra channels get noise too, so their silence can only come from processBlock.
        remplirBruit (tampon, 7);
        reference.makeCopyOf (tampon);
        juce::MidiBuffer midi;
        p.processBlock (tampon, midi);

        for (int canal = c.premierEteint; canal < c.canauxTampon; ++canal)
            EXPECT_EQ (tampon.getMagnitude (canal, 0, 128), 0.0f) << "canal " << canal;

        // At neutral settings the processed channels come back unchanged.
        for (int canal = 0; canal < c.premierEteint; ++canal)
            EXPECT_TRUE (identiques (tampon, reference, canal)) << "canal " << canal;
    }
}

TEST (OrvanelProcessor, BlocVideEtTamponSansCanal)
{
    OrvanelProcessor p;
    p.prepareToPlay (48000.0, 64);
    juce::MidiBuffer midi;

    juce::AudioBuffer<float> vide (2, 0);
    p.processBlock (vide, midi);

    juce::AudioBuffer<float> sansCanal;
    p.processBlock (sansCanal, midi);

    // A normal block after the two empty ones shows that they left the processor in working order.
    juce::AudioBuffer<float> tampon (2, 64), reference;
    remplirBruit (tampon, 3);
    reference.makeCopyOf (tampon);
    p.processBlock (tampon, midi);
    EXPECT_TRUE (identiques (tampon, reference, 0));
    EXPECT_TRUE (identiques (tampon, reference, 1));
}

TEST (OrvanelProcessor, RappelAudioSansAllocationNiVerrou)
{
    OrvanelProcessor p;
    p.prepareToPlay (48000.0, 512);

    // Moves every parameter before counting starts, so the cost of notifying listeners stays out
    // of the totals.
    for (const auto& id : orvanel::parametres::ids())
        p.parametres.getParameter (id)->setValueNotifyingHost (0.7f);

    // The third channel exceeds the stereo bus, so the silencing of extra channels is counted as
    // well.
    juce::AudioBuffer<float> tampon (3, 512);
    juce::MidiBuffer midi;
    remplirBruit (tampon, 1);

    // The Auto setting listens through the first half and is full after it:
    // both capture paths are counted.
    p.reglageAuto.lancer();

    // Declared outside the scope so that the totals outlive the counter and the assertions run
    // once it is gone.
    std::size_t allocations = 0, verrous = 0;
    {
        essais::CompteurAllocations compteur;

        for (int bloc = 0; bloc < 2000; ++bloc)
        {
            // Irregular block sizes, down to a single sample.
            juce::AudioBuffer<float> vue (tampon.getArrayOfWritePointers(), 3, 1 + (bloc * 37) % 512);
            // Sizes start 1, 38, 75 and wrap within 1..512; as 37 and 512 share no factor, every
            // size occurs. The view refers to the samples of tampon and is built while counting,
            // so it must not allocate either.
            p.processBlock (vue, midi);
        }

        allocations = compteur.allocations();
        verrous = compteur.verrous();
    }

    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (verrous, 0u);
    // Proves the capture really filled up; zero counts would otherwise cover only the listening
    // path.
    EXPECT_EQ (p.reglageAuto.ecrits(), p.reglageAuto.longueurCapture());

    // The counter does see what the callback would do wrong.
    essais::CompteurAllocations temoin;
    auto fuite = std::make_unique<std::vector<float>> (16);
    std::mutex m;
    { std::lock_guard<std::mutex> verrou (m); }
    EXPECT_GE (temoin.allocations(), 1u);
    EXPECT_GE (temoin.verrous(), 1u);
}
