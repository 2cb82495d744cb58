#include "Objet.h"

#include <limits>

namespace quilmet::reseau
{
namespace
{
    int hex4 (juce::String::CharPointerType p)
    {
        int valeur = 0;

        for (int i = 0; i < 4; ++i)
        {
            const int chiffre = juce::CharacterFunctions::getHexDigitValue (p.getAndAdvance());

            if (chiffre < 0)
                return -1;

            valeur = valeur * 16 + chiffre;
        }

        return valeur;
    }

    /** Whether no array or object of the text opens deeper than
        PROFONDEUR_MAX, brackets inside strings aside. One linear pass. */
    bool profondeurAcceptable (const char* texte, std::size_t taille) noexcept
    {
        int profondeur = 0;
        bool dansChaine = false, echappe = false;

        for (std::size_t i = 0; i < taille; ++i)
        {
            const char c = texte[i];

            if (dansChaine)
            {
                if (echappe)
                    echappe = false;
                else if (c == '\\')
                    echappe = true;
                else if (c == '"')
                    dansChaine = false;
            }
            else if (c == '"')
            {
                dansChaine = true;
            }
            else if (c == '[' || c == '{')
            {
                if (++profondeur > PROFONDEUR_MAX)
                    return false;
            }
            else if (c == ']' || c == '}')
            {
                --profondeur;
            }
        }

        return true;
    }
}

juce::var objet (std::initializer_list<std::pair<const char*, juce::var>> proprietes)
{
    auto* o = new juce::DynamicObject();

    for (const auto& [cle, valeur] : proprietes)
        o->setProperty (juce::Identifier (cle), valeur);

    return juce::var (o);
}

juce::String texteJson (const juce::var& valeur)
{
    // JUCE writes every non-ASCII character as a \u escape; the link's text
    // carries them as raw UTF-8. Undo exactly those escapes (and the
    // surrogate pairs JUCE writes above U+FFFF), leaving "\\u" sequences that
    // stand for a backslash and control characters as they are.
    const auto source = juce::JSON::toString (valeur, true, 15);
    juce::String resultat;
    resultat.preallocateBytes (source.getNumBytesAsUTF8());

    for (auto p = source.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (c != '\\')
        {
            resultat += juce::String::charToString (c);
            continue;
        }

        const auto suivant = *p;

        if (suivant == 'u')
        {
            auto q = p;
            ++q;
            const int code = hex4 (q);

            if (code >= 0x80)
            {
                q += 4;
                juce::juce_wchar caractere = (juce::juce_wchar) code;

                // A high surrogate followed by its low surrogate.
                if (code >= 0xd800 && code < 0xdc00 && *q == '\\' && *(q + 1) == 'u')
                {
                    const int bas = hex4 (q + 2);

                    if (bas >= 0xdc00 && bas < 0xe000)
                    {
                        caractere = (juce::juce_wchar) (0x10000 + ((code - 0xd800) << 10) + (bas - 0xdc00));
                        q += 6;
                    }
                }

                resultat += juce::String::charToString (caractere);
                p = q;
                continue;
            }
        }

        // Any other escape is kept whole, including an escaped backslash.
        resultat += juce::String::charToString (c);

        if (! p.isEmpty())
            resultat += juce::String::charToString (p.getAndAdvance());
    }

    return resultat;
}
juce::var lireJson (const char* texte, std::size_t taille)
{
    if (taille > (std::size_t) std::numeric_limits<int>::max()
        || ! juce::CharPointer_UTF8::isValidString (texte, (int) taille)
        || ! profondeurAcceptable (texte, taille))
        return {};

    juce::var valeur;

    if (juce::JSON::parse (juce::String::fromUTF8 (texte, (int) taille), valeur).failed())
        return {};

    return valeur;
}
}
