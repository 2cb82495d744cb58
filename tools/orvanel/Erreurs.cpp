/*
 * Throws the tool's errors and turns failures into French text. The message travels inside the
 * exception as UTF-8 bytes, which raison decodes back into a juce::String, while raisonSysteme
 * translates errno values from a table of its own.
 */
#include "Erreurs.h"

#include <cerrno>
#include <new>

namespace outil
{
void usage (const juce::String& message)
{
    throw ErreurUsage (message.toStdString());
}

void echec (const juce::String& message)
{
    throw ErreurTraitement (message.toStdString());
}

void abime (const juce::File& fichier, const juce::String& pourquoi)
{
    // With the reason "65 canaux" the text ends in "abîmé (65 canaux) : " and the path; with an
    // empty reason the parentheses go too.
    echec (juce::String::fromUTF8 ("format non reconnu ou fichier abîmé")
           + (pourquoi.isEmpty() ? juce::String() : " (" + pourquoi + ")") + " : " + fichier.getFullPathName());
}

juce::String raison (const std::exception_ptr& erreur)
{
    // An exception_ptr can only be inspected by rethrowing it, so it must not be null. Only the
    // tool's two types have their what() shown; the catch-all replaces the text of other
    // exceptions.
    try
    {
        std::rethrow_exception (erreur);
    }
    catch (const ErreurTraitement& e) { return juce::String::fromUTF8 (e.what()); }
    catch (const ErreurUsage& e)      { return juce::String::fromUTF8 (e.what()); }
    catch (const std::bad_alloc&)     { return juce::String::fromUTF8 ("mémoire insuffisante"); }
    catch (...)                       { return juce::String::fromUTF8 ("erreur interne inattendue"); }
}

juce::String raisonSysteme (int erreur)
{
    const char* texte = nullptr;

    switch (erreur)
    {
        case ENOSPC:       texte = "disque plein"; break;
        case EDQUOT:       texte = "quota de disque dépassé"; break;
        case EACCES:
        case EPERM:        texte = "permission refusée"; break;
        case EROFS:        texte = "système de fichiers en lecture seule"; break;
        case ENAMETOOLONG: texte = "nom trop long"; break;
        case ENOENT:       texte = "dossier introuvable"; break;
        case ENOTDIR:      texte = "un élément du chemin n'est pas un dossier"; break;
        case EISDIR:       texte = "c'est un dossier"; break;
        case EEXIST:       texte = "le nom est déjà pris"; break;
        case ELOOP:        texte = "trop de liens symboliques"; break;
        case EXDEV:        texte = "pas sur le même système de fichiers"; break;
        case EFBIG:        texte = "fichier trop grand pour ce système de fichiers"; break;
        case EIO:          texte = "erreur d'entrée-sortie du disque"; break;
        case EMFILE:
        case ENFILE:       texte = "trop de fichiers ouverts"; break;
        // Returns at once with the number in the text, so texte is never null after the switch.
        default:           return juce::String::fromUTF8 ("erreur du système (") + juce::String (erreur) + ")";
    }

    return juce::String::fromUTF8 (texte);
}
}
