/*
 * Builds a modal card, centres it over its parent and reports the answer as a modal return code.
 * The constructor wraps the text once at a fixed width; resized() derives the card's height from
 * that layout and paint() draws it in the room kept for it. The buttons, Return and Escape all end
 * in exitModalState(), whose number goes to the callback given to montrer().
 */
#include "Dialogue.h"
#include "PluginEditor.h"

namespace orvanel
{
namespace
{
    constexpr int LARGEUR = 380, MARGE = 18;
}

Dialogue::Dialogue (const juce::String& titre, const juce::String& t, std::vector<Bouton> liste, bool avecChamp)
    : texte (t)
{
    setName (titre);
    setWantsKeyboardFocus (true);

    if (avecChamp)
    {
        champ = std::make_unique<juce::TextEditor> ("nom");
        champ->setFont (police (14.0f, false));
        champ->setIndents (8, 6);
        // The field handles these keys itself while it has the keyboard, so they repeat the
        // answers of keyPressed().
        champ->onReturnKey = [this] { exitModalState (1); };
        champ->onEscapeKey = [this] { exitModalState (0); };
        addAndMakeVisible (*champ);
    }

    for (const auto& b : liste)
    {
        auto& bouton = *boutons.emplace_back (std::make_unique<juce::TextButton> (b.libelle));
        // The answer is copied into the lambda: `b` refers to a list that is gone once the
        // constructor returns.
        bouton.onClick = [this, r = b.reponse] { exitModalState (r); };
        addAndMakeVisible (bouton);
    }

    // The title bold, the text under it, both wrapped to the card's width.
    const auto& p = *paletteActuelle;
    juce::AttributedString s;
    s.append (titre + "\n", police (15.0f, true), p.texte);
    s.append ("\n" + texte, police (13.0f, false), p.texteDoux);
    s.setWordWrap (juce::AttributedString::byWord);
    mise.createLayout (s, (float) (LARGEUR - 2 * MARGE));
}

void Dialogue::montrer (juce::Component& parent, std::function<void (int)> apres)
{
    parent.addAndMakeVisible (this);
    setBounds (parent.getLocalBounds());
    // The last argument keeps the dialog alive once dismissed: its owner must delete it. The
    // keyboard is taken only after this, when the dialog is on screen.
    enterModalState (true, juce::ModalCallbackFunction::create (std::move (apres)), false);

    if (champ != nullptr)
    {
        champ->grabKeyboardFocus();
        champ->selectAll();
    }
    else
        grabKeyboardFocus();
}

void Dialogue::parentSizeChanged()
{
    if (auto* parent = getParentComponent())
        setBounds (parent->getLocalBounds());
}

void Dialogue::resized()
{
    const int hauteurTexte = (int) std::ceil (mise.getHeight());
    // Must add up to what is cut below. For a text 60 px high: 18 + 60 + 18 + 30 + 18 = 144, or
    // 188 with the field and its gap.
    const int hauteur = MARGE + hauteurTexte + (champ != nullptr ? 12 + 32 : 0) + 18 + 30 + MARGE;
    carte = getLocalBounds().withSizeKeepingCentre (LARGEUR, hauteur);

    auto r = carte.reduced (MARGE);
    r.removeFromTop (hauteurTexte);

    if (champ != nullptr)
    {
        r.removeFromTop (12);
        champ->setBounds (r.removeFromTop (32));
    }

    // Buttons on the right, the first one (the answer asked for) last, as
    // desktop dialogs place them.
    auto rangee = r.removeFromBottom (30);

    for (auto& b : boutons)
    {
        b->setBounds (rangee.removeFromRight (juce::jmax (96, b->getBestWidthForHeight (30) + 16)));
        rangee.removeFromRight (8);
    }
}

void Dialogue::paint (juce::Graphics& g)
{
    const auto& p = *paletteActuelle;
    g.fillAll (juce::Colours::black.withAlpha (0.45f));

    g.setColour (p.panneau);
    g.fillRoundedRectangle (carte.toFloat(), 10.0f);
    g.setColour (p.bordure);
    g.drawRoundedRectangle (carte.toFloat().reduced (0.5f), 10.0f, 1.0f);

    mise.draw (g, carte.reduced (MARGE).toFloat().withHeight (mise.getHeight()));
}

bool Dialogue::canModalEventBeSentToComponent (const juce::Component* cible)
{
    // True when the target is the window this dialog lies in, or something inside it, but not the
    // dialog or its own children.
    const auto couvre = [cible] (const Dialogue& d)
    {
        const auto* fenetre = d.getParentComponent();
        return fenetre != nullptr && (fenetre == cible || fenetre->isParentOf (cible)) && ! d.isParentOf (cible) && &d != cible;
    };

    if (cible == nullptr || couvre (*this))
        return false;

    // The framework asks only the dialog shown last: one still open in the
    // window the event is for holds it all the same.
    auto& modaux = *juce::ModalComponentManager::getInstance();

    // Example: X is open in one window, then Y in another. A click in X's window is put to Y,
    // which doesn't cover it; this loop finds X, which does, and the click is held.
    for (int i = 0; i < modaux.getNumModalComponents(); ++i)
        if (const auto* autre = dynamic_cast<const Dialogue*> (modaux.getModalComponent (i)); autre != nullptr && autre != this && couvre (*autre))
            return false;

    return true;
}

bool Dialogue::keyPressed (const juce::KeyPress& touche)
{
    if (touche == juce::KeyPress::escapeKey)
    {
        exitModalState (0);
        return true;
    }

    if (touche == juce::KeyPress::returnKey)
    {
        exitModalState (1);
        return true;
    }

    return false;
}
}
