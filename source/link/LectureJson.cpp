#include "LectureJson.h"
#include "Constructeur.h"

#include <rapidjson/encodings.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

namespace quilmet::reseau
{
namespace
{
    /** RapidJSON's reading events, handed to the builder. */
    struct Evenements
    {
        Constructeur& c;

        bool Null()                   { return c.nul(); }
        bool Bool (bool b)            { return c.booleen (b); }
        bool Int (int n)              { return c.entier (n); }
        bool Uint (unsigned n)        { return c.naturel (n); }
        bool Int64 (std::int64_t n)   { return c.entier (n); }
        bool Uint64 (std::uint64_t n) { return c.naturel (n); }
        bool Double (double x)        { return c.reel (x); }
        bool RawNumber (const char*, rapidjson::SizeType, bool) { return false; } // numbers come parsed
        bool String (const char* s, rapidjson::SizeType n, bool) { return c.texte (s, n); }
        bool Key (const char* s, rapidjson::SizeType n, bool)    { return c.cle (s, n); }
        bool StartObject()                  { return c.debutObjet(); }
        bool EndObject (rapidjson::SizeType) { return c.finObjet(); }
        bool StartArray()                   { return c.debutTableau(); }
        bool EndArray (rapidjson::SizeType)  { return c.finTableau(); }
    };

    // Iterative: the reader keeps its own stack, so no text can exhaust the
    // thread's. Numbers are read by RapidJSON's default path, within a few
    // units in the last place of a double (every number the link carries
    // ends as a float): its full-precision path passes zero to clz for a
    // text such as "0e99", which is undefined.
    constexpr unsigned DRAPEAUX = rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag;

    /** Discards what the validator copies. */
    struct Rien
    {
        void Put (char) noexcept {}
    };
}

Lu lireTexte (const char* texte, std::size_t taille)
{
    if (taille > (std::size_t) std::numeric_limits<int>::max())
        return {};

    Constructeur constructeur;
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
