#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quilmet::reseau
{
/** Deepest nesting of arrays and objects in a link message. */
inline constexpr std::size_t PROFONDEUR_MAX = 64;

/** Most members of one object, and elements of one array, in a link message.
    The link's largest real message, a parameter list, holds one object per
    parameter and six members in each. */
inline constexpr std::size_t MEMBRES_MAX = 256;
inline constexpr std::size_t ELEMENTS_MAX = 65536;

/** Most memory the value of one link message may take once built (as
    `Constructeur::octets` counts it). Every value is a few blocks of JUCE's,
    so this also bounds the time a payload takes to read; a parameter list
    of 20,000 parameters as the tests send it takes 10.6 MB of its 12.6. */
inline constexpr std::size_t MEMOIRE_MAX = 12u << 20;

/** The words whose members are built: the interned name spelt by these
    UTF-8 bytes, or null for a member to read and leave out. */
using Cles = const juce::Identifier* (*) (const char* utf8, std::size_t taille) noexcept;

/** The word of the link spelt by these UTF-8 bytes, or null: the keys of
    every message either end reads (message types, parameter objects and
    quilmet-lien's commands). */
const juce::Identifier* cleDuLien (const char* utf8, std::size_t taille) noexcept;

/** Builds the `juce::var` of one JSON text from the events of a strict,
    non-recursive reader (start of an object, a key, a number...), in time
    and memory linear in the text. Every event answers false once the text
    breaks one of the link's limits, which stops the reader:
    - deeper than PROFONDEUR_MAX, an object of more than MEMBRES_MAX members
      or an array of more than ELEMENTS_MAX elements;
    - a string holding U+0000 or a lone surrogate: a `juce::String` can hold
      neither;
    - a value that would take more than MEMOIRE_MAX.

    Members whose key is not one of `cles` (the link's words unless told
    otherwise) are read and counted but not built: a `juce::Identifier` is
    interned in JUCE's process-wide string pool, whose insertion is linear
    in its size, so names chosen by a peer would cost the whole process
    quadratic time. The reader never needs such a member.

    Threads: any, one object per text. */
class Constructeur
{
public:
    explicit Constructeur (Cles cles = cleDuLien);

    bool nul();
    bool booleen (bool);
    bool entier (std::int64_t);
    bool naturel (std::uint64_t);
    bool reel (double);
    bool texte (const char* utf8, std::size_t taille);
    bool debutObjet();
    bool cle (const char* utf8, std::size_t taille);
    bool finObjet();
    bool debutTableau();
    bool finTableau();

    /** The value read, once the reader has reached the end of the text. */
    juce::var resultat() const { return racine; }

    /** About how many bytes of memory the built value holds. */
    std::size_t octets() const noexcept { return memoire; }

private:
    /** An array or object being read; `tableau` and `objet` point into the
        value that holds it (the root, or its parent's value), null when it
        is not built. */
    struct Niveau
    {
        bool estTableau;
        juce::Array<juce::var>* tableau;
        juce::DynamicObject* objet;
        const juce::Identifier* cle = nullptr; // the member being read, when it is built
        std::size_t nombre = 0;                // members or elements so far
    };

    bool placer (juce::var valeur, std::size_t taille);
    bool ouvrir (bool tableau);
    bool fermer();
    bool construit() const noexcept;

    Cles cles;
    std::vector<Niveau> pile;
    juce::var racine;
    std::size_t memoire = 0;
};
}
