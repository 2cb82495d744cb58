#include "Objet.h"

#include <cmath>
#include <limits>

namespace quilmet::reseau
{
namespace
{
    void ecrireTexte (juce::MemoryOutputStream& sortie, const juce::String& texte)
    {
        // Raw UTF-8 except for what JSON forbids raw: quotes, backslashes and
        // control characters (DEL too, as the link always wrote it).
        sortie << '"';

        for (auto* p = texte.toRawUTF8(); *p != 0; ++p)
        {
            const auto octet = (unsigned char) *p;

            switch (octet)
            {
                case '"':  sortie << "\\\""; break;
                case '\\': sortie << "\\\\"; break;
                case '\b': sortie << "\\b"; break;
                case '\f': sortie << "\\f"; break;
                case '\n': sortie << "\\n"; break;
                case '\r': sortie << "\\r"; break;
                case '\t': sortie << "\\t"; break;

                default:
                    if (octet < 0x20 || octet == 0x7f)
                        sortie << "\\u00" << juce::String::toHexString ((int) octet).paddedLeft ('0', 2);
                    else
                        sortie.writeByte ((char) octet);
            }
        }

        sortie << '"';
    }

    /** The shortest form JUCE gives, but never more than 15 decimals (JUCE
        writes up to 20 below 1, whatever it is asked). */
    juce::String texteNombre (double x)
    {
        if (! std::isfinite (x))
            return "null";

        const auto grandeur = std::abs (x);

        if (grandeur <= 1.0e-5 || grandeur >= 1.0)
            return juce::var (x).toString();

        auto texte = juce::String (x, 15);
        const int dernier = juce::jmax (texte.indexOfChar ('.') + 1, texte.trimCharactersAtEnd ("0").length() - 1);
        return texte.substring (0, dernier + 1);
    }

    void ecrire (juce::MemoryOutputStream& sortie, const juce::var& v)
    {
        if (v.isString())
        {
            ecrireTexte (sortie, v.toString());
        }
        else if (v.isBool())
        {
            sortie << ((bool) v ? "true" : "false");
        }
        else if (v.isInt() || v.isInt64())
        {
            sortie << v.toString();
        }
        else if (v.isDouble())
        {
            sortie << texteNombre ((double) v);
        }
        else if (auto* tableau = v.getArray())
        {
            sortie << '[';

            for (int i = 0; i < tableau->size(); ++i)
            {
                if (i > 0)
                    sortie << ", ";

                ecrire (sortie, tableau->getReference (i));
            }

            sortie << ']';
        }
        else if (auto* o = v.getDynamicObject())
        {
            sortie << '{';
            const auto& proprietes = o->getProperties();

            for (int i = 0; i < proprietes.size(); ++i)
            {
                if (i > 0)
                    sortie << ", ";

                ecrireTexte (sortie, proprietes.getName (i).toString());
                sortie << ": ";
                ecrire (sortie, proprietes.getValueAt (i));
            }

            sortie << '}';
        }
        else
        {
            sortie << "null"; // void, undefined, and what JSON cannot hold
        }
    }

    /** Whether JUCE's parser can be given the text safely, in one linear
        pass over it (what is inside strings aside):
        - no array or object opens deeper than PROFONDEUR_MAX (the parser
          recurses once per level);
        - no NUL byte anywhere (JSON has none; the parser takes the first one
          for the end of the text);
        - every '-' is followed at once by a digit. After a '-', the parser
          consumes the next non-blank character as the number's first digit
          whatever it is, so "-" at the end of the text (or before a NUL)
          makes it read past the end of its buffer. JSON itself wants the
          digit right after the sign. */
    bool sansDangerPourLeLecteur (const char* texte, std::size_t taille) noexcept
    {
        int profondeur = 0;
        bool dansChaine = false, echappe = false;

        for (std::size_t i = 0; i < taille; ++i)
        {
            const char c = texte[i];

            if (c == 0)
                return false;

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
            else if (c == '-' && (i + 1 >= taille || texte[i + 1] < '0' || texte[i + 1] > '9'))
            {
                return false;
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
    juce::MemoryOutputStream sortie;
    ecrire (sortie, valeur);
    return sortie.toUTF8();
}

juce::var lireJson (const char* texte, std::size_t taille)
{
    if (taille > (std::size_t) std::numeric_limits<int>::max()
        || ! juce::CharPointer_UTF8::isValidString (texte, (int) taille)
        || ! sansDangerPourLeLecteur (texte, taille))
        return {};

    juce::var valeur;

    if (juce::JSON::parse (juce::String::fromUTF8 (texte, (int) taille), valeur).failed())
        return {};

    return valeur;
}
}
