/*
 * Throws the tool's two kinds of error with their message stored as UTF-8 bytes, and decodes those
 * bytes again when a caught exception is turned into text.
 */
#include "Erreurs.h"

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
    // An empty reason drops its parentheses too: "65 canaux" gives "abîmé (65 canaux) : chemin",
    // none gives "abîmé : chemin".
    echec (juce::String::fromUTF8 ("format non reconnu ou fichier abîmé")
           + (pourquoi.isEmpty() ? juce::String() : " (" + pourquoi + ")") + " : " + fichier.getFullPathName());
}

juce::String raison (const std::exception_ptr& erreur)
{
    try
    {
        // Rethrowing lets the handlers below pick by type; `erreur` must not be null.
        std::rethrow_exception (erreur);
    }
    catch (const ErreurTraitement& e) { return juce::String::fromUTF8 (e.what()); }
    catch (const ErreurUsage& e)      { return juce::String::fromUTF8 (e.what()); }
    catch (const std::bad_alloc&)     { return juce::String::fromUTF8 ("mémoire insuffisante"); }
    catch (...)                       { return juce::String::fromUTF8 ("erreur interne inattendue"); }
}
}
