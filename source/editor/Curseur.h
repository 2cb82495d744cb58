#pragma once

#include "ChampValeur.h"
#include "Glissiere.h"
#include "OrvanelEditor.h"

#include <functional>

/** The look-and-feel of the band sliders' framework slider: it draws nothing
    (the `Curseur` paints the track itself) and keeps an 8 px thumb radius. */
class SansDessin final : public juce::LookAndFeel_V4
{
public:
    void drawLinearSlider (juce::Graphics&, int, int, int, int, float, float, float,
                           juce::Slider::SliderStyle, juce::Slider&) override {}
    int getSliderThumbRadius (juce::Slider&) override { return 8; }
};

/** Shared by every band slider of every editor in the process. Made on first
    use: a look-and-feel must not be built before the framework's colours. */
SansDessin& sansDessin();

/** A band slider: a label row (name, value) over a framework slider bound to
    the parameter, with the track, fill and thumb painted in the decor palette.
    A click on the value opens a field to type it. */
class OrvanelEditor::Curseur final : public juce::Component,
                                     public juce::SettableTooltipClient
{
public:
    Curseur (juce::AudioProcessorValueTreeState& arbre, const juce::String& id, juce::String libelle,
             juce::Colour Palette::* couleurBase, juce::Colour Palette::* couleurVive,
             std::function<juce::String (double)> enTexte);
    ~Curseur() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent&) override;

    /** Opens the field for typing the value, over the value's text. */
    void saisir();

    /** Where the value's text stands, at the right of the label row. */
    juce::Rectangle<int> zoneValeur() const;

    /** The tip belongs to the slider area, not to the label row. */
    void setTooltip (const juce::String&) override;

    /** "0 %", "+35 %", "+100 %". */
    static juce::String texteElargir (double valeur);

    /** "0 %", "45 %", "mono pur". */
    static juce::String texteMono (double valeur);

    orvanel::Glissiere glissiere;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attache;
    orvanel::ChampValeur champ;
    juce::String libelle;
    juce::Colour Palette::* couleurBase;
    juce::Colour Palette::* couleurVive;
    std::function<juce::String (double)> enTexte;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Curseur)
};
