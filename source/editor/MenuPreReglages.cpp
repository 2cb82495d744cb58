/*
 * Keeps a label in step with the current parameter values and turns menu choices into preset
 * actions. Opening the menu reads the folder into `liste`, and `choisir` then maps an item ID back
 * to an entry of that same list, so the two belong together. `personnel` holds a copy of the
 * user's preset that the values match; the tick drops it when they move away, and reading the
 * folder looks for it again. Commands that need an answer return at once and go on in a callback
 * when their dialog closes, so each callback checks the state afresh. Every dialog shares the one
 * `dialogue` slot.
 */
#include "MenuPreReglages.h"
#include "OuvrirDossier.h"
#include "processor/OrvanelProcessor.h"
#include "processor/Programmes.h"

namespace
{
    // juce::String takes a plain char pointer as ASCII, so literals with accents, quotes or
    // ellipses must come through here.
    juce::String texte (const char* utf8) { return juce::String::fromUTF8 (utf8); }

    // Between French quotes, held to the name by no-break spaces.
    juce::String cite (const juce::String& nom) { return texte ("«\u00a0") + nom + texte ("\u00a0»"); }

}

using namespace orvanel;

OrvanelEditor::MenuPreReglages::MenuPreReglages (OrvanelProcessor& p, juce::File d)
    : processeur (p), dossier (std::move (d))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    relire();
}

OrvanelEditor::MenuPreReglages::~MenuPreReglages() = default;

// The match is made on values, not on names: of two presets holding the same values, the first in
// list order becomes `personnel`.
void OrvanelEditor::MenuPreReglages::relire()
{
    liste = prereglages::lister (dossier);
    personnel.reset();

    // One snapshot serves both the search and the naming, so they cannot disagree if a parameter
    // moves meanwhile.
    const auto actuelles = prereglages::actuelles (processeur.parametres);

    for (const auto& p : liste.prereglages)
        if (parametres::memes (p.valeurs, actuelles))
        {
            personnel = p;
            break;
        }

    // Must come after the search, since the name depends on `personnel`.
    nommer (actuelles);
}

juce::String OrvanelEditor::MenuPreReglages::nomPour (const parametres::Valeurs& v) const
{
    // A factory program first, as the host names it; then the user's own.
    if (const int n = programmes::correspondant (v); n >= 0)
        return programmes::nom (programmes::USINE[(size_t) n]);

    if (personnel.has_value() && parametres::memes (personnel->valeurs, v))
        return personnel->nom;

    return texte (programmes::AUCUN);
}

// The list is not searched here: a tick can only drop `personnel`, and a match is looked for again
// at the next `relire`, as when the menu opens.
void OrvanelEditor::MenuPreReglages::suivre()
{
    // Only a change of the values costs the comparisons.
    if (const auto v = prereglages::actuelles (processeur.parametres); v != vues)
        nommer (v);
}

void OrvanelEditor::MenuPreReglages::nommer (const parametres::Valeurs& v)
{
    vues = v;

    // Dropped before the name is worked out, so that renaming and deleting, which act on
    // `personnel`, do not reach a preset the values have left.
    if (personnel.has_value() && ! parametres::memes (personnel->valeurs, v))
        personnel.reset();

    if (const auto nom = nomPour (v); nom != nomAffiche)
    {
        nomAffiche = nom;
        repaint();
    }
}
//==============================================================================
void OrvanelEditor::MenuPreReglages::paint (juce::Graphics& g)
{
    // `zone` shrinks as parts are taken from it: at a width of 200 the arrow gets x 176 to 200,
    // and the name runs from 14 to 176.
    auto zone = getLocalBounds();
    dessinerPilule (g, zone, {}, false, survol, (float) getHeight(), 12.0f);

    // The name, and the small triangle that says a menu opens here.
    const auto& p = paletteDecor();
    auto fleche = zone.removeFromRight (24).toFloat().withSizeKeepingCentre (8.0f, 5.0f);
    juce::Path triangle;
    triangle.addTriangle (fleche.getTopLeft(), fleche.getTopRight(), { fleche.getCentreX(), fleche.getBottom() });
    g.setColour (p.texteDoux);
    g.fillPath (triangle);

    g.setColour (p.texte);
    g.setFont (police (12.5f, true));
    // One line, squeezed down to 80 % of its width before it is cut with an ellipsis.
    g.drawFittedText (nomAffiche, zone.withTrimmedLeft (14), juce::Justification::centredLeft, 1, 0.8f);
}

