#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvanel::etat
{
/** A saved state's XML as far as the state needs it: the root's name and,
    in order, each element directly under the root with its attributes
    (UTF-8, references resolved). Deeper elements are checked and skipped. */
struct DocumentXml
{
    struct Element
    {
        std::string nom;
        std::vector<std::pair<std::string, std::string>> attributs;

        /** The value of the attribute `nom`, if the element has one. */
        const std::string* attribut (const char* nom) const noexcept;
    };

    std::string racine;
    std::vector<Element> enfants;
};

/** Reads `longueur` bytes of UTF-8 XML with a strict, non-recursive parser:
    nothing unless the whole text is one well-formed document. A document
    type declaration (and so any entity of its own) is refused: a state
    never has one. Any text at all, of any depth, gives an answer without
    using more stack. */
std::optional<DocumentXml> lireXml (const char* texte, size_t longueur);
}
