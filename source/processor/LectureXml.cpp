/*
 * Parses a whole text with expat in one call, whose callbacks fill the DocumentXml held in a
 * Lecture on the stack of lireXml. The depth, raised at each start tag and lowered at each end
 * tag, decides what is kept. A callback that gives up sets `refuse` and stops the parser, and
 * lireXml then returns nothing.
 */
#include "LectureXml.h"

#include <expat.h>

#include <climits>
#include <cstring>
#include <memory>
#include <new>

namespace orvanel::etat
{
namespace
{
    struct Lecture
    {
        XML_Parser analyseur = nullptr;
        DocumentXml document;
        int profondeur = 0;
        bool refuse = false;
    };

    void XMLCALL ouvrir (void* donnees, const XML_Char* nom, const XML_Char** attributs)
    {
        auto& l = *static_cast<Lecture*> (donnees);

        // Nothing may unwind through the parser's C frames.
        try
        {
            // With a holding b holding c, the depth goes 1, 2, 3: a becomes `racine`, b joins
            // `enfants`, c is only counted.
            if (++l.profondeur == 1)
            {
                l.document.racine = nom;
            }
            else if (l.profondeur == 2)
            {
                DocumentXml::Element e { nom, {} };

                // Expat lists names and values alternately, ended by a null pointer.
                for (int i = 0; attributs[i] != nullptr; i += 2)
                    e.attributs.emplace_back (attributs[i], attributs[i + 1]);

                l.document.enfants.push_back (std::move (e));
            }
        }
        catch (const std::bad_alloc&)
        {
            l.refuse = true;
            XML_StopParser (l.analyseur, XML_FALSE);
        }
    }

    void XMLCALL fermer (void* donnees, const XML_Char*)
    {
        --static_cast<Lecture*> (donnees)->profondeur;
    }

    void XMLCALL refuserLaDeclaration (void* donnees, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        auto& l = *static_cast<Lecture*> (donnees);
        l.refuse = true;
        // XML_FALSE makes the stop final: XML_Parse returns an error instead of a suspended parse.
        XML_StopParser (l.analyseur, XML_FALSE);
    }

    struct Liberer
    {
        void operator() (XML_ParserStruct* p) const { XML_ParserFree (p); }
    };
}

const std::string* DocumentXml::Element::attribut (const char* voulu) const noexcept
{
    // The pointer returned lasts only while `attributs` is unchanged.
    for (const auto& [nom, valeur] : attributs)
        if (nom == voulu)
            return &valeur;

    return nullptr;
}

std::optional<DocumentXml> lireXml (const char* texte, size_t longueur)
{
    // XML_Parse takes the length as an int.
    if (texte == nullptr || longueur > (size_t) INT_MAX)
        return std::nullopt;

    // UTF-8 whatever the text declares: a state is always written so.
    const std::unique_ptr<XML_ParserStruct, Liberer> analyseur (XML_ParserCreate ("UTF-8"));

    if (analyseur == nullptr)
        return std::nullopt;

    Lecture l;
    l.analyseur = analyseur.get();
    XML_SetUserData (analyseur.get(), &l);
    XML_SetElementHandler (analyseur.get(), ouvrir, fermer);
    XML_SetStartDoctypeDeclHandler (analyseur.get(), refuserLaDeclaration);

    // XML_TRUE marks the end of the text, so an empty or truncated document fails here.
    if (XML_Parse (analyseur.get(), texte, (int) longueur, XML_TRUE) != XML_STATUS_OK || l.refuse)
        return std::nullopt;

    return std::move (l.document);
}
}
