/*
 * Turns the name given to --preset into parameter values by trying three lookups in order: factory
 * presets whatever the case, the user's file of exactly that name, then the user's list with case
 * ignored. The first lookup that matches decides, and a dead end leaves through usage(), which
 * throws. masquant and noteMasque also serve the `presets` listing, so both commands agree on
 * which user presets are hidden.
 */
#include "NomPreset.h"
#include "Erreurs.h"
#include "Texte.h"

#include "processor/PreReglages.h"
#include "processor/Programmes.h"

namespace outil
{
namespace
{
    namespace programmes = orvanel::programmes;
    namespace prereglages = orvanel::prereglages;
}

int masquant (const juce::String& nomPersonnel)
{
    // Typed in a shell, case is easy to get wrong: factory names match without it.
    return programmes::trouver (nomPersonnel, true);
}

juce::String noteMasque (const juce::String& nomPersonnel, int usine)
{
    return utf8 ("le préréglage personnel ") + cite (nomPersonnel) + utf8 (" est masqué par le préréglage d'usine ")
         + cite (programmes::nom (programmes::USINE[(size_t) usine])) + utf8 (" : --preset prend celui d'usine");
}

Preset trouverPreset (const juce::String& nom)
{
    const auto dossier = prereglages::dossier();
    const auto liste = prereglages::lister (dossier);
    Preset trouve;

    if (const int usine = masquant (nom); usine >= 0)
    {
        trouve.valeurs = programmes::valeurs (programmes::USINE[(size_t) usine]);

        // Compared by factory index, not by text: two user presets that differ from each other in
        // case alone both get a note.
        for (const auto& p : liste.prereglages)
            if (masquant (p.nom) == usine)
                trouve.notes.add (noteMasque (p.nom, usine));

        return trouve;
    }

    // The file of that very name is the preset: when it does not read, that
    // is its failure, not another preset's chance to answer for it.
    if (prereglages::refusNom (nom).isEmpty())
    {
        const auto fichier = prereglages::fichierPour (nom, dossier);

        if (fichier.exists())
        {
            const auto lecture = prereglages::lire (fichier);

            if (! lecture.valeurs.has_value())
                usage (utf8 ("préréglage personnel ") + cite (nom.trim()) + utf8 (" illisible : ") + lecture.raison
                       + " : " + fichier.getFullPathName());

            trouve.valeurs = prereglages::paires (*lecture.valeurs);
            return trouve;
        }
    }

    juce::StringArray proches;
    // Points into liste.prereglages, so `liste` must stay alive and unchanged until the values are
    // read at the end.
    const prereglages::PreReglage* choisi = nullptr;

    for (const auto& p : liste.prereglages)
    {
        if (programmes::egauxSansCasse (p.nom, nom))
        {
            proches.add (cite (p.nom));
            choisi = &p;
        }
    }

    // Typing "doux" with "Doux" and "DOUX" in the list leaves two names here. Guessing would
    // depend on list order, so both are shown instead.
    if (proches.size() > 1)
        usage (utf8 ("préréglage ambigu : ") + cite (nom) + utf8 (" désigne, à la casse près, plusieurs préréglages personnels (")
               + proches.joinIntoString (", ") + utf8 (") : donne le nom exact"));

    // Past this check exactly one name matched.
    if (choisi == nullptr)
        usage (utf8 ("préréglage inconnu : « ") + nom + utf8 (" » (orvanel presets les liste)"));

    trouve.valeurs = prereglages::paires (choisi->valeurs);
    return trouve;
}
}