void OrvanelEditor::MenuPreReglages::mouseEnter (const juce::MouseEvent&) { survol = true; repaint(); }
void OrvanelEditor::MenuPreReglages::mouseExit (const juce::MouseEvent&)  { survol = false; repaint(); }

void OrvanelEditor::MenuPreReglages::mouseDown (const juce::MouseEvent&)
{
    // The menu opens inside the window: hosts keep a plug-in's windows in its own.
    auto* editeur = findParentComponentOfClass<OrvanelEditor>();
    const auto options = juce::PopupMenu::Options().withTargetComponent (this).withParentComponent (editeur)
                                                   .withMinimumWidth (getWidth());

    // The call returns at once and the editor may close while the menu is up, hence the
    // SafePointer. An ID of 0 means the menu was dismissed without a choice.
    menu().showMenuAsync (options, [sur = juce::Component::SafePointer<MenuPreReglages> (this)] (int id)
    {
        if (sur != nullptr && id != 0)
            sur->choisir (id);
    });
}

juce::PopupMenu OrvanelEditor::MenuPreReglages::menu()
{
    // Fixes the list that the IDs below index into; `choisir` reads the same `liste`.
    relire();

    juce::PopupMenu m;
    m.setLookAndFeel (&getLookAndFeel());
    const int courant = programmes::correspondant (prereglages::actuelles (processeur.parametres));

    m.addSectionHeader (texte ("Préréglages d'usine"));

    // The bare USINE is the class's first ID, 1, while programmes::USINE is the table: program 0
    // gets ID 1, as 0 means no choice. IDs from 50 on are commands, so the table can hold 49
    // programs at most.
    for (size_t i = 0; i < programmes::USINE.size(); ++i)
        m.addItem (USINE + (int) i, programmes::nom (programmes::USINE[i]), true, courant == (int) i);

    m.addSectionHeader (texte ("Mes préréglages"));

    // Lines that only inform are disabled and carry -1, outside every range `choisir` tests.
    if (liste.prereglages.empty())
        m.addItem (-1, texte ("(aucun pour l'instant)"), false);

    // No user preset is ticked while a factory program matches, the same priority as in `nomPour`.
    // Comparing files rather than values ticks one entry even when several hold the same values.
    for (size_t i = 0; i < liste.prereglages.size(); ++i)
        m.addItem (PERSONNELS + (int) i, liste.prereglages[i].nom, true,
                   courant < 0 && personnel.has_value() && personnel->fichier == liste.prereglages[i].fichier);

    if (! liste.notes.isEmpty())
    {
        juce::PopupMenu notes;

        for (const auto& note : liste.notes)
            notes.addItem (-1, note, false);

        m.addSubMenu (texte ("Fichiers laissés de côté (") + juce::String (liste.notes.size()) + ")", notes);
    }

    m.addSeparator();
    m.addItem (ENREGISTRER, texte ("Enregistrer sous…"));
    // Renaming and deleting act on the preset in use, so they are offered only when the values
    // match one of the user's.
    m.addItem (RENOMMER, texte ("Renommer…"), personnel.has_value());
    m.addItem (SUPPRIMER, texte ("Supprimer"), personnel.has_value());
    m.addItem (OUVRIR, texte ("Ouvrir le dossier"));
    return m;
}

void OrvanelEditor::MenuPreReglages::choisir (int id)
{
    // What the values are now, whatever moved them since the last tick.
    suivre();

    if (id >= USINE && id < USINE + (int) programmes::USINE.size())
    {
        processeur.setCurrentProgram (id - USINE);
        personnel.reset();
    }
    else if (id >= PERSONNELS && id < PERSONNELS + (int) liste.prereglages.size())
    {
        // As the list read it when the menu opened: what the user saw is what applies.
        const auto p = liste.prereglages[(size_t) (id - PERSONNELS)];
        // With PERSONNELS at 100, ID 102 applies entry 2 of the list.
        parametres::poserEnGestes (processeur.parametres, prereglages::paires (p.valeurs));
        // Set before the call to `nommer` below, which keeps it only if the values read back still
        // match the preset's.
        personnel = p;
    }
    else if (id == ENREGISTRER) enregistrerSous (personnel.has_value() ? personnel->nom : juce::String());
    else if (id == RENOMMER)    renommer();
    else if (id == SUPPRIMER)   supprimer();
    else if (id == OUVRIR)      ouvrirDossier();

    // Shows the new name without waiting for a tick. After a command that opened a dialog, this
    // runs before the answer is known.
    nommer (prereglages::actuelles (processeur.parametres));
}

