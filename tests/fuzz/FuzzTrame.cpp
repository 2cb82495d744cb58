// libFuzzer target: any byte stream a peer may send, cut into frames as the
// plug-in's reader and quilmet-lien cut it, arriving in pieces of any size.

#include "link/Constructeur.h"
#include "link/LectureJson.h"
#include "link/Trame.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
    /** The frames of a whole stream read at once: what any split must give. */
    std::vector<std::string> enUneFois (const std::string& flux, bool& echec)
    {
        std::vector<std::string> charges;
        std::size_t position = 0;
        echec = false;

        const auto lire32 = [&] (std::size_t i)
        {
            std::uint32_t v = 0;
            for (int k = 0; k < 4; ++k)
                v |= (std::uint32_t) (unsigned char) flux[i + (std::size_t) k] << (8 * k);
            return v;
        };

        while (flux.size() - position >= 8)
        {
            const auto longueur = lire32 (position + 4);

            if (lire32 (position) != quilmet::reseau::MAGIQUE || longueur > quilmet::reseau::TAILLE_MAX)
            {
                echec = true;
                break;
            }

            if (flux.size() - position - 8 < longueur)
                break;

            charges.push_back (flux.substr (position + 8, longueur));
            position += 8 + longueur;
        }

        return charges;
    }

    /** Whether a value the reader accepted keeps to the link's limits,
        checked on the value itself: nesting, array lengths, and only the
        link's words as keys. */
    bool dansLesLimites (const juce::var& v, std::size_t profondeur = 0)
    {
        if (auto* tableau = v.getArray())
        {
            if (profondeur >= quilmet::reseau::PROFONDEUR_MAX || (std::size_t) tableau->size() > quilmet::reseau::ELEMENTS_MAX)
                return false;

            for (const auto& e : *tableau)
                if (! dansLesLimites (e, profondeur + 1))
                    return false;
        }
        else if (auto* objet = v.getDynamicObject())
        {
            if (profondeur >= quilmet::reseau::PROFONDEUR_MAX)
                return false;

            for (const auto& p : objet->getProperties())
            {
                const auto cle = p.name.toString();

                if (quilmet::reseau::cleDuLien (cle.toRawUTF8(), cle.getNumBytesAsUTF8()) == nullptr || ! dansLesLimites (p.value, profondeur + 1))
                    return false;
            }
        }

        return true;
    }
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* octets, std::size_t taille)
{
    if (taille == 0)
        return 0;

    // The first byte sets the sizes of the pieces; the rest is the stream.
    const auto pas = (std::size_t) octets[0];
    const std::string flux (reinterpret_cast<const char*> (octets + 1), taille - 1);

    quilmet::reseau::Decoupeur decoupeur;
    std::vector<std::string> charges;
    bool refuse = false;

    for (std::size_t position = 0, k = 0; position < flux.size(); ++k)
    {
        const auto n = std::min (flux.size() - position, 1 + (pas * (k + 1)) % 257);
        const bool accepte = decoupeur.ajouter (flux.data() + position, n);
        position += n;

        while (auto charge = decoupeur.suivante())
        {
            if (charge->size() > quilmet::reseau::TAILLE_MAX)
                std::abort();

            // Whatever the payload, reading it neither crashes nor recurses
            // deep, and what it accepts keeps to the limits.
            const auto lu = quilmet::reseau::lireTexte (charge->data(), charge->size());

            if (lu.octets > quilmet::reseau::MEMOIRE_MAX || ! dansLesLimites (lu.valeur))
                std::abort();

            charges.push_back (std::move (*charge));
        }

        if (refuse && accepte)
            std::abort(); // a failed stream never recovers

        refuse = ! accepte || decoupeur.enEchec();
    }

    bool echec = false;
    if (charges != enUneFois (flux, echec) || echec != refuse)
        std::abort();

    return 0;
}
