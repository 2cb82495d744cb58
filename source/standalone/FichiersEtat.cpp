/*
 * Moves a processor's state between memory and a file, reporting the outcome as text: empty for
 * success, otherwise a French message ready to show. Loading reads the file, has the bytes judged
 * against the processor's parameters, and applies them only on a good verdict. Saving gathers the
 * whole state before it writes.
 */
#include "FichiersEtat.h"
#include "processor/EtatSauve.h"
#include "processor/FichierCourt.h"

namespace orvanel::autonome
{
namespace
{
    juce::String utf8 (const char* texte) { return juce::String::fromUTF8 (texte); }

    // A saved state takes under a kilobyte; a file far larger is something else.
    constexpr size_t TAILLE_MAX = 1 << 20;

    // Between French quotes, held to the name by no-break spaces: a line
    // never begins with the closing one.
    juce::String cite (const juce::File& fichier)
    {
        return utf8 ("«\u00a0") + fichier.getFullPathName() + utf8 ("\u00a0»");
    }
}

juce::String chargerEtat (OrvanelProcessor& processeur, const juce::File& fichier)
{
    using Issue = fichiers::FichierLu::Issue;
    using etat::Verdict;

    const auto lu = fichiers::lireCourt (fichier, TAILLE_MAX);
    // Ends every failure message of this function; it holds because setStateInformation is called
    // in the one branch that returns success.
    const auto rienChange = utf8 ("\nLes réglages n'ont pas changé.");

    if (lu.issue == Issue::echec)
        return utf8 ("Impossible de lire ") + cite (fichier) + " : " + lu.raison + "." + rienChange;

    if (lu.issue == Issue::tropGrand)
        return utf8 ("Le fichier ") + cite (fichier) + utf8 (" n'est pas un état d'Orvanel.") + rienChange;

    // The verdict is taken before the processor is given anything, so a damaged or foreign file
    // returns its message without reaching setStateInformation.
    switch (etat::lire (lu.octets.getData(), (int) lu.octets.getSize(), processeur.parametres).verdict)
    {
        case Verdict::lu:
            processeur.setStateInformation (lu.octets.getData(), (int) lu.octets.getSize());
            processeur.reglageAuto.oublier();
            return {};

        case Verdict::vide:
            return utf8 ("Le fichier ") + cite (fichier) + utf8 (" est vide.") + rienChange;

        case Verdict::abime:
            return utf8 ("Le fichier ") + cite (fichier) + utf8 (" est un état d'Orvanel abîmé ou incomplet.") + rienChange;

        case Verdict::sansReglage:
            return utf8 ("Le fichier ") + cite (fichier) + utf8 (" ne contient aucun réglage d'Orvanel.") + rienChange;

        // Leaves the switch for the final return, which uses the same words as a file that is too
        // large.
        case Verdict::etranger:
            break;
    }

    return utf8 ("Le fichier ") + cite (fichier) + utf8 (" n'est pas un état d'Orvanel.") + rienChange;
}

juce::String enregistrerEtat (OrvanelProcessor& processeur, const juce::File& fichier)
{
    juce::MemoryBlock etat;
    processeur.getStateInformation (etat);

    const auto resultat = fichiers::ecrireAtomique (fichier, etat.getData(), etat.getSize());

    // Fenetre shows a message box for any text that is not empty, so success must return an empty
    // string.
    if (resultat.wasOk())
        return {};

    return utf8 ("L'état n'a pas été enregistré : ") + resultat.getErrorMessage() + ".";
}
}
