// Reading one link payload of about 1 MiB, of the costliest shapes found,
// into the juce::var the link uses, destruction included: the link's reader
// (RapidJSON's iterative reader, "reference") against nlohmann-json's SAX
// parser driving the same builder, and JUCE's own parser on the shapes it
// survives (it recurses per level and interns every key). Reported per byte;
// the time of one payload is the "Time" column.

#include "link/Constructeur.h"
#include "link/LectureJson.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>

namespace
{
    constexpr std::size_t MIO = 1u << 20;

    /** `[` + pieces + `]`, pieces side by side with commas, up to about 1 MiB;
        `morceau(i)` gives the i-th. Arrays of ELEMENTS_MAX at most, so that
        the link accepts them: arrays of arrays when more are needed. */
    std::string liste (const std::function<std::string (std::size_t)>& morceau)
    {
        std::string texte = "[[";
        std::size_t dansLeTableau = 0;

        for (std::size_t i = 0; texte.size() < MIO - 4096; ++i)
        {
            if (dansLeTableau == quilmet::reseau::ELEMENTS_MAX)
            {
                texte.back() = ']';
                texte += ",[";
                dansLeTableau = 0;
            }

            texte += morceau (i);
            texte += ',';
            ++dansLeTableau;
        }

        texte.back() = ']';
        return texte + "]";
    }

    std::string repete (const std::string& s, std::size_t n)
    {
        std::string r;
        r.reserve (s.size() * n);

        for (std::size_t i = 0; i < n; ++i)
            r += s;

        return r;
    }

    struct Forme
    {
        const char* nom;
        std::function<std::string()> faire;
        bool pourJuce; // JUCE's parser survives it in reasonable time
    };

    const std::vector<Forme>& formes()
    {
        static const std::vector<Forme> f {
            // The most containers per byte: two allocations every three bytes.
            { "tableaux_vides", [] { return liste ([] (auto) { return "[]"; }); }, true },
            { "objets_vides", [] { return liste ([] (auto) { return "{}"; }); }, true },
            // Chains as deep as the link allows: two allocations every two bytes.
            { "chaines_de_62_niveaux", [] { return liste ([] (auto) { return std::string (62, '[') + std::string (62, ']'); }); }, false },
            { "entiers", [] { return liste ([] (auto) { return "0"; }); }, true },
            { "textes_courts", [] { return liste ([] (auto) { return "\"a\""; }); }, true },
            // Escapes to decode, and four-byte characters to check.
            { "echappements", [] { return liste ([] (auto) { return "\"" + repete ("\\u00e9\\\"\\n", 40) + "\""; }); }, true },
            { "utf8_quatre_octets", [] { return liste ([] (auto) { return "\"" + repete ("\xf0\x9f\x8e\xb5", 200) + "\""; }); }, true },
            // 700 significant digits each.
            { "nombres_de_700_chiffres", [] { return liste ([] (auto) { return "0." + repete ("1234567", 100) + "e-300"; }); }, true },
            // Objects of 256 members whose keys the link does not read (not built).
            { "cles_inconnues", [] { return liste ([] (std::size_t i)
              {
                  std::string o = "{";
                  for (int k = 0; k < 256; ++k)
                      o += "\"c" + std::to_string (i * 256 + (std::size_t) k) + "\":0,";
                  o.back() = '}';
                  return o;
              }); }, false },
            // A parameter list as an instance sends it, as long as a frame allows.
            { "liste_de_parametres", []
              {
                  std::string t = R"({"type": "parametres", "parametres": [)";
                  for (int i = 0; t.size() < MIO - 200; ++i)
                      t += R"({"id": "p)" + std::to_string (i) + R"(", "nom": "Limite", "valeur": 0.25, "brut": 120.0, "texte": "120 Hz", "pas": 2147483647},)";
                  t.back() = ']';
                  return t + "}";
              }, true },
            // Refused at its 257th member.
            { "objet_de_92000_cles", []
              {
                  std::string t = "{";
                  for (int i = 0; i < 92000; ++i)
                      t += "\"k" + std::to_string (i) + "\":0,";
                  t.back() = '}';
                  return t;
              }, false },
        };

        return f;
    }

