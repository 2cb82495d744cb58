#pragma once

#include "editor/OrvanelEditor.h"
#include "processor/OrvanelProcessor.h"

#include <functional>
#include <memory>

namespace essais
{
/** A mouse event on `composant` at `position`, as the framework would deliver it. */
juce::MouseEvent souris (juce::Component& composant, juce::Point<int> position, int clics = 1,
                         juce::ModifierKeys touches = juce::ModifierKeys::leftButtonModifier);

/** What `composant` paints, children included, at its own size. */
juce::Image rendu (juce::Component& composant);

/** The colour at (x, y) of `image`, over black where it is transparent. */
juce::Colour pixel (const juce::Image& image, int x, int y);

/** Plays `secondes` of stereo noise with a wider side through `processeur`
    (already prepared at 48 kHz), in blocks of 512. */
void jouerBruit (OrvanelProcessor& processeur, double secondes, int graine = 1);

/** Plays `signal` (two channels) through `processeur`, in blocks of 512,
    showing each processed block to `apres` when given. */
void jouer (OrvanelProcessor& processeur, const juce::AudioBuffer<float>& signal,
            const std::function<void (const juce::AudioBuffer<float>&)>& apres = {});

/** Writes `image` as `nom`.png into the build's screenshots folder. */
void enregistrerCapture (const juce::Image& image, const juce::String& nom);

/** Runs the message loop for `ms` milliseconds. */
void attendre (int ms);
}
