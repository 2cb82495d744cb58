#pragma once

#include "OrvanelEditor.h"

/** The Auto button: starts listening, shows the countdown and the computing
    phase as a filling bar, and undoes an applied proposal. Every action is an
    operation of the processor's Auto controller; the button only chooses its label. */
class OrvanelEditor::BoutonAuto final : public juce::Component,
                                        public juce::SettableTooltipClient
{
public:
    explicit BoutonAuto (OrvanelProcessor&);
    ~BoutonAuto() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** Takes the controller's state, label and progress; repaints on a visible change. */
    void suivre();

    /** The label for the controller's present state. */
    juce::String libelleActuel() const;

    OrvanelProcessor& processeur;
    juce::String libelle { "AUTO" };
    float progression = 0.0f;
    int etatAffiche = 0;
    bool survol = false;

private:
    float avancement() const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BoutonAuto)
};
