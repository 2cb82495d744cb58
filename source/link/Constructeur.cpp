#include "Constructeur.h"
#include "LectureJson.h"

#include <array>
#include <climits>
#include <cstring>
#include <string>

namespace quilmet::reseau
{
namespace
{
    // What the memory count adds per value: rough sizes of JUCE's blocks,
    // plus what the allocator keeps beside each one. Arrays grow by half
    // again, hence two slots per element.
    constexpr std::size_t BLOC = 16;
    constexpr std::size_t ELEMENT = 2 * sizeof (juce::var);
    constexpr std::size_t MEMBRE = 2 * (sizeof (juce::Identifier) + sizeof (juce::var));
    constexpr std::size_t TABLEAU = sizeof (juce::ReferenceCountedObject) + sizeof (juce::Array<juce::var>) + 2 * BLOC;
    constexpr std::size_t OBJET = sizeof (juce::DynamicObject) + 2 * BLOC;
    constexpr std::size_t CHAINE = 2 * sizeof (std::size_t) + 1 + BLOC;
}

Constructeur::Constructeur()
{
    pile.reserve (PROFONDEUR_MAX);
}

bool Constructeur::construit() const noexcept
{
    if (pile.empty())
        return true;

    const auto& parent = pile.back();
    return ! parent.conteneur.isVoid() && (parent.tableau || parent.cle != nullptr);
}

bool Constructeur::placer (juce::var valeur, std::size_t taille)
{
    if (pile.empty())
    {
        racine = std::move (valeur);
        memoire += sizeof (juce::var) + taille;
        return true;
    }

    auto& parent = pile.back();

    // Elements count whether their array is built or not; members are
    // counted by their keys.
    if (parent.tableau && ++parent.nombre > ELEMENTS_MAX)
        return false;

    if (parent.conteneur.isVoid())
        return true;

    if (parent.tableau)
    {
        parent.conteneur.getArray()->add (std::move (valeur));
        memoire += ELEMENT + taille;
    }
    else if (parent.cle != nullptr)
    {
        parent.conteneur.getDynamicObject()->setProperty (*parent.cle, std::move (valeur));
        memoire += MEMBRE + taille;
    }

    return true;
}

bool Constructeur::ouvrir (juce::var conteneur, bool tableau, std::size_t taille)
{
    if (pile.size() >= PROFONDEUR_MAX)
        return false;

    if (! construit())
        conteneur = juce::var();

    if (! placer (conteneur, conteneur.isVoid() ? 0 : taille))
        return false;

    pile.push_back ({ std::move (conteneur), tableau, nullptr, 0 });
    return true;
}

bool Constructeur::fermer()
{
    pile.pop_back();
    return true;
}

bool Constructeur::nul()            { return placer ({}, 0); }
bool Constructeur::booleen (bool b) { return placer (construit() ? juce::var (b) : juce::var(), 0); }
bool Constructeur::reel (double x)  { return placer (construit() ? juce::var (x) : juce::var(), 0); }

bool Constructeur::entier (std::int64_t n)
{
    // As JUCE types numbers: an int when it fits, else a 64-bit one.
    if (! construit())
        return placer ({}, 0);

    return placer (n >= INT_MIN && n <= INT_MAX ? juce::var ((int) n) : juce::var ((juce::int64) n), 0);
}

bool Constructeur::naturel (std::uint64_t n)
{
    if (n <= (std::uint64_t) INT64_MAX)
        return entier ((std::int64_t) n);

    return reel ((double) n);
}

bool Constructeur::texte (const char* utf8, std::size_t taille)
{
    if (! estUtf8Valide (utf8, taille))
        return false;

    if (! construit())
        return placer ({}, 0);

    return placer (juce::String::fromUTF8 (utf8, (int) taille), CHAINE + taille);
}

bool Constructeur::debutObjet()   { return ouvrir (new juce::DynamicObject(), false, OBJET); }
bool Constructeur::debutTableau() { return ouvrir (juce::Array<juce::var>(), true, TABLEAU); }
bool Constructeur::finObjet()     { return fermer(); }
bool Constructeur::finTableau()   { return fermer(); }

bool Constructeur::cle (const char* utf8, std::size_t taille)
{
    auto& objet = pile.back();

    if (++objet.nombre > MEMBRES_MAX || ! estUtf8Valide (utf8, taille))
        return false;

    objet.cle = objet.conteneur.isVoid() ? nullptr : cleDuLien (utf8, taille);
    return true;
}

const juce::Identifier* cleDuLien (const char* utf8, std::size_t taille) noexcept
{
    struct Mot
    {
        juce::Identifier identifiant;
        std::string texte;
    };

    // Interned once, on first use, and kept for the life of the process.
    static const auto mots = []
    {
        std::array<Mot, 15> m;
        std::size_t i = 0;

        for (const char* mot : { "type", "id", "plugin", "role", "version", "piste", "logiciel", "parametres",
                                 "parametre", "brut", "valeur", "nom", "texte", "pas", "commande" })
            m[i++] = { juce::Identifier (mot), mot };

        return m;
    }();

    for (const auto& mot : mots)
        if (mot.texte.size() == taille && std::memcmp (mot.texte.data(), utf8, taille) == 0)
            return &mot.identifiant;

    return nullptr;
}
}
