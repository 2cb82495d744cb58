// `orvanel presets`: the factory presets and the user's, with their values.

#include "Commandes.h"
#include "NomPreset.h"
#include "Texte.h"

#include "processor/Parametres.h"
#include "processor/PreReglages.h"
#include "processor/Programmes.h"

#include <algorithm>
#include <iostream>

namespace outil
{
namespace
{
    using namespace orvanel::parametres;

    // The factory names fit in it; a user's longer name widens its own table.
    constexpr int LARGEUR_NOM = 20;

    // Column width for parameter i. The heading and the value rows both use it, which keeps them
    // aligned; a new kind of ID must fit its width with a space left, since paddedRight pads but
    // never cuts.
    int largeur (int i) { return ids()[i].startsWith ("coupe") ? 8 : 10; }

    juce::String entete (int largeurNom)
    {
        juce::String texte = utf8 ("Nom").paddedRight (' ', largeurNom);

        for (int i = 0; i < NOMBRE; ++i)
            texte += ids()[i].paddedRight (' ', largeur (i));

        return texte.trimEnd();
    }

    // Every value a preset holds is a whole number once snapped as a host's setting.
    juce::String ligne (const juce::String& nom, const float* valeurs, int largeurNom)
    {
        auto texte = nom.paddedRight (' ', largeurNom);

        for (int i = 0; i < NOMBRE; ++i)
            texte += juce::String (juce::roundToInt (valeurs[i])).paddedRight (' ', largeur (i));

        return texte.trimEnd();
    }

    // Prints the user's table, then the notes about it. An empty list replaces the table with one
    // sentence, but the notes from reading the folder still follow.
    void personnels()
    {
        const auto dossier = orvanel::prereglages::dossier();
        const auto liste = orvanel::prereglages::lister (dossier);
        const auto chemin = lisible (dossier.getFullPathName().toStdString());

        if (liste.prereglages.empty())
        {
            ecrireLigne (utf8 ("Aucun préréglage personnel dans ") + chemin);
        }
        else
        {
            ecrireLigne (utf8 ("Préréglages personnels, dans ") + chemin + " :");
            ecrireLigne ({});

            int largeurNom = LARGEUR_NOM;
            // Two spaces are kept after the longest name: 25 characters give a column of 27, while
            // names of up to 18 leave the default 20.
            for (const auto& p : liste.prereglages)
                largeurNom = std::max (largeurNom, p.nom.length() + 2);

            ecrireLigne (entete (largeurNom));

            for (const auto& p : liste.prereglages)
                ecrireLigne (ligne (p.nom, p.valeurs.data(), largeurNom));
        }

        // Hidden presets stay in the table above, since their files exist; the note explains why
        // --preset will not pick them.
        for (const auto& p : liste.prereglages)
            if (const int usine = masquant (p.nom); usine >= 0)
                ecrireErreur (noteMasque (p.nom, usine));

        for (const auto& note : liste.notes)
            ecrireErreur (utf8 ("préréglage personnel ") + note);
    }
}

// Returns 0 even when notes were printed: a user preset with a problem does not make the listing
// fail.
int presets()
{
    ecrireLigne (utf8 ("Préréglages d'usine : orvanel render ENTREE SORTIE --preset \"NOM\""));
    ecrireLigne ({});
    ecrireLigne (entete (LARGEUR_NOM));

    // Factory rows keep the fixed width used for their heading; the user's table measures its own,
    // so the two may differ in the name column.
    for (const auto& p : orvanel::programmes::USINE)
        ecrireLigne (ligne (orvanel::programmes::nom (p), p.valeurs, LARGEUR_NOM));

    ecrireLigne ({});
    personnels();
    ecrireLigne ({});
    ecrireLigne (utf8 ("coupe : limites entre les bandes en Hz ; elargir et mono : en %, bande par bande, de la plus grave à la plus aiguë."));
    return 0;
}
}
