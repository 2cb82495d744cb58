#include "Traduction.h"

namespace orvanel::autonome
{
namespace
{
    struct Texte
    {
        const char* anglais;
        const char* francais;   // UTF-8
    };

    // The framework's own texts that the Standalone's windows can show, as
    // its sources spell them, each with its French.
    constexpr Texte TEXTES[] {
        // File chooser (the framework's own, used where the desktop has none)
        { "file:", "fichier :" },
        { "Open", "Ouvrir" },
        { "Save", "Enregistrer" },
        { "Choose", "Choisir" },
        { "Cancel", "Annuler" },
        { "Files", "Fichiers" },
        { "Go up to parent directory", "Remonter au dossier parent" },
        { "Home folder", "Dossier personnel" },
        { "Documents", "Documents" },
        { "Music", "Musique" },
        { "Pictures", "Images" },
        { "Desktop", "Bureau" },
        { "Hard Drive", "Disque dur" },
        { "CD/DVD drive", "Lecteur CD/DVD" },
        { "New Folder", "Nouveau dossier" },
        { "Please enter the name for the folder", "Nom du nouveau dossier :" },
        { "Create Folder", "Créer le dossier" },
        { "Couldn't create the folder!", "Impossible de créer ce dossier." },
        { "File already exists", "Ce fichier existe déjà" },
        { "There's already a file called: FLNM", "Il y a déjà un fichier nommé : FLNM" },
        { "Are you sure you want to overwrite it?", "Veux-tu le remplacer ?" },
        { "Overwrite", "Remplacer" },

        // Message boxes
        { "OK", "OK" },
        { "Yes", "Oui" },
        { "No", "Non" },

        // A text field's menu
        { "Cut", "Couper" },
        { "Copy", "Copier" },
        { "Paste", "Coller" },
        { "Delete", "Supprimer" },
        { "Select All", "Tout sélectionner" },
        { "Undo", "Annuler" },
        { "Redo", "Rétablir" },

        // Lists and buttons
        { "(no choices)", "(aucun choix)" },
        { "shortcut", "raccourci" },
    };

    /** A text between double quotes, as the translation format reads it. */
    juce::String entreGuillemets (const juce::String& texte)
    {
        return "\"" + texte.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
    }
}

juce::String traductionsFrancaises()
{
    juce::String texte ("language: French\ncountries: fr be ch lu mc ca\n\n");

    for (const auto& t : TEXTES)
        texte << entreGuillemets (t.anglais) << " = " << entreGuillemets (juce::String::fromUTF8 (t.francais)) << "\n";

    return texte;
}

EnFrancais::EnFrancais()
{
    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (traductionsFrancaises(), false));
}

EnFrancais::~EnFrancais()
{
    juce::LocalisedStrings::setCurrentMappings (nullptr);
}
}
