// `orvanel presets`: the factory presets and their values.

#include "Commandes.h"
#include "Texte.h"

#include "processor/Parametres.h"
#include "processor/Programmes.h"

#include <iostream>

namespace outil
{
// Prints one header row, then one row per factory preset, padding with spaces so the columns line
// up.
int presets()
{
    using namespace orvanel::parametres;
    ecrireLigne (utf8 ("Préréglages d'usine : orvanel render ENTREE SORTIE --preset \"NOM\""));
    ecrireLigne ({});

    juce::String entete = utf8 ("Nom").paddedRight (' ', 20);
    // The rows below must pad with these same widths, or values slide away from their headings.
    for (const auto& id : ids())
        entete += id.paddedRight (' ', id.startsWith ("coupe") ? 8 : 10);

    ecrireLigne (entete.trimEnd());

    for (const auto& p : orvanel::programmes::USINE)
    {
        auto ligne = orvanel::programmes::nom (p).paddedRight (' ', 20);

        // Relies on valeurs following the order of ids(); values are rounded, so 99.6 would show
        // as 100.
        for (int i = 0; i < NOMBRE; ++i)
            ligne += juce::String (juce::roundToInt (p.valeurs[i])).paddedRight (' ', ids()[i].startsWith ("coupe") ? 8 : 10);

        ecrireLigne (ligne.trimEnd());
    }

    ecrireLigne ({});
    ecrireLigne (utf8 ("coupe : limites entre les bandes en Hz ; elargir et mono : en %, bande par bande, de la plus grave à la plus aiguë."));
    return 0;
}
}
