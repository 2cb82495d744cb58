#pragma once

#include "support/DossierTemporaire.h"
#include "support/Processus.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>

namespace essais
{
/** A test of the `orvanel` tool in a folder of its own, deleted after. The
    tool's user data (its presets) are looked for in that folder's
    "donnees", never in the user's own. */
class DossierOutil : public ::testing::Test
{
protected:
    /** Not deleteRecursively: JUCE's folder listing overreads names that are not UTF-8. */
    void TearDown() override
    {
        std::error_code erreur;
        std::filesystem::remove_all (dossier.getFullPathName().toStdString(), erreur);
        EXPECT_FALSE (erreur) << erreur.message();
    }

    essais::Execution orvanel (const juce::StringArray& arguments)
    {
        std::vector<std::string> octets;
        for (const auto& a : arguments)
            octets.push_back (a.toStdString());

        return orvanelOctets (octets);
    }

    /** With arguments as bytes, which need not be UTF-8. */
    essais::Execution orvanelOctets (const std::vector<std::string>& arguments)
    {
        return essais::executer (ORVANEL_OUTIL, arguments, dossier, { { "XDG_DATA_HOME", donnees().getFullPathName().toStdString() } });
    }

    /** What the tool takes for $XDG_DATA_HOME. */
    juce::File donnees() const { return fichier ("donnees"); }

    /** Not getChildFile, for which a name starting with '~' is the home folder. */
    juce::File fichier (const juce::String& nom) const { return juce::File (dossier.getFullPathName() + "/" + nom); }

    void ecrire (const juce::String& nom, const juce::AudioBuffer<float>& signal, int bits = 32, double fs = 48000)
    {
        auto flux = fichier (nom).createOutputStream();
        ASSERT_NE (flux, nullptr);
        juce::WavAudioFormat wav;
        /* The writer owns the stream only once it exists, so flux keeps it until the null check
           has passed. Releasing earlier would leak it on failure; not releasing would delete it
           twice. */
        std::unique_ptr<juce::AudioFormatWriter> ecrivain (
            wav.createWriterFor (flux.get(), fs, (unsigned int) signal.getNumChannels(), bits, {}, 0));
        ASSERT_NE (ecrivain, nullptr);
        flux.release();
        /* The writer is destroyed on return, which completes and closes the file before a tool run
           reads it. */
        ASSERT_TRUE (ecrivain->writeFromAudioSampleBuffer (signal, 0, signal.getNumSamples()));
    }

    juce::AudioBuffer<float> lire (const juce::String& nom, int* bits = nullptr)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> lecteur (formats.createReaderFor (fichier (nom)));

        if (lecteur == nullptr)
        {
            /* ASSERT macros return no value, so they cannot be used in a function with a result;
               the caller gets an empty buffer. */
            ADD_FAILURE() << "illisible : " << nom;
            return {};
        }

        if (bits != nullptr)
            *bits = (int) lecteur->bitsPerSample;

        juce::AudioBuffer<float> b ((int) lecteur->numChannels, (int) lecteur->lengthInSamples);
        lecteur->read (&b, 0, b.getNumSamples(), 0, true, true);
        return b;
    }

    /** Only the given files are in the folder: nothing partial or temporary was left. */
    void seulement (const juce::StringArray& attendus)
    {
        /* Sets make order and repeats irrelevant. Subfolders are passed over, and so is what they
           hold. */
        std::set<std::string> presents, voulus;
        for (const auto& entree : std::filesystem::directory_iterator (dossier.getFullPathName().toStdString()))
            if (! entree.is_directory())
                presents.insert (entree.path().filename().string());

        for (const auto& nom : attendus)
            voulus.insert (nom.toStdString());

        EXPECT_EQ (presents, voulus);
    }

    static bool memesEchantillons (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int canal)
    {
        /* Compares bits, not values: 0.0 and -0.0 differ, and a NaN equals the same NaN. The
           lengths are checked first so that memcmp stays inside both buffers. */
        return a.getNumSamples() == b.getNumSamples()
            && std::memcmp (a.getReadPointer (canal), b.getReadPointer (canal), sizeof (float) * (size_t) a.getNumSamples()) == 0;
    }

    const juce::File dossier = dossierTemporaire ("orvanel-outil");
};
}
