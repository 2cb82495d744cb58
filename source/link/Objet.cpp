/*
 * Builds JSON objects as `juce::var` trees and turns such a tree into one line of text.
 * `texteJson` opens a memory stream and hands it to `ecrire`, which picks a branch by the value's
 * type and calls itself for array elements and property values. Strings and property names both go
 * through `ecrireTexte`, doubles through `texteNombre`. The escaping choice passes unchanged down
 * the whole recursion.
 */
#include "Objet.h"

#include <cmath>

namespace quilmet::reseau
{
namespace
{
    void ecrireEchappe (juce::MemoryOutputStream& sortie, unsigned int caractere)
    {
        sortie << "\\u00" << juce::String::toHexString ((int) caractere).paddedLeft ('0', 2);
    }

    void ecrireTexte (juce::MemoryOutputStream& sortie, const juce::String& texte, Echappement echappement)
    {
        // Raw UTF-8 except for what JSON forbids raw: quotes, backslashes and
        // control characters (DEL too, as the link always wrote it; C1 as
        // well for a terminal, where they act as escape sequences).
        sortie << '"';

        for (auto* p = texte.toRawUTF8(); *p != 0; ++p)
        {
            // Plain char may be signed: without the cast, a UTF-8 byte such as 0xc3 could turn
            // negative and pass the `< 0x20` test.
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
                    {
                        ecrireEchappe (sortie, octet);
                    }
                    else if (echappement == Echappement::terminal && octet == 0xc2 && (unsigned char) p[1] >= 0x80 && (unsigned char) p[1] < 0xa0)
                    {
                        ecrireEchappe (sortie, (unsigned char) p[1]); // U+0080 to U+009F, two bytes in UTF-8
                        // Steps over the second byte, which the next turn would otherwise write
                        // raw.
                        ++p;
                    }
                    else
                    {
                        sortie.writeByte ((char) octet);
                    }
            }
        }

        sortie << '"';
    }

    /** The shortest form JUCE gives, but never more than 15 decimals (JUCE
        writes up to 20 below 1, whatever it is asked). */
    juce::String texteNombre (double x)
    {
        // JSON has no form for NaN or the infinities.
        if (! std::isfinite (x))
            return "null";

        const auto grandeur = std::abs (x);

        if (grandeur <= 1.0e-5 || grandeur >= 1.0)
            return juce::var (x).toString();

        auto texte = juce::String (x, 15);
        // Index of the last character kept: 0.25 arrives as "0.250000000000000", the trimmed text
        // has 4 characters, so index 3 and "0.25". The other bound keeps one digit after the point
        // when rounding leaves only zeros: "1.000000000000000" gives "1.0", not "1.".
        const int dernier = juce::jmax (texte.indexOfChar ('.') + 1, texte.trimCharactersAtEnd ("0").length() - 1);
        return texte.substring (0, dernier + 1);
    }

    void ecrire (juce::MemoryOutputStream& sortie, const juce::var& v, Echappement echappement)
    {
        if (v.isString())
        {
            ecrireTexte (sortie, v.toString(), echappement);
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

                ecrire (sortie, tableau->getReference (i), echappement);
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

                ecrireTexte (sortie, proprietes.getName (i).toString(), echappement);
                sortie << ": ";
                ecrire (sortie, proprietes.getValueAt (i), echappement);
            }

            sortie << '}';
        }
        else
        {
            sortie << "null"; // void, undefined, and what JSON cannot hold
        }
    }
}

juce::var objet (std::initializer_list<std::pair<const char*, juce::var>> proprietes)
{
    auto* o = new juce::DynamicObject();

    // Keys keep the order of the list; a repeated key keeps its first place and takes the last
    // value.
    for (const auto& [cle, valeur] : proprietes)
        o->setProperty (juce::Identifier (cle), valeur);

    // The object is reference-counted; this var takes the first reference and so owns it.
    return juce::var (o);
}

juce::String texteJson (const juce::var& valeur, Echappement echappement)
{
    juce::MemoryOutputStream sortie;
    ecrire (sortie, valeur, echappement);
    return sortie.toUTF8();
}
}
