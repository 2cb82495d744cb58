#include "EtatSauve.h"
#include "LectureXml.h"
#include "Parametres.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>

namespace orvanel::etat
{
namespace
{
    constexpr juce::uint32 MAGIQUE = 0x21324356;
}

std::optional<double> nombre (const juce::String& texte)
{
    const auto chiffres = texte.trim().toStdString();
    const char* debut = chiffres.data();
    const char* const fin = debut + chiffres.size();

    if (debut != fin && *debut == '+')
        ++debut;

    double v = 0.0;
    const auto [arret, erreur] = std::from_chars (debut, fin, v);

    if (debut == fin || erreur != std::errc() || arret != fin || ! std::isfinite (v))
        return std::nullopt;

    return v;
}

std::pair<const char*, size_t> texteXml (const void* donnees, size_t taille) noexcept
{
    const auto* octets = static_cast<const char*> (donnees);

    if (octets == nullptr || taille <= 8 || juce::ByteOrder::littleEndianInt (octets) != MAGIQUE)
        return { nullptr, 0 };

    const auto longueur = juce::ByteOrder::littleEndianInt (octets + 4);

    // A header that announces more text than the block holds belongs to a
    // block cut short: whatever part of it parses is not the state saved.
    if (longueur == 0 || (size_t) longueur > taille - 8)
        return { octets, 0 };

    return { octets + 8, (size_t) longueur };
}

Lecture lire (const void* donnees, int taille, const juce::AudioProcessorValueTreeState& parametres)
{
    if (donnees == nullptr || taille <= 0)
        return { Verdict::vide, {} };

    const auto [texte, longueur] = texteXml (donnees, (size_t) taille);

    if (texte == nullptr)
        return { Verdict::etranger, {} };

    if (longueur == 0)
        return { Verdict::abime, {} };

    const auto document = lireXml (texte, longueur);

    if (! document.has_value())
        return { Verdict::abime, {} };

    // JUCE writes every plug-in's state behind the same header: another
    // plug-in's state is told apart by its root, and is not ours to load.
    // The root's case is not held against it, as JUCE's reader never did.
    if (! juce::String::fromUTF8 (document->racine.c_str()).equalsIgnoreCase (parametres.state.getType().toString()))
        return { Verdict::etranger, {} };

    juce::ValueTree arbre (parametres.state.getType());
    bool utilisable = false;

    // A parameter named with a value that is not a number ("abc", "nan",
    // "1e999") keeps its current one; a child without a value gives its
    // parameter the default, as the parameter tree reads it.
    for (const auto& element : document->enfants)
    {
        const auto* id = element.attribut ("id");

        if (element.nom != "PARAM" || id == nullptr)
            continue;

        const auto identifiant = juce::String::fromUTF8 (id->c_str());
        const auto* actuelle = parametres.getRawParameterValue (identifiant);

        if (actuelle == nullptr)
            continue;

        juce::ValueTree enfant ("PARAM", { { "id", identifiant } });

        const auto* texte = element.attribut ("value");
        const auto v = texte != nullptr ? nombre (juce::String::fromUTF8 (texte->c_str())) : std::nullopt;

        if (v.has_value())
            enfant.setProperty ("value", (float) juce::jlimit ((double) -FLT_MAX, (double) FLT_MAX, *v), nullptr);
        else if (texte != nullptr)
            enfant.setProperty ("value", actuelle->load(), nullptr);

        utilisable = utilisable || texte == nullptr || v.has_value();

        arbre.appendChild (enfant, nullptr);
    }

    // The parameter tree gives a parameter that the loaded state leaves out
    // its default value; a partial state must change only what it names, so
    // the missing parameters join it first with their current values.
    for (const auto& id : orvanel::parametres::ids())
        if (! arbre.getChildWithProperty ("id", id).isValid())
            arbre.appendChild (juce::ValueTree ("PARAM", { { "id", id },
                                                           { "value", parametres.getRawParameterValue (id)->load() } }),
                               nullptr);

    return { utilisable ? Verdict::lu : Verdict::sansReglage, std::move (arbre) };
}
}