//==============================================================================
void OrvanelEditor::MenuPreReglages::enregistrerSous (const juce::String& propose)
{
    demanderNom (texte ("Enregistrer le préréglage"), texte ("Nom du préréglage, pour le retrouver dans tous tes projets :"),
                 propose, texte ("Enregistrer"), [this] (const juce::String& nom)
    {
        // A refusal reopens the question with the rejected text once the message is closed, so the
        // user can correct it instead of typing it again.
        if (const auto refus = prereglages::refusNom (nom); refus.isNotEmpty())
            return signaler (texte ("Nom refusé"), refus, [this, nom] { enregistrerSous (nom); });

        // What counts as taken is the file the name leads to, not a name in `liste`, which may be
        // older than the folder.
        if (prereglages::fichierPour (nom, dossier).existsAsFile())
            return confirmer (texte ("Remplacer le préréglage ?"),
                              texte ("Un préréglage ") + cite (nom.trim()) + texte (" existe déjà. Le remplacer par le réglage actuel ?"),
                              texte ("Remplacer"), [this, nom] { ecrire (nom); });

        ecrire (nom);
    });
}

void OrvanelEditor::MenuPreReglages::ecrire (const juce::String& nom)
{
    // Read at the moment of writing: a parameter moved while the dialogs were open is saved as it
    // now stands.
    const auto valeurs = prereglages::actuelles (processeur.parametres);

    if (const auto fait = prereglages::enregistrer (nom, valeurs, dossier); fait.failed())
        return signaler (texte ("Impossible d'enregistrer le préréglage"), fait.getErrorMessage());

    // The new file holds the current values, so reading the folder again is what lets `personnel`
    // and the label pick it up.
    relire();
}

// `propose` is empty when called from the menu, which offers the old name; after a refusal it
// carries the rejected text.
void OrvanelEditor::MenuPreReglages::renommer (const juce::String& propose)
{
    if (! personnel.has_value())
        return;

    const auto ancien = personnel->nom;
    demanderNom (texte ("Renommer le préréglage"), texte ("Nouveau nom de ") + cite (ancien) + " :",
                 propose.isNotEmpty() ? propose : ancien, texte ("Renommer"), [this] (const juce::String& nom)
    {
        if (const auto refus = prereglages::refusNom (nom); refus.isNotEmpty())
            return signaler (texte ("Nom refusé"), refus, [this, nom] { renommer (nom); });

        const auto cible = prereglages::fichierPour (nom, dossier);

        // A name leading to the preset's own file needs no confirmation, since nothing else would
        // be replaced.
        if (personnel.has_value() && cible != personnel->fichier && cible.existsAsFile())
            return confirmer (texte ("Remplacer le préréglage ?"),
                              texte ("Un préréglage ") + cite (nom.trim()) + texte (" existe déjà. Le remplacer ?"),
                              texte ("Remplacer"), [this, nom] { changerNom (nom, true); });

        changerNom (nom, false);
    });
}

void OrvanelEditor::MenuPreReglages::changerNom (const juce::String& nom, bool remplacer)
{
    // Checked again because a tick may have dropped `personnel` while a dialog was open; nothing
    // is renamed then.
    if (! personnel.has_value())
        return;

    if (const auto fait = prereglages::renommer (*personnel, nom, remplacer); fait.failed())
        return signaler (texte ("Impossible de renommer le préréglage"), fait.getErrorMessage());

    relire();
}

void OrvanelEditor::MenuPreReglages::supprimer()
{
    if (! personnel.has_value())
        return;

    confirmer (texte ("Supprimer le préréglage ?"),
               texte ("Supprimer ") + cite (personnel->nom) + texte (" ? Son fichier sera effacé ; le réglage en cours ne change pas."),
               texte ("Supprimer"), [this]
    {
        // The values may have moved since the question was asked; with no current preset left,
        // nothing is deleted.
        if (! personnel.has_value())
            return;

        if (const auto fait = prereglages::supprimer (*personnel); fait.failed())
            return signaler (texte ("Impossible de supprimer le préréglage"), fait.getErrorMessage());

        relire();
    });
}

