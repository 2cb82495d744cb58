#include "Glissiere.h"
#include "Souris.h"

#include <cmath>

namespace orvanel
{
Glissiere::Glissiere (juce::RangedAudioParameter& p)
    : parametre (p),
      molette ([this] { parametre.beginChangeGesture(); }, [this] { parametre.endChangeGesture(); })
{
    setSliderStyle (juce::Slider::LinearHorizontal);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    montrerMenu = [this] (juce::PopupMenu menu) { orvanel::montrerMenu (std::move (menu), *this); };
}

Glissiere::~Glissiere()
{
    molette.terminer();

    if (enGlisse)
        parametre.endChangeGesture();
}

double Glissiere::parDefaut() const
{
    return parametre.convertFrom0to1 (parametre.getDefaultValue());
}

double Glissiere::valeurEn (int x)
{
    const double x0 = getPositionOfValue (getMinimum()), x1 = getPositionOfValue (getMaximum());
    return proportionOfLengthToValue (juce::jlimit (0.0, 1.0, ((double) x - x0) / juce::jmax (x1 - x0, 1.0)));
}

void Glissiere::fixer (double valeur)
{
    // Synchronous: the attachment hands it to the parameter inside the
    // gesture that is open now.
    setValue (juce::jlimit (getMinimum(), getMaximum(), valeur), juce::sendNotificationSync);
}

void Glissiere::poser (double valeur)
{
    valeur = juce::jlimit (getMinimum(), getMaximum(), snapValue (valeur, juce::Slider::notDragging));

    if (valeur == getValue())
        return;

    parametre.beginChangeGesture();
    fixer (valeur);
    parametre.endChangeGesture();
}

//==============================================================================
void Glissiere::mouseDown (const juce::MouseEvent& e)
{
    // One press at a time: a second pointer while the slider is held does nothing.
    if (enGlisse)
        return;

    molette.terminer();

    if (onPresse)
        onPresse();

    if (e.mods.isPopupMenu())
    {
        montrerMenu (menuValeur ([this] { poser (parDefaut()); }, [this] { if (saisir) saisir(); }));
        return;
    }

    if (! boutonGauche (e) || ! isEnabled())
        return;

    if (e.mods.isAltDown())
    {
        poser (parDefaut());
        return;
    }

    enGlisse = true;
    source = e.source.getIndex();
    fin = relatif = reglageFin (e.mods);
    xAncre = e.x;
    valeurAncre = getValue();
    parametre.beginChangeGesture();

    // A plain press puts the value under the mouse; a fine one keeps it and
    // lets the moves that follow change it.
    if (! relatif)
        fixer (valeurEn (e.x));
}

void Glissiere::mouseDrag (const juce::MouseEvent& e)
{
    if (! enGlisse || e.source.getIndex() != source)
        return;

    // Shift or Ctrl pressed or released mid-drag: from here the value
    // follows the mouse's moves, at the new speed, from where it stands.
    if (const bool f = reglageFin (e.mods); f != fin)
    {
        fin = f;
        relatif = true;
        xAncre = e.x;
        valeurAncre = getValue();
    }

    if (! relatif)
    {
        fixer (valeurEn (e.x));
        return;
    }

    const double x0 = getPositionOfValue (getMinimum()), x1 = getPositionOfValue (getMaximum());
    const double parPixel = (getMaximum() - getMinimum()) / juce::jmax (x1 - x0, 1.0);
    fixer (valeurAncre + (double) (e.x - xAncre) * parPixel * pasFin (e.mods));
}

void Glissiere::mouseUp (const juce::MouseEvent& e)
{
    if (enGlisse && e.source.getIndex() == source)
    {
        enGlisse = false;
        parametre.endChangeGesture();
    }
}

void Glissiere::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! boutonGauche (e))
        return;

    // The second press opened a gesture: the reset closes it, and the pixel
    // the mouse may still move before its release moves nothing.
    if (std::exchange (enGlisse, false))
    {
        fixer (parDefaut());
        parametre.endChangeGesture();
        return;
    }

    poser (parDefaut());
}

void Glissiere::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& roue)
{
    if (enGlisse || ! isEnabled())
        return;

    if (! molette.enCours())
    {
        debutMolette = getValue();
        cransMolette = 0.0;
    }

    // Counted from the burst's start, and cut toward it to the parameter's
    // step: ten fine notches make one step, not five.
    molette.cran();
    cransMolette += crans (roue) * pasFin (e.mods);
    const double ecart = cransMolette * (getMaximum() - getMinimum()) / 100.0, pas = getInterval();
    fixer (debutMolette + (pas > 0.0 ? std::trunc (ecart / pas + std::copysign (1.0e-9, ecart)) * pas : ecart));
}
}
