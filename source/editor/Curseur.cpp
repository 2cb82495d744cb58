/*
 * Draws a labelled slider whose mouse handling belongs to a child slider that paints nothing
 * itself. Changes to the value, whether dragged, typed or sent by the parameter, reach the child
 * and trigger a repaint here, where the text, track and thumb are all drawn from its current
 * value. Typed entries go through the child's own setter, so they follow its limits and step.
 */
#include "Curseur.h"
#include "Souris.h"
#include "processor/Saisie.h"

#include <cmath>

SansDessin& sansDessin()
{
    static SansDessin instance;
    return instance;
}

OrvanelEditor::Curseur::Curseur (juce::AudioProcessorValueTreeState& arbre, const juce::String& id, juce::String texte,
                                 juce::Colour Palette::* base, juce::Colour Palette::* vive,
                                 std::function<juce::String (double)> versTexte)
    : glissiere (*arbre.getParameter (id)),
      libelle (std::move (texte)), couleurBase (base), couleurVive (vive), enTexte (std::move (versTexte))
{
    glissiere.setLookAndFeel (&sansDessin());
    // The value's text lies in the label row, outside the slider's bounds, so the whole component
    // has to be repainted.
    glissiere.onValueChange = [this] { repaint(); };
    glissiere.saisir = [this] { saisir(); };
    glissiere.onPresse = [this] { champ.fermer(); };
    addAndMakeVisible (glissiere);
    addChildComponent (champ);

    // Made once the callbacks are in place, as it gives the slider the parameter's range and
    // value. Being declared after the slider, it is also destroyed before it.
    attache = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (arbre, id, glissiere);
}

OrvanelEditor::Curseur::~Curseur()
{
    glissiere.setLookAndFeel (nullptr);
}

void OrvanelEditor::Curseur::setTooltip (const juce::String& texte)
{
    glissiere.setTooltip (texte);
}

void OrvanelEditor::Curseur::resized()
{
    // The top 17 px are the label row, a height that `zoneValeur` and `paint` also use. An open
    // field was placed for the old width, so it is closed.
    glissiere.setBounds (0, 17, getWidth(), juce::jmax (getHeight() - 17, 0));
    champ.fermer();
}

juce::Rectangle<int> OrvanelEditor::Curseur::zoneValeur() const
{
    const int largeur = juce::jmin (getWidth(), 72);
    return { getWidth() - largeur, 0, largeur, juce::jmin (getHeight(), 17) };
}

void OrvanelEditor::Curseur::mouseUp (const juce::MouseEvent& e)
{
    if (orvanel::boutonGauche (e) && zoneValeur().contains (e.getPosition()) && ! e.mouseWasDraggedSinceMouseDown())
        saisir();
}

// The right edge stays put while the left one moves: at a width of 200, the value's zone runs from
// 128 to 200 and the field from 100 to 200. The text is a rounded whole number, so 34.6 opens as
// 35, and Enter then applies 35.
void OrvanelEditor::Curseur::saisir()
{
    // Wider than the value, for what a refusal says.
    champ.ouvrir (zoneValeur().withLeft (juce::jmax (0, getWidth() - 100)), juce::String (std::lround (glissiere.getValue())),
                  [] (const juce::String& t) { return orvanel::saisie::pourcentage (t); },
                  [this] (float v) { glissiere.poser (v); },
                  "pas un nombre");
}

juce::String OrvanelEditor::Curseur::texteElargir (double v)
{
    if (v <= 0.0)
        return "0 %";

    return "+" + juce::String (std::lround (v)) + " %";
}

juce::String OrvanelEditor::Curseur::texteMono (double v)
{
    // Compared before rounding: 99.6 still reads "100 %".
    if (v >= 100.0)
        return "mono pur";

    return juce::String (std::lround (v)) + " %";
}

void OrvanelEditor::Curseur::paint (juce::Graphics& g)
{
    const auto& p = paletteDecor();
    const int w = getWidth();
    const int t = juce::jmin (getHeight(), 17);
    const double v = glissiere.getValue();

    g.setColour (p.texteDoux);
    g.setFont (police (12.0f, true));
    g.drawText (libelle, 0, 0, w, t, juce::Justification::centredLeft, false);

    g.setColour (v > 0.0 ? p.texte : p.texteDiscret);
    g.setFont (chasse (11.0f, v >= 100.0));
    g.drawText (enTexte (v), 0, 0, w, t, juce::Justification::centredRight, false);

    // The slider gives positions in its own coordinates; `dx` brings them into this component's.
    // With ends at 8 and 192 and a value halfway, `xv` is 100: the track spans 4 to 196, the fill
    // 4 to 100 and the thumb 93 to 107.
    const float dx = (float) glissiere.getX();
    const float x0 = dx + glissiere.getPositionOfValue (glissiere.getMinimum());
    const float x1 = dx + glissiere.getPositionOfValue (glissiere.getMaximum());
    const float xv = dx + glissiere.getPositionOfValue (v);
    const float cy = (float) glissiere.getY() + (float) glissiere.getHeight() / 2.0f;

    g.setColour (p.trait);
    g.fillRoundedRectangle ({ x0 - 4.0f, cy - 3.0f, x1 - x0 + 8.0f, 6.0f }, 3.0f);

    // The gradient stays fixed along the track; the fill ends at the thumb.
    if (xv > x0 + 0.5f)
    {
        g.setGradientFill (juce::ColourGradient (p.*couleurBase, x0, 0.0f, p.*couleurVive, x1, 0.0f, false));
        g.fillRoundedRectangle ({ x0 - 4.0f, cy - 3.0f, xv - x0 + 4.0f, 6.0f }, 3.0f);
    }

    const juce::Rectangle<float> pouce (xv - 7.0f, cy - 7.0f, 14.0f, 14.0f);
    g.setColour (p.texte);
    g.fillEllipse (pouce);

    const bool actif = glissiere.isMouseOverOrDragging();
    g.setColour (actif ? p.*couleurVive : p.fond);
    g.drawEllipse (pouce, 2.0f);
}
