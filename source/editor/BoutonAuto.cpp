/*
 * Draws a pill-shaped button and turns clicks on it into operations of the processor's Auto
 * controller. suivre() copies the controller's label, progress and state into members, and paint()
 * draws from those copies alone, so a change shows only after suivre() has run. A click acts on
 * the controller's live state rather than the painted one, then calls suivre() itself.
 */
#include "BoutonAuto.h"
#include "Souris.h"
#include "processor/OrvanelProcessor.h"

#include <cmath>

using quilmet::autoreglage::Auto;

OrvanelEditor::BoutonAuto::BoutonAuto (OrvanelProcessor& p) : processeur (p) {}

OrvanelEditor::BoutonAuto::~BoutonAuto() = default;

float OrvanelEditor::BoutonAuto::avancement() const noexcept
{
    const auto& reglage = processeur.reglageAuto;
    const int total = reglage.longueurCapture();
    // A capture length of zero gives 0 rather than a division by zero.
    return total > 0 ? (float) reglage.ecrits() / (float) total : 0.0f;
}

juce::String OrvanelEditor::BoutonAuto::libelleActuel() const
{
    switch (processeur.reglageAuto.etat.load())
    {
        case Auto::ecoute:
        {
            // Seconds of recorded sound still to come: stands still in silence.
            const int secondes = (int) std::ceil ((1.0f - avancement()) * 6.0f);

            // The rounding up makes this true only once the capture is full: half recorded gives
            // ceil (0.5 x 6) = 3, full gives 0.
            if (secondes < 1)
                return juce::String::fromUTF8 ("CALCUL…");

            // Silent blocks are not recorded, so the count stays at zero until sound comes in.
            if (processeur.reglageAuto.ecrits() == 0)
                return juce::String::fromUTF8 ("LANCE LA LECTURE…");

            return juce::String::fromUTF8 ("ÉCOUTE… ") + juce::String (secondes) + " s";
        }

        case Auto::calcul:   return juce::String::fromUTF8 ("CALCUL…");
        case Auto::applique: return "ANNULER L'AUTO";
        default:             return "AUTO";
    }
}

void OrvanelEditor::BoutonAuto::suivre()
{
    const auto texte = libelleActuel();
    const float p = avancement();
    const int etat = processeur.reglageAuto.etat.load();

    // Progress is compared with the last painted value, so steps below the threshold add up until
    // they cause a repaint. A new label or state repaints at once.
    if (texte != libelle || std::abs (p - progression) > 0.004f || etat != etatAffiche)
    {
        libelle = texte;
        progression = p;
        etatAffiche = etat;
        repaint();
    }
}

//==============================================================================
void OrvanelEditor::BoutonAuto::mouseEnter (const juce::MouseEvent&)
{
    // suivre() does not compare the hover flag, so each change of it must ask for its own repaint.
    survol = true;
    repaint();
}

void OrvanelEditor::BoutonAuto::mouseExit (const juce::MouseEvent&)
{
    survol = false;
    repaint();
}

void OrvanelEditor::BoutonAuto::mouseUp (const juce::MouseEvent& e)
{
    // A press dragged off the button is no click, nor is another button's.
    if (! getLocalBounds().contains (e.getPosition()) || ! orvanel::boutonGauche (e))
        return;

    auto& reglage = processeur.reglageAuto;
    // Set before the switch, so the controller has the parameters by the time an operation runs.
    reglage.arbre = &processeur.parametres;

    switch (reglage.etat.load())
    {
        case Auto::repos:
        case Auto::echec:    reglage.lancer(); break;
        case Auto::ecoute:   reglage.arreter(); break;
        case Auto::applique: reglage.annuler(); break;
        // A click during the computing phase starts, stops and undoes nothing.
        default:             break;
    }

    suivre();
}

//==============================================================================
void OrvanelEditor::BoutonAuto::paint (juce::Graphics& g)
{
    const auto& p = *paletteActuelle;
    const float W = (float) juce::jmax (0, getWidth() - 1), H = (float) juce::jmax (0, getHeight() - 1);
    // The half-pixel inset keeps the one-pixel outline on whole pixels: a width of 100 gives edges
    // at 0.5 and 99.5, so the stroke covers 0 to 100.
    const juce::Rectangle<float> pilule (0.5f, 0.5f, W, H);
    const float rayon = H / 2.0f;
    const auto degrade = [&] (juce::uint8 alpha)
    {
        return juce::ColourGradient (p.bouton.withAlpha (alpha), 0.5f, 0.0f, p.boutonVif.withAlpha (alpha), W + 0.5f, 0.0f, false);
    };

    const auto fonte = police (12.0f, true).withExtraKerningFactor (0.12f);
    g.setFont (fonte);

    if (etatAffiche == Auto::applique)
    {
        g.setGradientFill (degrade (0xff));
        g.fillRoundedRectangle (pilule, rayon);

        if (survol)
        {
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1f));
            g.fillRoundedRectangle (pilule, rayon);
        }

        g.setColour (juce::Colours::white);
        g.drawText (libelle, getLocalBounds(), juce::Justification::centred, true);
        return;
    }

    g.setColour (survol ? p.bordure : p.surface);
    g.fillRoundedRectangle (pilule, rayon);

    const bool enCours = etatAffiche == Auto::ecoute || etatAffiche == Auto::calcul;

    if (enCours)
    {
        const float q = etatAffiche == Auto::calcul ? 1.0f : juce::jlimit (0.0f, 1.0f, progression);
        juce::Path contour;
        contour.addRoundedRectangle (pilule, rayon);

        // The clip cuts the bar's square ends to the pill's shape. It ends with this block, before
        // the outline is drawn, which would otherwise lose its outer half.
        juce::Graphics::ScopedSaveState etat (g);
        g.reduceClipRegion (contour);
        g.setGradientFill (degrade (0x99));
        g.fillRect (juce::Rectangle<float> (0.5f, 0.5f, juce::jmax (0.0f, q * W), H));
    }

    const auto trait = enCours || survol ? p.accentCitron : p.accentVert;
    g.setColour (trait.withAlpha ((juce::uint8) 0xd9));
    g.drawRoundedRectangle (pilule, rayon, 1.0f);

    const bool icone = ! enCours;

    if (icone)
    {
        // Centred 13 px left of where the text would start if centred. The label itself is drawn 8
        // px further right, leaving 15 px between the star's tip and the text.
        const juce::Point<float> centre (W / 2.0f + 0.5f - fonte.getStringWidthFloat (libelle) / 2.0f - 13.0f, H / 2.0f + 0.5f);
        // The inner corners lie at a x sqrt (2) = 1.8 px from the centre, against 6 px for the
        // tips.
        constexpr float a = 1.2727921f;
        const juce::Point<float> sommets[] { { 0, -6 }, { a, -a }, { 6, 0 }, { a, a }, { 0, 6 }, { -a, a }, { -6, 0 }, { -a, -a } };

        juce::Path etincelle;
        etincelle.startNewSubPath (centre + sommets[0]);
        for (size_t i = 1; i < std::size (sommets); ++i)
            etincelle.lineTo (centre + sommets[i]);
        etincelle.closeSubPath();

        g.setColour (p.accentCitron);
        g.fillPath (etincelle);
    }

    g.setColour (p.texte);
    g.drawText (libelle, icone ? getLocalBounds().withX (8) : getLocalBounds(), juce::Justification::centred, true);
}