    /** nlohmann-json's reading events, handed to the same builder. */
    struct EvenementsNlohmann : nlohmann::json::json_sax_t
    {
        explicit EvenementsNlohmann (quilmet::reseau::Constructeur& constructeur) : c (constructeur) {}

        bool null() override                                    { return c.nul(); }
        bool boolean (bool b) override                          { return c.booleen (b); }
        bool number_integer (number_integer_t n) override       { return c.entier (n); }
        bool number_unsigned (number_unsigned_t n) override     { return c.naturel (n); }
        bool number_float (number_float_t x, const string_t&) override { return c.reel (x); }
        bool string (string_t& s) override                      { return c.texte (s.data(), s.size()); }
        bool binary (binary_t&) override                        { return false; }
        bool start_object (std::size_t) override                { return c.debutObjet(); }
        bool key (string_t& s) override                         { return c.cle (s.data(), s.size()); }
        bool end_object() override                              { return c.finObjet(); }
        bool start_array (std::size_t) override                 { return c.debutTableau(); }
        bool end_array() override                               { return c.finTableau(); }
        bool parse_error (std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

        quilmet::reseau::Constructeur& c;
    };

    juce::var parNlohmann (const std::string& texte)
    {
        quilmet::reseau::Constructeur constructeur;
        EvenementsNlohmann evenements (constructeur);
        return nlohmann::json::sax_parse (texte.begin(), texte.end(), &evenements) ? constructeur.resultat() : juce::var();
    }

    juce::var parJuce (const std::string& texte)
    {
        return juce::JSON::parse (juce::String::fromUTF8 (texte.data(), (int) texte.size()));
    }

    enum class Lecteur { rapidjson, nlohmann, juce };

    /** Each shape's text, made when first measured. */
    const std::string& texteDe (std::size_t forme)
    {
        static std::vector<std::string> textes (formes().size());

        if (textes[forme].empty())
            textes[forme] = formes()[forme].faire();

        return textes[forme];
    }

    void BM_json (benchmark::State& etat, Lecteur lecteur, std::size_t forme)
    {
        const auto& texte = texteDe (forme);
        const bool attendu = ! quilmet::reseau::lireJson (texte.data(), texte.size()).isVoid();

        for (auto _ : etat)
        {
            const auto v = lecteur == Lecteur::rapidjson ? quilmet::reseau::lireJson (texte.data(), texte.size())
                         : lecteur == Lecteur::nlohmann  ? parNlohmann (texte)
                                                         : parJuce (texte);

            // Both strict readers must agree on what the link accepts.
            if (lecteur == Lecteur::nlohmann && v.isVoid() == attendu)
                etat.SkipWithError ("nlohmann-json and RapidJSON disagree on this text");

            benchmark::DoNotOptimize (v);
        }

        etat.SetBytesProcessed ((int64_t) (etat.iterations() * texte.size()));
        etat.SetItemsProcessed ((int64_t) (etat.iterations() * texte.size()));
        etat.SetLabel (std::to_string (texte.size()) + " octets" + (attendu ? "" : ", refusé"));
    }

    const bool enregistres = []
    {
        for (std::size_t i = 0; i < formes().size(); ++i)
        {
            const std::string forme = formes()[i].nom;
            benchmark::RegisterBenchmark (("BM_json/reference/" + forme).c_str(), BM_json, Lecteur::rapidjson, i)->Unit (benchmark::kMillisecond);
            benchmark::RegisterBenchmark (("BM_json/nlohmann/" + forme).c_str(), BM_json, Lecteur::nlohmann, i)->Unit (benchmark::kMillisecond);

            if (formes()[i].pourJuce)
                benchmark::RegisterBenchmark (("BM_json/juce/" + forme).c_str(), BM_json, Lecteur::juce, i)->Unit (benchmark::kMillisecond);
        }

        return true;
    }();
}
