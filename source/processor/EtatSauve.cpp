#include "EtatSauve.h"
#include "Parametres.h"

#include <cctype>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

namespace orvanel::etat
{
namespace
{
    constexpr juce::uint32 MAGIQUE = 0x21324356;

    /** Whether every '&' begins one of XML's five named entities or a whole
        numeric reference ("&#38;", "&#x26;"), as JUCE's writer makes them. */
    bool entitesCompletes (std::string_view vue)
    {
        const auto chiffre = [] (char c, bool hexa)
        {
            return hexa ? std::isxdigit ((unsigned char) c) != 0 : std::isdigit ((unsigned char) c) != 0;
        };

        for (auto i = vue.find ('&'); i != std::string_view::npos; i = vue.find ('&', i + 1))
        {
            const auto reste = vue.substr (i + 1);
            bool nommee = false;

            for (const std::string_view nom : { "amp;", "quot;", "apos;", "lt;", "gt;" })
                nommee = nommee || reste.substr (0, nom.size()) == nom;

            if (nommee)
                continue;

            if (reste.empty() || reste[0] != '#')
                return false;

            const bool hexa = reste.size() > 1 && (reste[1] == 'x' || reste[1] == 'X');
            size_t k = hexa ? 2 : 1;
            const size_t premier = k;

            while (k < reste.size() && chiffre (reste[k], hexa))
                ++k;

            const auto chiffres = k - premier;

            if (chiffres == 0 || chiffres > (hexa ? 8u : 12u) || k >= reste.size() || reste[k] != ';')
                return false;
        }

        return true;
    }

    /** Whether JUCE's XML parser can be given this text safely. It reads past
        the end of text that is not valid UTF-8 or that holds a character
        reference it cannot finish ("&#x" at the end of the text), and loops
        for ever on a processing instruction followed by text inside an
        element ("<a><?x?>b"). Saved states never hold any of these (the only
        "<?" is the declaration at the start), so such a block is read as
        damaged, like any other whose text does not parse. */
    bool texteAcceptable (const char* texte, int longueur)
    {
        if (! juce::CharPointer_UTF8::isValidString (texte, longueur))
            return false;

        const std::string_view vue (texte, (size_t) longueur);

        if (! entitesCompletes (vue))
            return false;

        auto debut = vue.find_first_not_of (" \t\r\n");

        if (debut != std::string_view::npos && vue.compare (debut, 2, "<?") == 0)
        {
            const auto fin = vue.find ("?>", debut + 2);
            debut = fin == std::string_view::npos ? vue.size() : fin + 2;
        }
        else
        {
            debut = 0;
        }

        return vue.find ("<?", debut) == std::string_view::npos;
    }

    /** The number a "value" attribute holds, when the whole text (spaces
        around it aside) is one finite decimal number. JUCE's own conversion
        reads "abc" as 0 and "12abc" as 12: such a text is no value at all. */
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
}

Lecture lire (const void* donnees, int taille, const juce::AudioProcessorValueTreeState& parametres)
{
    if (donnees == nullptr || taille <= 0)
        return { Verdict::vide, {} };

    const auto* octets = static_cast<const char*> (donnees);

    if (taille <= 8 || juce::ByteOrder::littleEndianInt (octets) != MAGIQUE)
        return { Verdict::etranger, {} };

    const auto longueur = (int) juce::ByteOrder::littleEndianInt (octets + 4);

    // A header that announces more text than the block holds belongs to a
    // block cut short: whatever part of it parses is not the state saved.
    if (longueur <= 0 || longueur > taille - 8 || ! texteAcceptable (octets + 8, longueur))
        return { Verdict::abime, {} };

    const auto xml = juce::AudioProcessor::getXmlFromBinary (donnees, taille);

    if (xml == nullptr)
        return { Verdict::abime, {} };

    // JUCE writes every plug-in's state behind the same header: another
    // plug-in's state is told apart by its root, and is not ours to load.
    if (! xml->hasTagName (parametres.state.getType()))
        return { Verdict::etranger, {} };

    auto arbre = juce::ValueTree::fromXml (*xml);
    bool utilisable = false;

    // A parameter named with a value that is not a number ("abc", "nan",
    // "1e999") keeps its current one; a child without a value gives its
    // parameter the default, as the parameter tree reads it.
    for (auto enfant : arbre)
    {
        const auto* actuelle = parametres.getRawParameterValue (enfant["id"].toString());

        if (actuelle == nullptr)
            continue;

        if (! enfant.hasProperty ("value"))
        {
            utilisable = true;
            continue;
        }

        if (const auto v = nombre (enfant["value"].toString()))
        {
            enfant.setProperty ("value", (float) juce::jlimit ((double) -FLT_MAX, (double) FLT_MAX, *v), nullptr);
            utilisable = true;
        }
        else
        {
            enfant.setProperty ("value", actuelle->load(), nullptr);
        }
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
