#pragma once

#include "OrvanelEditor.h"

/** The header's A/B comparison: "A" and "B", the side in use lit (a click
    on the other switches to it, one group of host gestures), and a copy
    button, "A → B" or "B → A", that copies the side in use to the other.
    The pair is the processor's: it outlives the window, not the instance. */
class OrvanelEditor::ComparateurAB final : public juce::Component,
                                           public juce::SettableTooltipClient
{
public:
    explicit ComparateurAB (OrvanelProcessor&);

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    /** At each tick: repaints when the side in use changed elsewhere (another window). */
    void suivre();

    /** What a click on each part does. */
    void cliquerA();
    void cliquerB();
    void copier();

    juce::Rectangle<int> zoneA, zoneB, zoneCopie;

private:
    OrvanelProcessor& processeur;
    int survolee = -1;   // 0 A, 1 B, 2 the copy
    bool bAffiche = false;
};
