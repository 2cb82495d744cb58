#include "FichierReglages.h"
#include "Texte.h"

#include "link/LectureJson.h"
#include "processor/Parametres.h"

#include <array>
#include <cmath>
#include <cstring>
#include <string>

namespace outil
{
namespace
{
    using orvanel::prereglages::Lecture;

    Lecture echec (juce::String raison) { return { std::nullopt, std::move (raison) }; }

    const char* const VALEURS = "valeurs";

    /** The only members built: "valeurs" and the parameters' IDs. What else
        analyse prints (the text, the bands) is checked as JSON and left out. */
    const juce::Identifier* cleDesReglages (const char* octets, std::size_t taille) noexcept
    {
        struct Mot
        {
            juce::Identifier identifiant;
            std::string texte;
        };

        // Interned once, on first use, and kept for the life of the process.
        static const auto mots = []
        {
            std::array<Mot, orvanel::parametres::NOMBRE + 1> m;
            m[0] = { juce::Identifier (VALEURS), VALEURS };

            for (int i = 0; i < orvanel::parametres::NOMBRE; ++i)
            {
                const auto& id = orvanel::parametres::ids()[i];
                m[(size_t) i + 1] = { juce::Identifier (id), id.toStdString() };
            }

            return m;
        }();

        for (const auto& mot : mots)
            if (mot.texte.size() == taille && std::memcmp (mot.texte.data(), octets, taille) == 0)
                return &mot.identifiant;

        return nullptr;
    }

    /** Whether the text starts, past JSON's white space, as a JSON object or
        array does: neither a preset's XML nor a saved state block can. */
    bool estJson (const char* octets, size_t taille)
    {
        for (size_t i = 0; i < taille; ++i)
        {
            const char c = octets[i];

            if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
                return c == '{' || c == '[';
        }

        return false;
    }

    /** The proposal analyse printed for one file. Its "valeurs" hold the
        eleven settings as numbers; the link's strict reader has already
        refused any number past a double's range. */
    Lecture lireAnalyse (const char* octets, size_t taille)
    {
        const auto lu = quilmet::reseau::lireTexte (octets, taille, cleDesReglages);

        // Only a text that is not JSON, or breaks the reader's limits, builds nothing: even "null" counts.
        if (lu.octets == 0)
            return echec (utf8 ("le fichier est abîmé ou incomplet (JSON illisible)"));

        // One proposal per file: which one to take is for the user to say.
        if (lu.valeur.isArray())
            return echec (utf8 ("c'est la sortie d'orvanel analyse --json pour plusieurs fichiers : "
                                "donne celle d'un seul fichier (orvanel analyse FICHIER --json)"));

        const auto* valeurs = lu.valeur.getProperty (VALEURS, {}).getDynamicObject();

        if (! lu.valeur.isObject() || valeurs == nullptr)
            return echec (utf8 ("ce n'est ni un fichier de réglages d'Orvanel ni la sortie d'orvanel analyse --json (pas de ")
                          + cite (VALEURS) + ")");

        const auto& ids = orvanel::parametres::ids();
        orvanel::prereglages::Valeurs lues {};

        for (size_t i = 0; i < lues.size(); ++i)
        {
            const auto& id = ids[(int) i];

            if (! valeurs->hasProperty (id))
                return echec (utf8 ("il y manque le réglage ") + cite (id));

            const auto& v = valeurs->getProperty (id);

            if (! (v.isInt() || v.isInt64() || v.isDouble()) || ! std::isfinite ((double) v))
                return echec (utf8 ("la valeur de ") + cite (id) + utf8 (" n'est pas un nombre"));

            // As a preset file's value: a float holds it, and the render clamps it to its range.
            lues[i] = (float) juce::jlimit (-1.0e30, 1.0e30, (double) v);
        }

        return { lues, {} };
    }
}

Lecture lireReglages (const juce::File& fichier)
{
    return orvanel::prereglages::lire (fichier, [] (const char* octets, size_t taille)
    {
        return estJson (octets, taille) ? lireAnalyse (octets, taille) : orvanel::prereglages::lire (octets, taille);
    });
}
}
