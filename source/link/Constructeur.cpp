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
    // What the memory count adds per value: the sizes of JUCE's blocks, and
    // what the allocator adds to each block. A JUCE array makes room for
    // eight at its first element, then grows by half again: two slots per
    // element cover the growth.
    constexpr std::size_t BLOC = 16;
    constexpr std::size_t PREMIERS = 8;
    constexpr std::size_t CASE_TABLEAU = sizeof (juce::var);
    constexpr std::size_t CASE_OBJET = sizeof (juce::Identifier) + sizeof (juce::var);
    constexpr std::size_t TABLEAU = sizeof (juce::ReferenceCountedObject) + sizeof (juce::Array<juce::var>) + BLOC;
    constexpr std::size_t OBJET = sizeof (juce::DynamicObject) + BLOC;

    constexpr std::size_t tailleChaine (std::size_t octets)
    {
        // An empty juce::String holds no block; a large one gets pages of
        // its own from the allocator.
        constexpr std::size_t PAGE = 4096, GRAND = 128 * 1024;
        const auto bloc = 2 * sizeof (std::size_t) + octets + 1 + BLOC;
        return octets == 0 ? 0 : bloc >= GRAND ? (bloc + 2 * PAGE - 1) / PAGE * PAGE : (bloc + 15) / 16 * 16;
    }

    constexpr std::size_t tailleCases (std::size_t nombre, std::size_t taille)
    {
        return nombre == 1 ? PREMIERS * taille + BLOC : 2 * taille;
    }
}

Constructeur::Constructeur (Cles c) : cles (c)
{
    pile.reserve (PROFONDEUR_MAX);
}

bool Constructeur::construit() const noexcept
{
    if (pile.empty())
        return true;

    const auto& parent = pile.back();
    return parent.tableau != nullptr || (parent.objet != nullptr && parent.cle != nullptr);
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
    if (parent.estTableau && ++parent.nombre > ELEMENTS_MAX)
        return false;

    if (parent.tableau != nullptr)
    {
        parent.tableau->add (std::move (valeur));
        memoire += tailleCases ((std::size_t) parent.tableau->size(), CASE_TABLEAU) + taille;
    }
    else if (parent.objet != nullptr && parent.cle != nullptr)
    {
        // A key given twice keeps the last value. Replaced in place, never
        // through NamedValueSet::set, which keeps the old value when it
        // equals the new one: an array just opened (empty) would then be
        // dropped while this builder still fills it.
        auto& proprietes = parent.objet->getProperties();

        if (auto* existante = proprietes.getVarPointer (*parent.cle))
        {
            *existante = std::move (valeur);
            memoire += taille;
        }
        else
        {
            proprietes.set (*parent.cle, std::move (valeur));
            memoire += tailleCases ((std::size_t) proprietes.size(), CASE_OBJET) + taille;
        }
    }

    return memoire <= MEMOIRE_MAX;
}

bool Constructeur::ouvrir (bool tableau)
{
    if (pile.size() >= PROFONDEUR_MAX)
        return false;

    Niveau niveau { tableau, nullptr, nullptr };
    juce::var conteneur;

    if (construit())
    {
        if (tableau)
        {
            conteneur = juce::Array<juce::var>();
            niveau.tableau = conteneur.getArray();
        }
        else
        {
            niveau.objet = new juce::DynamicObject();
            conteneur = niveau.objet;
        }
    }

    // The parent's copy of the var shares the array or object being filled.
    if (! placer (std::move (conteneur), niveau.tableau != nullptr ? TABLEAU : niveau.objet != nullptr ? OBJET : 0))
        return false;

    pile.push_back (niveau);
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

    return placer (juce::String::fromUTF8 (utf8, (int) taille), tailleChaine (taille));
}

bool Constructeur::debutObjet()   { return ouvrir (false); }
bool Constructeur::debutTableau() { return ouvrir (true); }
bool Constructeur::finObjet()     { return fermer(); }
bool Constructeur::finTableau()   { return fermer(); }

bool Constructeur::cle (const char* utf8, std::size_t taille)
{
    auto& objet = pile.back();

    if (++objet.nombre > MEMBRES_MAX || ! estUtf8Valide (utf8, taille))
        return false;

    objet.cle = objet.objet != nullptr ? cles (utf8, taille) : nullptr;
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