void OrvanelEditor::MenuPreReglages::ouvrirDossier()
{
    // The folder is made first, so that there is something to show.
    if (const auto cree = dossier.createDirectory(); cree.failed() || ! dossier.isDirectory())
        return signaler (texte ("Impossible d'ouvrir le dossier"),
                         texte ("Le dossier ") + cite (dossier.getFullPathName()) + texte (" ne peut pas être créé."));

    // The qualifier is needed: inside the class, the plain name finds the member function, which
    // takes no argument.
    if (! orvanel::ouvrirDossier (dossier))
        signaler (texte ("Impossible d'ouvrir le dossier"),
                  texte ("Aucun gestionnaire de fichiers n'a pu l'ouvrir. Le dossier est ") + cite (dossier.getFullPathName()) + ".");
}

//==============================================================================
void OrvanelEditor::MenuPreReglages::ouvrir (std::unique_ptr<Dialogue> fenetre, std::function<void (Dialogue&, int)> puis)
{
    auto* editeur = findParentComponentOfClass<OrvanelEditor>();

    // Without an editor to show it in, the dialog is destroyed here and `puis` is never called.
    if (editeur == nullptr)
        return;

    // Assigning destroys a dialog still held in the slot, so one is open at a time.
    dialogue = std::move (fenetre);
    dialogue->setLookAndFeel (&getLookAndFeel());

    // The answer comes from the message loop once the dialog is closed; the
    // dialog is ours to delete then, and not before its answer is read.
    dialogue->montrer (*editeur, [sur = juce::Component::SafePointer<MenuPreReglages> (this), puis = std::move (puis)] (int reponse)
    {
        if (sur == nullptr || sur->dialogue == nullptr)
            return;

        // Taken out of the slot before `puis` runs, because `puis` may open the next dialog and
        // fill the slot again. After a refused name, for example, `signaler` stores its message
        // there while `ferme` is still alive and its field readable; it is deleted when this
        // callback ends.
        const auto ferme = std::move (sur->dialogue);
        // Hidden by hand, as it outlives the call to `puis`, which may show another dialog.
        ferme->setVisible (false);
        puis (*ferme, reponse);
    });
}

void OrvanelEditor::MenuPreReglages::demanderNom (const juce::String& titre, const juce::String& question, const juce::String& propose,
                                                  const juce::String& bouton, std::function<void (const juce::String&)> puis)
{
    auto fenetre = std::make_unique<Dialogue> (titre, question, std::vector<Dialogue::Bouton> { { bouton, 1 }, { texte ("Annuler"), 0 } }, true);
    // The field accepts 16 characters more than LONGUEUR_MAX, so it does not hold names to that
    // limit itself. `champ` is used without a check, which relies on the `true` passed above
    // asking for a field.
    fenetre->champ->setInputRestrictions (prereglages::LONGUEUR_MAX + 16);
    fenetre->champ->setText (propose, false);

    ouvrir (std::move (fenetre), [puis = std::move (puis)] (Dialogue& f, int reponse)
    {
        // Cancelling answers 0 and drops `puis`, so the whole chain of steps ends there with
        // nothing written.
        if (reponse == 1)
            puis (f.champ->getText());
    });
}

void OrvanelEditor::MenuPreReglages::confirmer (const juce::String& titre, const juce::String& question,
                                                const juce::String& bouton, std::function<void()> puis)
{
    ouvrir (std::make_unique<Dialogue> (titre, question, std::vector<Dialogue::Bouton> { { bouton, 1 }, { texte ("Annuler"), 0 } }, false),
            [puis = std::move (puis)] (Dialogue&, int reponse)
            {
                if (reponse == 1)
                    puis();
            });
}

void OrvanelEditor::MenuPreReglages::signaler (const juce::String& titre, const juce::String& raison, std::function<void()> puis)
{
    ouvrir (std::make_unique<Dialogue> (titre, raison, std::vector<Dialogue::Bouton> { { "OK", 1 } }, false),
            [puis = std::move (puis)] (Dialogue&, int)
            {
                // `puis` is optional here, and calling an empty std::function would throw.
                if (puis)
                    puis();
            });
}
