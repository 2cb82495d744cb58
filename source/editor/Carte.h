#pragma once

#include "OrvanelEditor.h"

#include <array>

/** The band map: the audible range on a log axis, the three crossover limits
    (dragged sideways, reset by double-click), a ribbon per band whose
    thickness shows its width setting, and marks for the incoming stereo. */
class OrvanelEditor::Carte final : public juce::Component,
                                   public juce::SettableTooltipClient
{
public:
    explicit Carte (OrvanelProcessor&);

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** Index of the limit within 9 px of `p` (the higher one on a tie), or -1. */
    int sous (juce::Point<int> p) const;

    /** The limits as drawn and dragged: sorted and kept 1.5 apart. */
    std::array<float, 3> limitesAffichees() const noexcept;

    /** The x of a frequency on the log axis, at the present size. */
    float positionDe (float hz) const noexcept;

    /** Text of a band's width factor: "intacte", "mono pur", "plus large ×1,5"... */
    static juce::String texteEtat (float facteur);

    /** The frames of the three frequency tags, at the bottom of the plot: each
        centred on its limit, pushed apart where they would touch, and kept
        inside the card. */
    std::array<juce::Rectangle<float>, 3> cadresEtiquettes() const;

    /** The parameter (0 to 2) that gives the shown limit `i`: the limits are
        shown sorted, whatever order the parameters hold. */
    int parametreDe (int i) const noexcept;

    /** Everything the map draws that can change while the window is open,
        as paint uses it (positions of the marks already rounded to pixels). */
    struct Apercu
    {
        std::array<float, 3> limites {};
        std::array<float, 4> facteurs {};
        std::array<std::array<int, 2>, 4> marques {}; // rows of the incoming-stereo marks; both 0 when hidden
        int saisie = -1, survol = -1;

        bool operator== (const Apercu&) const noexcept;
        bool operator!= (const Apercu& autre) const noexcept { return ! (*this == autre); }
    };

    Apercu apercu() const noexcept;

    /** At each tick of the window: repaints the parts whose picture changed since the last call. */
    void suivre();

    OrvanelProcessor& processeur;
    std::array<juce::ParameterAttachment, 3> attaches;
    float limites[3] { 120.0f, 800.0f, 5000.0f };
    int saisie = -1;
    int survol = -1;

private:
    void repeindreMarques (const std::array<int, 2>& lignes);

    Apercu affiche;
    int parametreSaisi = -1;

    struct Geometrie;
    Geometrie geometrie() const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Carte)
};
