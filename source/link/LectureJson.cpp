#include "LectureJson.h"
#include "Constructeur.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include <rapidjson/encodings.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

namespace quilmet::reseau
{
namespace
{
    /** Whether a JSON number too large or too small for a double is too
        large: the sign of its decimal exponent, from the text (`texte` is
        a number the reader has checked: -?int(.frac)?([eE][+-]?exp)?). */
    bool tropGrand (const char* texte, const char* fin)
    {
        const char* p = texte + (*texte == '-' ? 1 : 0);
        std::int64_t exposant = 0;

        // Digits before the point raise the exponent; zeros right after it lower it.
        const char* chiffres = p;
        while (p < fin && *p >= '0' && *p <= '9')
            ++p;

        const bool entierNul = p - chiffres == 1 && *chiffres == '0';
        exposant += entierNul ? 0 : p - chiffres;

        if (p < fin && *p == '.')
        {
            const char* fraction = ++p;
            while (p < fin && *p == '0')
                ++p;

            if (entierNul)
                exposant -= p - fraction;

            while (p < fin && *p >= '0' && *p <= '9')
                ++p;
        }

        if (p < fin && (*p == 'e' || *p == 'E'))
        {
            ++p;
            const bool negatif = *p == '-';
            p += (*p == '-' || *p == '+') ? 1 : 0;
            std::int64_t e = 0;

            for (; p < fin; ++p)
                e = std::min<std::int64_t> (e * 10 + (*p - '0'), (std::int64_t) 1 << 40);

            exposant += negatif ? -e : e;
        }

        return exposant > 0;
    }

    /** RapidJSON's reading events, handed to the builder. Numbers come as
        text (RawNumber): the typed events are there for the reader's
        template, never called. */
    struct Evenements
    {
        Constructeur& c;

        bool Null()                   { return c.nul(); }
        bool Bool (bool b)            { return c.booleen (b); }
        bool Int (int)                { return false; }
        bool Uint (unsigned)          { return false; }
        bool Int64 (std::int64_t)     { return false; }
        bool Uint64 (std::uint64_t)   { return false; }
        bool Double (double)          { return false; }
        bool String (const char* s, rapidjson::SizeType n, bool) { return c.texte (s, n); }
        bool Key (const char* s, rapidjson::SizeType n, bool)    { return c.cle (s, n); }
        bool StartObject()                  { return c.debutObjet(); }
        bool EndObject (rapidjson::SizeType) { return c.finObjet(); }
        bool StartArray()                   { return c.debutTableau(); }
        bool EndArray (rapidjson::SizeType)  { return c.finTableau(); }

        /** A number as the reader found it, checked against JSON's grammar:
            an integer when it is one that fits, else the nearest double;
            one past a double's range is refused, one below it is zero. */
        bool RawNumber (const char* texte, rapidjson::SizeType n, bool)
        {
            const auto* fin = texte + n;

            if (std::none_of (texte, fin, [] (char x) { return x == '.' || x == 'e' || x == 'E'; }))
            {
                std::int64_t entier = 0;
                std::uint64_t naturel = 0;

                if (const auto r = std::from_chars (texte, fin, entier); r.ec == std::errc() && r.ptr == fin)
                    return c.entier (entier);

                if (const auto r = std::from_chars (texte, fin, naturel); r.ec == std::errc() && r.ptr == fin)
                    return c.naturel (naturel);
            }

            double x = 0.0;
            const auto r = std::from_chars (texte, fin, x);

            if (r.ec == std::errc::result_out_of_range && ! tropGrand (texte, fin))
                return c.reel (*texte == '-' ? -0.0 : 0.0);

            return r.ec == std::errc() && r.ptr == fin && c.reel (x);
        }
    };

    // Iterative: the reader keeps its own stack, so no text can exhaust the
    // thread's. Numbers come as their text, converted here: RapidJSON's own
    // conversion adds a fraction's digit count to the exponent in an int,
    // which overflows (and indexes its tables far out of bounds) on a text
    // such as 0.0000000001e-2147483639.
    constexpr unsigned DRAPEAUX = rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag
                                | rapidjson::kParseNumbersAsStringsFlag;

    /** Discards what the validator copies. */
    struct Rien
    {
        void Put (char) noexcept {}
    };
}

Lu lireTexte (const char* texte, std::size_t taille, Cles cles)
{
    if (taille > (std::size_t) std::numeric_limits<int>::max())
        return {};

    Constructeur constructeur (cles);
    Evenements evenements { constructeur };
    rapidjson::MemoryStream flux (texte, taille);
    rapidjson::Reader lecteur;

    // The stream answers NUL at its end, so the reader stops at a NUL byte
    // as if the text ended there: only a text read to its last byte counts.
    if (lecteur.Parse<DRAPEAUX> (flux, evenements).IsError() || flux.Tell() != taille)
        return {};

    return { constructeur.resultat(), constructeur.octets() };
}

juce::var lireJson (const char* texte, std::size_t taille)
{
    return lireTexte (texte, taille).valeur;
}

bool estUtf8Valide (const char* octets, std::size_t taille) noexcept
{
    rapidjson::MemoryStream flux (octets, taille);
    Rien rien;

    while (flux.Tell() < taille)
        if (flux.Peek() == 0 || ! rapidjson::UTF8<>::Validate (flux, rien))
            return false;

    return true;
}
}
