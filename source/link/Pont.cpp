/*
 * Connects a link member to a plug-in's parameters in both directions. `brancher` installs three
 * hooks: one builds the parameter list on demand, the other two turn a received value into a
 * normalised one and apply it through `regler`.
 */
#include "Pont.h"
#include "Objet.h"

namespace quilmet::reseau
{
namespace
{
    // Adds the unit only where the text lacks it: "35" with label "%" gives "35 %", while "35 %"
    // stays as it is.
    juce::String texteAvecLibelle (const juce::RangedAudioParameter& p)
    {
        const auto texte = p.getCurrentValueAsText();
        const auto libelle = p.getLabel();

        if (libelle.isEmpty() || texte.endsWith (libelle))
            return texte;

        return texte + " " + libelle;
    }

    /** One complete gesture, so the host records the setting like a move of a control. */
    template <typename Valeur>
    void regler (juce::AudioProcessorValueTreeState& arbre, const juce::String& id, Valeur&& normalise)
    {
        auto* p = arbre.getParameter (id);

        // An unknown ID is ignored, with no gesture opened.
        if (p == nullptr)
            return;

        p->beginChangeGesture();
        p->setValueNotifyingHost (normalise (*p));
        p->endChangeGesture();
    }
}

juce::var listeParametres (juce::AudioProcessor& processeur)
{
    juce::Array<juce::var> liste;

    for (auto* parametre : processeur.getParameters())
    {
        // The ID and the conversion to raw units exist only on ranged parameters; others are left
        // out of the list.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (parametre);

        if (p == nullptr)
            continue;

        liste.add (objet ({ { "id", p->getParameterID() },
                            { "nom", p->getName (40) },
                            { "valeur", (double) p->getValue() },
                            { "brut", (double) p->convertFrom0to1 (p->getValue()) },
                            { "texte", texteAvecLibelle (*p) },
                            { "pas", p->getNumSteps() } }));
    }

    return liste;
}

void brancher (Membre& membre, juce::AudioProcessorValueTreeState& arbre)
{
    membre.lireParametres = [&arbre] { return listeParametres (arbre.processor); };

    membre.reglerValeur = [&arbre] (const juce::String& id, float v)
    {
        regler (arbre, id, [v] (juce::RangedAudioParameter&) { return juce::jlimit (0.0f, 1.0f, v); });
    };

    membre.reglerBrut = [&arbre] (const juce::String& id, float v)
    {
        regler (arbre, id, [v] (juce::RangedAudioParameter& p)
        {
            // Clamping comes before conversion, in the parameter's own units: 150 on a 0 to 100
            // range is set as 100, normalised 1.
            const auto& plage = p.getNormalisableRange();
            return p.convertTo0to1 (juce::jlimit (plage.start, plage.end, v));
        });
    };
}
}
