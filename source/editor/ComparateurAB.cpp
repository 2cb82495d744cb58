/*
 * Paints three pills and turns clicks on them into calls on the processor's A/B pair. The zones
 * cut in resized() serve the painting, the hover and the clicks alike, so what is lit is what
 * answers. paint() reads the side in use from the processor; bAffiche only remembers the side last
 * seen, for suivre() to tell whether to repaint.
 */
#include "ComparateurAB.h"
#include "processor/OrvanelProcessor.h"
#include "Souris.h"

using Cote = orvanel::ComparaisonAB::Cote;

OrvanelEditor::ComparateurAB::ComparateurAB (OrvanelProcessor& p) : processeur (p)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    bAffiche = processeur.comparaison.actif() == Cote::b;
}

void OrvanelEditor::ComparateurAB::resized()
{
    auto r = getLocalBounds();
    zoneA = r.removeFromLeft (28);
    r.removeFromLeft (4);
    zoneB = r.removeFromLeft (28);
    r.removeFromLeft (6);
    // The copy pill takes the width left after 28 + 4 + 28 + 6 = 66 px: 34 px in a component 100
    // wide.
    zoneCopie = r;
}

void OrvanelEditor::ComparateurAB::paint (juce::Graphics& g)
{
    const bool b = processeur.comparaison.actif() == Cote::b;
    dessinerPilule (g, zoneA, "A", ! b, survolee == 0, 6.0f, 12.0f);
    dessinerPilule (g, zoneB, "B", b, survolee == 1, 6.0f, 12.0f);
    dessinerPilule (g, zoneCopie, juce::String::fromUTF8 (b ? "B → A" : "A → B"), false, survolee == 2, 6.0f, 11.0f);
}

void OrvanelEditor::ComparateurAB::suivre()
{
    if (const bool b = processeur.comparaison.actif() == Cote::b; b != bAffiche)
    {
        bAffiche = b;
        repaint();
    }
}

void OrvanelEditor::ComparateurAB::mouseMove (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    // The gaps between pills belong to none and give -1, which puts the hover out.
    const int s = zoneA.contains (p) ? 0 : zoneB.contains (p) ? 1 : zoneCopie.contains (p) ? 2 : -1;

    if (s != survolee)
    {
        survolee = s;
        repaint();
    }
}

void OrvanelEditor::ComparateurAB::mouseExit (const juce::MouseEvent&)
{
    survolee = -1;
    repaint();
}

void OrvanelEditor::ComparateurAB::mouseUp (const juce::MouseEvent& e)
{
    // A press dragged off, or another button's, is no click.
    if (! orvanel::boutonGauche (e) || e.mouseWasDraggedSinceMouseDown())
        return;

    const auto p = e.getPosition();

    if (zoneA.contains (p))          cliquerA();
    else if (zoneB.contains (p))     cliquerB();
    else if (zoneCopie.contains (p)) copier();
}

void OrvanelEditor::ComparateurAB::cliquerA()
{
    processeur.comparaison.choisir (Cote::a, processeur.parametres);
    // Lights the new side at once instead of at the next tick; a click on the side already in use
    // repaints nothing.
    suivre();
}

void OrvanelEditor::ComparateurAB::cliquerB()
{
    processeur.comparaison.choisir (Cote::b, processeur.parametres);
    suivre();
}

void OrvanelEditor::ComparateurAB::copier()
{
    processeur.comparaison.copier (processeur.parametres);
}
