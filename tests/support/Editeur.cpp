/*
 * Stands in for the user and the host: builds mouse events, paints components into images, feeds
 * audio and runs the message loop. The audio helpers call processBlock directly on the calling
 * thread, in stereo blocks of 512 samples.
 */
#include "Editeur.h"

namespace essais
{
juce::MouseEvent souris (juce::Component& composant, juce::Point<int> position, int clics, juce::ModifierKeys touches)
{
    const auto maintenant = juce::Time::getCurrentTime();
    const auto p = position.toFloat();

    // Press and event share one position and time, and the last argument says the mouse was not
    // dragged.
    return { juce::Desktop::getInstance().getMainMouseSource(), p, touches,
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &composant, &composant, maintenant, p, maintenant, clics, false };
}

juce::Image rendu (juce::Component& composant)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, composant.getWidth()), juce::jmax (1, composant.getHeight()), true);
    juce::Graphics g (image);
    composant.paintEntireComponent (g, false);
    return image;
}

juce::Colour pixel (const juce::Image& image, int x, int y)
{
    return juce::Colours::black.overlaidWith (image.getPixelAt (x, y));
}

void jouerBruit (OrvanelProcessor& processeur, double secondes, int graine)
{
    juce::Random aleatoire (graine);
    juce::AudioBuffer<float> tampon (2, 512);
    juce::MidiBuffer midi;

    // Whole blocks only: one second is 93.75 blocks, so 93 are played.
    for (int bloc = 0; bloc < (int) (secondes * 48000.0 / 512.0); ++bloc)
    {
        for (int i = 0; i < 512; ++i)
        {
            // Mid stays within 0.25 of zero and side within 0.15, so left and right stay within
            // 0.4.
            const float m = 0.5f * (aleatoire.nextFloat() - 0.5f), c = 0.3f * (aleatoire.nextFloat() - 0.5f);
            tampon.setSample (0, i, m + c);
            tampon.setSample (1, i, m - c);
        }

        processeur.processBlock (tampon, midi);
    }
}

void jouer (OrvanelProcessor& processeur, const juce::AudioBuffer<float>& signal,
            const std::function<void (const juce::AudioBuffer<float>&)>& apres)
{
    juce::AudioBuffer<float> tampon (2, 512);
    juce::MidiBuffer midi;

    // A remainder under 512 samples is not played: 1300 samples give two blocks.
    for (int i = 0; i + 512 <= signal.getNumSamples(); i += 512)
    {
        for (int c = 0; c < 2; ++c)
            tampon.copyFrom (c, 0, signal, c, i, 512);
        processeur.processBlock (tampon, midi);

        if (apres)
            apres (tampon);
    }
}

void enregistrerCapture (const juce::Image& image, const juce::String& nom)
{
    const juce::File dossier (ORVANEL_CAPTURES);
    dossier.createDirectory();
    const auto fichier = dossier.getChildFile (nom + ".png");
    // FileOutputStream starts at the end of an existing file, so an old capture must go first.
    fichier.deleteFile();

    juce::FileOutputStream flux (fichier);
    juce::PNGImageFormat().writeImageToStream (image, flux);
}

void attendre (int ms)
{
    // Unlike a sleep, this lets timers and asynchronous callbacks run on the message thread.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}
}
