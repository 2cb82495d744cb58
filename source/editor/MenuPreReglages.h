#pragma once

#include "Dialogue.h"
#include "OrvanelEditor.h"
#include "processor/PreReglages.h"

#include <functional>
#include <optional>

/** The header's preset menu: shows what the settings are (a factory
    program, one of the user's presets, or "Aucun préréglage") and, on a
    click, lists the factory programs and the user's presets, read from the
    folder each time it opens, with "Enregistrer sous…", "Renommer…",
    "Supprimer" and "Ouvrir le dossier".

    Applying a preset is one group of eleven host gestures, as a factory
    program is. Names are asked, and replacing or deleting confirmed, in
    dialogs of the window's own; every failure is said in French and
    changes nothing. */
class OrvanelEditor::MenuPreReglages final : public juce::Component,
                                             public juce::SettableTooltipClient
{
public:
    MenuPreReglages (OrvanelProcessor&, juce::File dossier);
    ~MenuPreReglages() override;

    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;

    /** At each tick: the name of what the values are, repainted on a change. */
    void suivre();

    /** The menu as it opens now, the folder read again. */
    juce::PopupMenu menu();

    /** What choosing the item `id` of the last menu does. */
    void choisir (int id);

    /** The steps the menu's commands start; each opens `dialogue`. */
    void enregistrerSous (const juce::String& propose = {});
    void renommer (const juce::String& propose = {});
    void supprimer();
    void ouvrirDossier();

    // Menu item IDs: factory programs from USINE, the commands, then the
    // user's presets from PERSONNELS on, as many as the folder holds.
    enum : int { USINE = 1, ENREGISTRER = 50, RENOMMER, SUPPRIMER, OUVRIR, PERSONNELS = 100 };

    OrvanelProcessor& processeur;
    const juce::File dossier;

    juce::String nomAffiche;
    orvanel::prereglages::Liste liste;                          // as the folder was last read
    std::optional<orvanel::prereglages::PreReglage> personnel;  // the user's preset the values are, if any

    /** The dialog open, if any: a name to type, a confirmation or a failure. */
    std::unique_ptr<orvanel::Dialogue> dialogue;

private:
    /** Reads the folder again, and names what the values are. */
    void relire();

    /** Names what `v` is, whatever was shown. */
    void nommer (const orvanel::parametres::Valeurs& v);
    juce::String nomPour (const orvanel::parametres::Valeurs&) const;
    void ecrire (const juce::String& nom);
    void changerNom (const juce::String& nom, bool remplacer);

    void ouvrir (std::unique_ptr<orvanel::Dialogue>, std::function<void (orvanel::Dialogue&, int)> puis);
    void demanderNom (const juce::String& titre, const juce::String& question, const juce::String& propose,
                      const juce::String& bouton, std::function<void (const juce::String&)> puis);
    void confirmer (const juce::String& titre, const juce::String& question, const juce::String& bouton, std::function<void()> puis);
    void signaler (const juce::String& titre, const juce::String& raison, std::function<void()> puis = {});

    orvanel::parametres::Valeurs vues {};
    bool survol = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuPreReglages)
};
