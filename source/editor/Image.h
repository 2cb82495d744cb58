#pragma once

#include "OrvanelEditor.h"

#include <array>

/** The stereo image of the output: a point cloud on a square card (vertical =
    mono, horizontal = opposite phase) and below it the mono-compatibility meter. */
class OrvanelEditor::Image final : public juce::Component,
                                   public juce::SettableTooltipClient
{
public:
    explicit Image (OrvanelProcessor&);

    void paint (juce::Graphics&) override;

    /** Square card, plot and meter for a given size. */
    struct Geometrie
    {
        explicit Geometrie (juce::Rectangle<int> bornes);

        /** The card's pixels. */
        juce::Rectangle<int> carte() const noexcept { return juce::Rectangle<float> (x0, y0, cote, cote).getSmallestIntegerContainer(); }

        float cote, x0, y0, trace, demi, cx, cy;
        int hauteurMesure;
    };

    /** The meter's verdict for a correlation: its text and its member of the decor palette. */
    struct Verdict
    {
        const char* texte;
        juce::Colour Palette::* couleur;
    };

    static Verdict juger (float correlation);

    /** "+0,85", "-0,40", "+1,00". */
    static juce::String texteCorrelation (float correlation);

    /** At each tick of the window: follows the output's peak, and repaints
        the cloud when new points arrived or the follower moved, the meter
        when its value, bar or verdict changed. Paint draws what this took. */
    void suivre();

    OrvanelProcessor& processeur;
    float crete = 0.1f;

private:
    struct Mesure
    {
        float correlation = 0.0f;
        juce::String valeur;
        float position = 0.0f;
        const char* verdict = nullptr;

        bool operator== (const Mesure& m) const noexcept { return valeur == m.valeur && position == m.position && verdict == m.verdict; }
    };

    Mesure mesureActuelle() const;
    float picDuNuage (int dernier) const noexcept;

    int dernierVu = -1;
    bool nuageMuet = false;
    Mesure mesureAffichee;

    // The cloud as the last repaint request saw it: the points and the scale
    // it drew them at, copied so that a paint never reads newer ones.
    static constexpr int POINTS_DESSINES = 1024;
    std::array<float, POINTS_DESSINES> gaucheAffiche {}, droiteAffiche {};
    float creteAffichee = 0.1f;

    /** The part of the card the shown points cover. */
    juce::Rectangle<int> etendueDuNuage() const noexcept;

    /** Where shown point `i` lies, for a card of `geo`, at the scale the points were taken at. */
    juce::Point<float> positionDuPoint (const Geometrie& geo, size_t i) const noexcept;

    void dessinerCarte (juce::Graphics&, const Palette&, const Geometrie&);
    void dessinerNuage (juce::Graphics&, const Palette&, const Geometrie&);

    juce::Image carte;                           // the card's unchanging picture, at the screen's pixels
    bool peinteEntiere = true;                   // last painted at a whole number of device pixels per unit
    const Palette* paletteCarte = nullptr;
    void dessinerMesure (juce::Graphics&, const Palette&);

    /** The meter's rows: its title and value, its bar, its verdict. */
    struct Rangees { juce::Rectangle<int> titre, barre, verdict; };
    Rangees rangeesDeLaMesure() const noexcept;

    inline static const juce::String TITRE_MESURE = juce::String::fromUTF8 ("COMPATIBILITÉ MONO");

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Image)
};
