#include "BoutonEcoute.h"
#include "Souris.h"
#include "processor/OrvanelProcessor.h"

#include <cstdint>
#include <utility>

using orvanel::Ecoute;

OrvanelEditor::BoutonEcoute::BoutonEcoute (OrvanelProcessor& p, Role r, int b, juce::String l)
    : processeur (p), role (r), bande (b), libelle (std::move (l))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

OrvanelEditor::BoutonEcoute::~BoutonEcoute()
{
    // Its window is going: straight to the processor, nothing to light.
    if (sourcePressee >= 0 && role != Role::solo
        && ((juce::Time::getCurrentTime() - debutPression).inMilliseconds() >= MOMENTANE_MS || actifAvantPression))
        processeur.ecoute.poser (avec (processeur.ecoute.lire(), false));
}

bool OrvanelEditor::BoutonEcoute::allumePour (const Ecoute& e) const noexcept
{
    switch (role)
    {
        case Role::solo:   return (e.solo >> bande & 1) != 0;
        case Role::cotes:  return e.signal == Ecoute::Signal::cotesSeuls;
        case Role::milieu: return e.signal == Ecoute::Signal::milieuSeul;
        case Role::mono:   return e.mono;
    }

    return false;
}

Ecoute OrvanelEditor::BoutonEcoute::avec (Ecoute e, bool actif) const noexcept
{
    // Sides alone and mid alone are one choice of signal: one replaces the
    // other, and turning one off leaves the other as it is.
    const auto signal = role == Role::cotes ? Ecoute::Signal::cotesSeuls : Ecoute::Signal::milieuSeul;

    if (role == Role::mono)
        e.mono = actif;
    else if (actif)
        e.signal = signal;
    else if (e.signal == signal)
        e.signal = Ecoute::Signal::tout;

    return e;
}

void OrvanelEditor::BoutonEcoute::poser (const Ecoute& e)
{
    processeur.ecoute.poser (e);

    // The window lights what it reads back at once, not a tick later.
    if (auto* editeur = findParentComponentOfClass<OrvanelEditor>())
        editeur->rafraichirEcoute();
}

void OrvanelEditor::BoutonEcoute::suivre (const Ecoute& e)
{
    if (const bool a = allumePour (e); a != allume)
    {
        allume = a;
        repaint();
    }
}

//==============================================================================
void OrvanelEditor::BoutonEcoute::mouseEnter (const juce::MouseEvent&)
{
    survol = true;
    repaint();
}

void OrvanelEditor::BoutonEcoute::mouseExit (const juce::MouseEvent&)
{
    survol = false;
    repaint();
}

void OrvanelEditor::BoutonEcoute::mouseDown (const juce::MouseEvent& e)
{
    // A mode is heard from the press: held, it is a momentary switch.
    if (role == Role::solo || sourcePressee >= 0 || ! orvanel::boutonGauche (e))
        return;

    sourcePressee = e.source.getIndex();
    debutPression = e.eventTime;
    const auto ecoute = processeur.ecoute.lire();
    actifAvantPression = allumePour (ecoute);
    poser (avec (ecoute, true));
}

void OrvanelEditor::BoutonEcoute::mouseUp (const juce::MouseEvent& e)
{
    if (role == Role::solo)
    {
        // A press dragged off the button is no click, nor is another button's.
        if (! getLocalBounds().contains (e.getPosition()) || ! orvanel::boutonGauche (e))
            return;

        auto ecoute = processeur.ecoute.lire();
        const auto bit = (std::uint8_t) (1u << bande);

        if (e.mods.isCommandDown())
            ecoute.solo = (std::uint8_t) (ecoute.solo ^ bit);
        else
            ecoute.solo = (ecoute.solo & Ecoute::TOUTES_LES_BANDES) == bit ? 0 : bit;

        poser (ecoute);
        return;
    }

    if (sourcePressee < 0 || e.source.getIndex() != sourcePressee)
        return;

    sourcePressee = -1;

    // Held: released, it is off. A quick click: it stays on, or, if it was
    // on before, goes off. Wherever the mouse is let go: a switch held down
    // must never stay on because the pointer slipped off it.
    const bool momentane = e.getLengthOfMousePress() >= MOMENTANE_MS;

    if (momentane || actifAvantPression)
        poser (avec (processeur.ecoute.lire(), false));
}

//==============================================================================
void OrvanelEditor::BoutonEcoute::paint (juce::Graphics& g)
{
    // On the background picture: the decor's palette, lit in its lime.
    const bool solo = role == Role::solo;
    dessinerPilule (g, getLocalBounds(), libelle, allume, survol, solo ? 4.0f : (float) getHeight(), solo ? 10.5f : 11.0f);
}
