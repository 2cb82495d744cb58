// The link member and bridge against real servers on 127.0.0.1, on this test
// program's own ports (never 47860).

#include "link/Membre.h"
#include "link/LectureJson.h"
#include "link/Objet.h"
#include "link/Pont.h"
#include "processor/OrvanelProcessor.h"
#include "processor/Programmes.h"
#include "support/DossierTemporaire.h"
#include "support/Gestes.h"
#include "support/Processus.h"
#include "support/ServeurEssai.h"
#include "link/Trame.h"

#include <gtest/gtest.h>

#if defined (__has_feature)
 #if __has_feature (address_sanitizer) || __has_feature (thread_sanitizer)
  #define ORVANEL_SOUS_SANITIZER 1
 #endif
 #if __has_feature (thread_sanitizer)
  #define ORVANEL_SOUS_TSAN 1
 #endif
#endif

#ifdef ORVANEL_SOUS_SANITIZER
 #include <sanitizer/allocator_interface.h>
#else
 #include <malloc.h>
#endif

#include <arpa/inet.h>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <fcntl.h>
#include <poll.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace
{
    using essais::ServeurEssai;
    using quilmet::reseau::premierPort;

    void pomper (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    /** Runs the message loop until `condition` holds (or `ms` have passed). */
    bool jusquA (std::function<bool()> condition, int ms = 5000)
    {
        const auto fin = juce::Time::getMillisecondCounter() + (juce::uint32) ms;

        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > fin)
                return false;

            pomper (10);
        }

        return true;
    }

    /** Whether a thread of this process is asleep in a futex wait (where a
        condition variable's wait ends up): the kernel's view of a blocked
        thread, so that a test can tell "waits" without timing it. */
    bool dortSurUnFutex (pid_t fil)
    {
        const auto dossier = "/proc/self/task/" + juce::String (fil);
        const auto stat = juce::File (dossier + "/stat").loadFileAsString();
        const auto appel = juce::File (dossier + "/syscall").loadFileAsString();
        return stat.fromLastOccurrenceOf (") ", false, false).startsWithChar ('S')
            && appel.upToFirstOccurrenceOf (" ", false, false).trim() == juce::String (SYS_futex);
    }

    /** Polls `condition` without running the message loop, for at most `ms`. */
    bool sansPomperJusquA (std::function<bool()> condition, int ms = 10000)
    {
        const auto fin = juce::Time::getMillisecondCounter() + (juce::uint32) ms;

        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > fin)
                return false;

            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }

        return true;
    }

    bool auMoins (ServeurEssai& s, const char* type, size_t n, int ms = 5000)
    {
        return jusquA ([&] { return s.messages (type).size() >= n; }, ms);
    }

    juce::StringArray cles (const juce::var& objet)
    {
        juce::StringArray c;
        if (auto* o = objet.getDynamicObject())
            for (const auto& p : o->getProperties())
                c.add (p.name.toString());
        return c;
    }

    using essais::Gestes;

    float valeur (OrvanelProcessor& p, const char* id) { return p.parametres.getRawParameterValue (id)->load(); }

    void regler (OrvanelProcessor& p, const char* id, float v)
    {
        auto* param = p.parametres.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (v));
    }

    juce::String texteDe (const juce::var& parametres, const char* id)
    {
        for (int i = 0; i < parametres.size(); ++i)
            if (parametres[i]["id"].toString() == id)
                return parametres[i]["texte"].toString();
        return {};
    }
}

TEST (Lien, PremierPort)
{
    using quilmet::reseau::portDepuis;
    struct Cas { const char* valeur; int port; };

    for (const Cas c : { Cas { nullptr, 47860 }, Cas { "", 47860 }, Cas { "1024", 47860 }, Cas { "1025", 1025 },
                         Cas { "50000x", 50000 }, Cas { "abc", 47860 }, Cas { "-3", 47860 },
                         // All six ports must be TCP ports; no value may overflow.
                         Cas { "65530", 65530 }, Cas { "65531", 47860 }, Cas { "70000", 47860 },
                         Cas { "2147483647", 47860 }, Cas { "99999999999999999999", 47860 } })
        EXPECT_EQ (portDepuis (c.valeur), c.port) << (c.valeur != nullptr ? c.valeur : "absente");

    // Read once per process, from this program's own setting.
    const int duProgramme = std::atoi (ORVANEL_PORT_ESSAI);
    EXPECT_EQ (premierPort(), duProgramme);
    setenv ("QUILMET_PORT_ESSAI", std::to_string (duProgramme + 500).c_str(), 1);
    EXPECT_EQ (premierPort(), duProgramme);
    setenv ("QUILMET_PORT_ESSAI", ORVANEL_PORT_ESSAI, 1);
}

TEST (Lien, TexteExactDesMessages)
{
    // Control characters as \u00XX (JSON has no \a), raw UTF-8, and at most
    // 15 decimals: the bytes a server receives.
    using quilmet::reseau::objet;
    using quilmet::reseau::texteJson;

    const auto piste = objet ({ { "type", "piste" }, { "piste", juce::String::fromUTF8 ("Voix\a\x01\x1b[31m \"é\" \\ \x7f\t\xf0\x9f\x8e\xb5") } });
    EXPECT_EQ (texteJson (piste).toStdString(),
               "{\"type\": \"piste\", \"piste\": \"Voix\\u0007\\u0001\\u001b[31m \\\"é\\\" \\\\ \\u007f\\t\xf0\x9f\x8e\xb5\"}");

    juce::Array<juce::var> liste;
    liste.add (objet ({ { "id", "mono1" }, { "nom", "Mono\n1" }, { "valeur", 0.05 }, { "brut", (double) 0.05f },
                        { "texte", "5 %" }, { "pas", 2147483647 } }));
    liste.add (objet ({ { "id", "coupe1" }, { "valeur", 1.0 / 3.0 }, { "brut", 120.0 }, { "petit", 1.0e-7 }, { "rien", 0.0 } }));
    EXPECT_EQ (texteJson (objet ({ { "type", "parametres" }, { "parametres", liste } })).toStdString(),
               "{\"type\": \"parametres\", \"parametres\": ["
               "{\"id\": \"mono1\", \"nom\": \"Mono\\n1\", \"valeur\": 0.05, \"brut\": 0.050000000745058, \"texte\": \"5 %\", \"pas\": 2147483647}, "
               "{\"id\": \"coupe1\", \"valeur\": 0.333333333333333, \"brut\": 120.0, \"petit\": 1.0e-7, \"rien\": 0.0}]}");

    // What the processor publishes parses back to what it holds.
    OrvanelProcessor p;
    regler (p, "mono1", 5.0f);
    const auto lu = juce::JSON::parse (texteJson (quilmet::reseau::listeParametres (p)));
    EXPECT_EQ (texteDe (lu, "mono1"), "5 %");
    for (int i = 0; i < lu.size(); ++i)
    {
        if (lu[i]["id"] == "mono1")
        {
            EXPECT_DOUBLE_EQ ((double) lu[i]["brut"], 5.0);
        }
    }
}

TEST (Lien, BonjourPuisUnMessageParChangement)
{
    ServeurEssai serveur (premierPort());
    ASSERT_TRUE (serveur.ecoute());
    OrvanelProcessor p;
    ASSERT_TRUE (auMoins (serveur, "bonjour", 1));

    const auto bonjour = serveur.messages ("bonjour").front();
    EXPECT_EQ (cles (bonjour), juce::StringArray ({ "type", "id", "plugin", "role", "version", "piste", "logiciel", "parametres" }));
    EXPECT_EQ (bonjour["plugin"].toString(), "Orvanel");
    EXPECT_EQ (bonjour["role"].toString(), "plugin");
    EXPECT_EQ (bonjour["version"].toString(), "1.0.0");
    EXPECT_EQ (bonjour["piste"].toString(), "");

    const auto id = bonjour["id"].toString();
    ASSERT_EQ (id.length(), 32);
    EXPECT_TRUE (id.containsOnly ("0123456789abcdef"));
    EXPECT_EQ (id[12], '4');
    EXPECT_TRUE (juce::String ("89ab").containsChar (id[16]));

    const auto parametres = bonjour["parametres"];
    ASSERT_EQ (parametres.size(), 11);
    EXPECT_EQ (cles (parametres[0]), juce::StringArray ({ "id", "nom", "valeur", "brut", "texte", "pas" }));
    EXPECT_EQ (parametres[0]["id"].toString(), "coupe1");
    EXPECT_EQ (parametres[0]["nom"].toString(), juce::String::fromUTF8 ("Limite grave / bas-médium"));
    EXPECT_EQ ((double) parametres[0]["brut"], 120.0);
    EXPECT_EQ (parametres[0]["texte"].toString(), "120 Hz");
    EXPECT_EQ (parametres[3]["texte"].toString(), "0 %");
    EXPECT_EQ ((int) parametres[3]["pas"], 2147483647);

    // Nothing more until something changes.
    pomper (700);
    EXPECT_TRUE (serveur.messages ("parametres").empty());

    // A change: one message within a tick or two.
    regler (p, "elargir2", 35);
    ASSERT_TRUE (auMoins (serveur, "parametres", 1, 1000));
    pomper (600);
    const auto envois = serveur.messages ("parametres");
    ASSERT_EQ (envois.size(), 1u);
    EXPECT_EQ (texteDe (envois[0]["parametres"], "elargir2"), "35 %");

    // Moved and moved back between two ticks: nothing.
    regler (p, "mono3", 80);
    regler (p, "mono3", 0);
    pomper (700);
    EXPECT_EQ (serveur.messages ("parametres").size(), 1u);
}

TEST (Lien, UneEcouteNArriveJamaisAuServeur)
{
    // Listening aids are monitoring, not settings: while one is on, the
    // server gets no message for it, and the list an instance announces
    // when it connects again is the same, byte for byte.
    ServeurEssai serveur (premierPort());
    OrvanelProcessor p;
    ASSERT_TRUE (auMoins (serveur, "bonjour", 1));
    const auto avant = juce::JSON::toString (serveur.messages ("bonjour").front()["parametres"]);

    orvanel::Ecoute e;
    e.solo = 0b0101;
    e.signal = orvanel::Ecoute::Signal::cotesSeuls;
    e.mono = true;
    p.ecoute.poser (e);

    // The next message the server gets is the one for a real change.
    regler (p, "elargir2", 35);
    ASSERT_TRUE (auMoins (serveur, "parametres", 1, 2000));
    ASSERT_TRUE (serveur.attendre ([] (const std::vector<juce::var>& tous) { return tous.size() >= 2; }));
    std::vector<juce::String> types;
    serveur.attendre ([&] (const std::vector<juce::var>& tous)
    {
        types.clear();
        for (const auto& m : tous)
            types.push_back (m["type"].toString());
        return true;
    });
    EXPECT_EQ (types, (std::vector<juce::String> { "bonjour", "parametres" }));

    regler (p, "elargir2", 0);
    ASSERT_TRUE (auMoins (serveur, "parametres", 2, 2000));
    serveur.fermerClients();
    ASSERT_TRUE (auMoins (serveur, "bonjour", 2, 6000));
    EXPECT_EQ (juce::JSON::toString (serveur.messages ("bonjour")[1]["parametres"]), avant);
}

TEST (Lien, RegleParLeServeur)
{
    ServeurEssai serveur (premierPort());
    OrvanelProcessor p;
    ASSERT_TRUE (auMoins (serveur, "bonjour", 1));
    Gestes gestes;
    for (auto* param : p.getParameters())
        param->addListener (&gestes);

    struct Cas { const char* nom; const char* message; const char* id; float avant, apres; int gestes; };
    const Cas cas[] {
        { "brut", R"({"type": "regler", "parametre": "coupe1", "brut": 1000})", "coupe1", 120, 1000, 1 },
        { "valeur", R"({"type": "regler", "parametre": "mono2", "valeur": 0.5})", "mono2", 0, 50, 1 },
        { "les deux : brut", R"({"type": "regler", "parametre": "coupe1", "valeur": 0.9, "brut": 200})", "coupe1", 120, 200, 1 },
        { "brut nul", R"({"type": "regler", "parametre": "coupe1", "brut": null})", "coupe1", 120, 30, 1 },
        { "ni l'un ni l'autre", R"({"type": "regler", "parametre": "elargir3"})", "elargir3", 40, 0, 1 },
        { "brut trop haut", R"({"type": "regler", "parametre": "coupe1", "brut": 100000})", "coupe1", 120, 2000, 1 },
        { "brut trop bas", R"({"type": "regler", "parametre": "coupe1", "brut": 10})", "coupe1", 120, 30, 1 },
        { "valeur au-dessus de 1", R"({"type": "regler", "parametre": "mono4", "valeur": 1.5})", "mono4", 0, 100, 1 },
        { "valeur négative", R"({"type": "regler", "parametre": "mono4", "valeur": -0.2})", "mono4", 60, 0, 1 },
        { "nombre en texte", R"({"type": "regler", "parametre": "mono2", "valeur": "0.25"})", "mono2", 0, 25, 1 },
        // Not numbers: ignored like an unknown parameter, no gesture.
        { "valeur NaN en texte", R"({"type": "regler", "parametre": "mono2", "valeur": "nan"})", "mono2", 30, 30, 0 },
        { "brut NaN en texte", R"({"type": "regler", "parametre": "elargir1", "brut": "nan"})", "elargir1", 20, 20, 0 },
        { "brut infini en texte", R"({"type": "regler", "parametre": "coupe1", "brut": "inf"})", "coupe1", 250, 250, 0 },
        { "valeur -infini en texte", R"({"type": "regler", "parametre": "coupe3", "valeur": "-inf"})", "coupe3", 9000, 9000, 0 },
        { "brut 1e999", R"({"type": "regler", "parametre": "mono3", "brut": 1e999})", "mono3", 10, 10, 0 },
        { "valeur -1e999", R"({"type": "regler", "parametre": "mono3", "valeur": -1e999})", "mono3", 10, 10, 0 },
        { "brut 1e300 (fini)", R"({"type": "regler", "parametre": "mono3", "brut": 1e300})", "mono3", 10, 100, 1 },
        { "ID inconnu", R"({"type": "regler", "parametre": "volume", "brut": 3})", "coupe2", 800, 800, 0 },
        { "bienvenue", R"({"type": "bienvenue"})", "coupe2", 800, 800, 0 },
        { "pas du JSON", "coupe2 = 3000", "coupe2", 800, 800, 0 },
        { "type inconnu", R"({"type": "regler2", "parametre": "coupe2", "brut": 3000})", "coupe2", 800, 800, 0 },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        regler (p, c.id, c.avant);
        gestes.debuts = gestes.fins = 0;

        serveur.envoyer (c.message);
        jusquA ([&] { return valeur (p, c.id) != c.avant; }, c.gestes > 0 ? 3000 : 400);

        EXPECT_EQ (valeur (p, c.id), c.apres);
        EXPECT_EQ (gestes.debuts.load(), c.gestes);
        EXPECT_EQ (gestes.fins.load(), c.gestes);
    }

    // The next list reports the new raw value, normalised value and text,
    // and every value in it is a number.
    regler (p, "coupe1", 120);
    serveur.envoyer (R"({"type": "regler", "parametre": "coupe1", "brut": 1500})");
    ASSERT_TRUE (jusquA ([&] {
        const auto m = serveur.messages ("parametres");
        return ! m.empty() && texteDe (m.back()["parametres"], "coupe1") == "1,5 kHz";
    }));

    const auto liste = serveur.messages ("parametres").back()["parametres"];
    for (int i = 0; i < liste.size(); ++i)
    {
        EXPECT_TRUE (liste[i]["valeur"].isDouble() || liste[i]["valeur"].isInt()) << i;
        EXPECT_TRUE (liste[i]["brut"].isDouble() || liste[i]["brut"].isInt()) << i;
        EXPECT_FALSE (liste[i]["texte"].toString().containsIgnoreCase ("nan")) << i;
    }

    for (auto* param : p.getParameters())
        param->removeListener (&gestes);
}

TEST (Lien, NomDePiste)
{
    OrvanelProcessor p;
    juce::AudioProcessor::TrackProperties proprietes;

    // Set while disconnected: no message, but the next "bonjour" carries it.
    proprietes.name = "Voix";
    p.updateTrackProperties (proprietes);

    ServeurEssai serveur (premierPort());
    ASSERT_TRUE (auMoins (serveur, "bonjour", 1, 5000));
    EXPECT_EQ (serveur.messages ("bonjour").front()["piste"].toString(), "Voix");

    proprietes.name = "Basse";
    p.updateTrackProperties (proprietes);
    p.updateTrackProperties (proprietes);
    proprietes.name = {};
    p.updateTrackProperties (proprietes); // no name: nothing
    ASSERT_TRUE (auMoins (serveur, "piste", 1));
    pomper (300);

    const auto pistes = serveur.messages ("piste");
    ASSERT_EQ (pistes.size(), 1u);
    EXPECT_EQ (cles (pistes[0]), juce::StringArray ({ "type", "piste" }));
    EXPECT_EQ (pistes[0]["piste"].toString(), "Basse");
}

TEST (Lien, UnProgrammeDUsinePublieSesOnzeValeurs)
{
    // A factory program is eleven edits made at once from the message
    // thread: the server must see every one of them. Before each program,
    // every parameter is moved to a value that program does not have, so
    // that each of the eleven is new when the program is chosen.
    using namespace orvanel::programmes;
    ServeurEssai serveur (premierPort());
    OrvanelProcessor p;
    ASSERT_TRUE (auMoins (serveur, "bonjour", 1));

    const auto derniere = [&]
    {
        const auto listes = serveur.messages ("parametres");
        return listes.empty() ? serveur.messages ("bonjour").back()["parametres"] : listes.back()["parametres"];
    };
    const auto publiees = [&] (const std::vector<std::pair<juce::String, float>>& attendues)
    {
        const auto liste = derniere();
        if (liste.size() != (int) attendues.size())
            return false;

        for (const auto& [id, v] : attendues)
        {
            bool trouve = false;
            for (int i = 0; i < liste.size(); ++i)
                if (liste[i]["id"].toString() == id)
                    trouve = std::abs ((double) liste[i]["brut"] - v) <= 1.0e-3 * juce::jmax (1.0, (double) std::abs (v));
            if (! trouve)
                return false;
        }
        return true;
    };

    for (int k = 0; k < (int) USINE.size(); ++k)
    {
        SCOPED_TRACE (p.getProgramName (k));
        const auto programme = valeurs (USINE[(size_t) k]);
        ASSERT_EQ (programme.size(), 11u);

        std::vector<std::pair<juce::String, float>> ailleurs;
        for (const auto& [id, v] : programme)
        {
            auto* param = p.parametres.getParameter (id);
            ASSERT_NE (param, nullptr);
            // 37 % of the range is no program's value for any parameter.
            const auto autre = param->convertFrom0to1 (0.37f);
            ASSERT_GT (std::abs (autre - v), 1.0f) << id;
            ailleurs.push_back ({ id, autre });
            param->setValueNotifyingHost (0.37f);
        }

        ASSERT_TRUE (jusquA ([&] { return publiees (ailleurs); }));
        p.setCurrentProgram (k);
        EXPECT_EQ (p.getCurrentProgram(), k);
        EXPECT_TRUE (jusquA ([&] { return publiees (programme); })) << juce::JSON::toString (derniere(), true);
    }
}

TEST (Lien, OctetsQuiNeSontPasDuTexte)
{
    // Straight to the connection's dispatch, as its reader would deliver them.
    OrvanelProcessor p;
    juce::var recu ("rien");
    p.membre.autreMessage = [&] (const juce::var& m) { recu = m; };
    quilmet::reseau::Membre::Connexion connexion (p.membre);

    const std::string octets ("{\"type\": \"regler\", \"parametre\": \"coupe1\", \"brut\": 9\xff\xfe\xfd}");
    connexion.messageReceived (juce::MemoryBlock (octets.data(), octets.size()));
    EXPECT_EQ (valeur (p, "coupe1"), 120.0f);
    EXPECT_TRUE (recu.isVoid());

    const std::string enorme (R"({"type": "regler", "parametre": "coupe1", "brut": 1888888888888888888800})");
    connexion.messageReceived (juce::MemoryBlock (enorme.data(), enorme.size()));
    EXPECT_GE (valeur (p, "coupe1"), 30.0f);
    EXPECT_LE (valeur (p, "coupe1"), 2000.0f);

    // Nesting that would exhaust the parser's stack arrives as text that is
    // not JSON; the deepest the link accepts still parses, brackets inside
    // strings do not count.
    struct Cas { const char* nom; std::string texte; bool json; };
    const auto imbrique = [] (size_t n) { return std::string (n, '[') + std::string (n, ']'); };
    const Cas cas[] {
        { "200 ko de [", std::string (200000, '['), false },
        { "1 Mio de [ et de {", std::string (1 << 19, '[') + std::string (1 << 19, '{'), false },
        { "65 niveaux", imbrique (65), false },
        { "64 niveaux", imbrique (64), true },
        { "crochets dans une chaîne", "[\"" + std::string (100000, '[') + "\"]", true },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        recu = "rien";
        connexion.messageReceived (juce::MemoryBlock (c.texte.data(), c.texte.size()));
        EXPECT_EQ (recu.isArray(), c.json);
        EXPECT_EQ (recu.isVoid(), ! c.json);
    }

    p.membre.autreMessage = nullptr;
}

TEST (Lien, TextesQuiFeraientLireLeLecteurAuDela)
{
    // After a '-', JUCE's parser takes the next character as a digit
    // whatever it is: at the end of the text it reads past its buffer
    // (AddressSanitizer reports it). Such text, and a NUL byte anywhere, is
    // text that is not JSON; a '-' inside a string or before a digit is fine.
    struct Cas { const char* nom; std::string texte; bool json; };
    const Cas cas[] {
        { "moins seul", "-", false },
        { "moins en fin de tableau", "[-", false },
        { "moins avant des blancs", "[1, -\n\n", false },
        { "moins avant un octet nul", std::string ("[-\n\n\0\x89,{\"a\": -", 14), false },
        { "moins puis un blanc puis un chiffre", "[- 5]", false },
        { "octet nul dans une chaîne", std::string ("[\"a\0b\"]", 7), false },
        { "nombre négatif", "[-5, -0.25, -1e3]", true },
        { "moins dans une chaîne", "[\"a-b\", \"-\"]", true },
        { "antislash échappé puis un nombre négatif", "[\"\\\\\", -1]", true },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        const auto v = quilmet::reseau::lireJson (c.texte.data(), c.texte.size());
        EXPECT_EQ (v.isArray(), c.json);
        EXPECT_EQ (v.isVoid(), ! c.json);
    }
}

TEST (Lien, JsonStrictEtSesLimites)
{
    // What the link's reader takes and what it refuses, in the plug-in and
    // in quilmet-lien alike: JSON as RFC 8259 writes it, nothing of what
    // lenient parsers add, within the link's limits.
    const auto imbrique = [] (size_t n) { return std::string (n, '[') + std::string (n, ']'); };
    const auto objet = [] (int membres)
    {
        std::string o = "{";
        for (int i = 0; i < membres; ++i)
            o += "\"c" + std::to_string (i) + "\": 0,";
        o.back() = '}';
        return o;
    };
    const auto tableau = [] (size_t elements)
    {
        std::string t = "[";
        for (size_t i = 0; i < elements; ++i)
            t += "0,";
        t.back() = ']';
        return t;
    };

    struct Cas { const char* nom; std::string texte; bool json; };
    const Cas cas[] {
        { "objet", R"({"type": "regler", "brut": -2.5e3})", true },
        { "valeurs simples", R"([1, -0, 0.5, 1E+2, true, false, null, "é\n\u00e9\ud83c\udfb5", ""])", true },
        { "blancs autour", " \t\r\n[1] \n", true },
        { "texte seul", R"("abc")", true },
        { "64 niveaux", imbrique (64), true },
        { "256 membres", objet (256), true },
        { "65 536 éléments", tableau (65536), true },
        { "un nombre énorme", "[1888888888888888888800]", true },
        { "zéro à grand exposant", "[0e99, -0.0e-400, 0.000e+308]", true },
        { "sous le plus petit double", "[2.4e-324, 1e-400, 0.0000000001e-2147483639, 1e-99999999999999999999]", true },
        { "entier de trente chiffres", "[123456789012345678901234567890]", true },

        { "guillemets simples", "['a']", false },
        { "NaN", "[NaN]", false },
        { "Infinity", "[Infinity]", false },
        { "nombre hors des doubles", "[1e999]", false },
        { "juste au-dessus du plus grand double", "[1.7976931348623159e308]", false },
        { "entier de quatre cents chiffres", "[" + std::string (400, '9') + "]", false },
        { "virgule finale de tableau", "[1,]", false },
        { "virgule finale d'objet", R"({"a": 1,})", false },
        { "commentaire //", "// c\n[1]", false },
        { "commentaire /* */", "/* c */ [1]", false },
        { "moins seul", "-", false },
        { "moins puis crochet", "[-]", false },
        { "plus devant", "[+1]", false },
        { "zéro devant", "[01]", false },
        { "hexadécimal", "[0x10]", false },
        { "point sans chiffre", "[1.]", false },
        { "octet nul après le texte", std::string ("[1]\0", 4), false },
        { "octet nul dans une chaîne", std::string ("[\"a\0b\"]", 7), false },
        { "\\u0000 dans une chaîne", R"(["a\u0000b"])", false },
        { "tabulation brute dans une chaîne", "[\"a\tb\"]", false },
        { "UTF-8 invalide", "[\"\xff\"]", false },
        { "UTF-8 trop long", "[\"\xc0\xaf\"]", false },
        { "demi-paire brute", "[\"\xed\xa0\x80\"]", false },
        { "au-delà de U+10FFFF", "[\"\xf4\x90\x80\x80\"]", false },
        { "demi-paire haute échappée", R"(["\ud800"])", false },
        { "demi-paire basse échappée", R"(["\udc00"])", false },
        { "clé non UTF-8", "{\"\xff\": 1}", false },
        { "clé sans guillemets", "{a: 1}", false },
        { "deux valeurs", "[1] [2]", false },
        { "crochet de trop", "[1]]", false },
        { "texte vide", "", false },
        { "blancs seuls", " \n", false },
        { "65 niveaux", imbrique (65), false },
        { "257 membres", objet (257), false },
        { "65 537 éléments", tableau (65537), false },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        const auto lu = quilmet::reseau::lireTexte (c.texte.data(), c.texte.size());
        EXPECT_EQ (lu.valeur.isVoid(), ! c.json);
        EXPECT_EQ (lu.octets == 0, ! c.json);
    }

    // The values themselves, as JUCE types them.
    const std::string valeurs (R"([1, 4294967296, 0.5, "é", true, null, {"id": "x"}, 1888888888888888888800, -1e-400, -0.1, 18446744073709551615])");
    const auto v = quilmet::reseau::lireJson (valeurs.data(), valeurs.size());
    ASSERT_EQ (v.size(), 11);
    EXPECT_TRUE (v[0].isInt());
    EXPECT_TRUE (v[1].isInt64());
    EXPECT_EQ ((juce::int64) v[1], (juce::int64) 1 << 32);
    EXPECT_TRUE (v[2].isDouble());
    EXPECT_EQ (v[3].toString(), juce::String::fromUTF8 ("é"));
    EXPECT_TRUE (v[4].isBool());
    EXPECT_TRUE (v[5].isVoid());
    EXPECT_EQ (v[6]["id"].toString(), "x");
    EXPECT_DOUBLE_EQ ((double) v[7], 1888888888888888888800.0);
    EXPECT_TRUE (v[8].isDouble());
    EXPECT_EQ ((double) v[8], 0.0);
    EXPECT_TRUE (std::signbit ((double) v[8]));
    EXPECT_EQ ((double) v[9], -0.1);
    EXPECT_EQ ((double) v[10], 18446744073709551615.0);

    // Members under keys the link never reads are left out, whatever they
    // hold; a key given twice keeps its last value, an array too (one that
    // starts as the first one did, empty, included).
    const std::string inconnues (R"({"type": "regler", "zz": [[1, 2], {"type": 3}], "parametre": "a", "parametre": "mono1", "yy": 1,)"
                                 R"( "parametres": [], "parametres": [[], [7]], "id": {}, "id": {"nom": "b"}})");
    const auto m = quilmet::reseau::lireJson (inconnues.data(), inconnues.size());
    EXPECT_EQ (cles (m), juce::StringArray ({ "type", "parametre", "parametres", "id" }));
    EXPECT_EQ (m["parametre"].toString(), "mono1");
    EXPECT_EQ (juce::JSON::toString (m["parametres"], true), "[[], [7]]");
    EXPECT_EQ (m["id"]["nom"].toString(), "b");
}

TEST (Lien, ImbricationProfondeParLeServeur)
{
    // A frame of nothing but "[" from the server used to end the host; now
    // it is dropped and the next setting arrives on the same connection.
    ServeurEssai serveur (premierPort());
    OrvanelProcessor p;
    ASSERT_TRUE (auMoins (serveur, "bonjour", 1));

    serveur.envoyer (std::string (200000, '['));
    serveur.envoyer (R"({"type": "regler", "parametre": "mono2", "brut": 60})");
    EXPECT_TRUE (jusquA ([&] { return valeur (p, "mono2") == 60.0f; }));
    EXPECT_EQ (serveur.messages ("bonjour").size(), 1u);
}

TEST (Lien, SixPortsPasUnDePlus)
{
    {
        ServeurEssai sixieme (premierPort() + 5);
        OrvanelProcessor p;
        EXPECT_TRUE (auMoins (sixieme, "bonjour", 1, 6000));
    }

    ServeurEssai septieme (premierPort() + 6);
    OrvanelProcessor p;
    pomper (3000);
    EXPECT_EQ (septieme.clients(), 0);
}

TEST (Lien, ReconnexionAvecLeMemeId)
{
    auto serveur = std::make_unique<ServeurEssai> (premierPort());
    OrvanelProcessor p;
    ASSERT_TRUE (auMoins (*serveur, "bonjour", 1));
    const auto id = serveur->messages ("bonjour").front()["id"].toString();

    serveur.reset();
    pomper (400);
    regler (p, "coupe3", 9000); // changed while no server listens

    serveur = std::make_unique<ServeurEssai> (premierPort());
    ASSERT_TRUE (auMoins (*serveur, "bonjour", 1, 6000));
    const auto bonjour = serveur->messages ("bonjour").front();
    EXPECT_EQ (bonjour["id"].toString(), id);
    EXPECT_EQ (texteDe (bonjour["parametres"], "coupe3"), "9,0 kHz");
}

TEST (Lien, MauvaisMagiqueEntraineUneReconnexion)
{
    // JUCE's connection stops reading on a wrong magic number without
    // reporting the loss; the member notices and connects again.
    ServeurEssai serveur (premierPort());
    OrvanelProcessor p;
    ASSERT_TRUE (auMoins (serveur, "bonjour", 1));

    serveur.envoyerBrut (std::string ("\x00\x01\x02\x03\x05\x00\x00\x00hello", 13));
    ASSERT_TRUE (auMoins (serveur, "bonjour", 2, 6000));

    // And the new connection works: a setting goes through.
    serveur.envoyer (R"({"type": "regler", "parametre": "elargir1", "brut": 70})");
    EXPECT_TRUE (jusquA ([&] { return valeur (p, "elargir1") == 70.0f; }));
}

namespace
{
    /** Heap in use by this process, in MiB: what the program holds, not
        what a sanitizer keeps in quarantine or the allocator keeps cached.
        Every thread's allocations count: glibc's mallinfo2 adds up all its
        arenas (one per thread, or so) and every mapped chunk, and the
        sanitizers' count merges the threads' own; the member's reader,
        where a hostile server's payloads are parsed, is not the thread
        that measures. */
    double memoireVivante()
    {
       #ifdef ORVANEL_SOUS_SANITIZER
        return (double) __sanitizer_get_current_allocated_bytes() / (1 << 20);
       #else
        const auto m = mallinfo2();
        return (double) (m.uordblks + m.hblkhd) / (1 << 20);
       #endif
    }

    /** The editor's 33 ms tick, with the longest gap between two of its calls. */
    struct Pouls : juce::Timer
    {
        Pouls() { startTimer (33); }
        ~Pouls() override { stopTimer(); }

        void timerCallback() override
        {
            const auto t = juce::Time::getMillisecondCounterHiRes();
            if (dernier > 0)
                ecartMax = juce::jmax (ecartMax, t - dernier);
            dernier = t;
        }

        double dernier = 0, ecartMax = 0;
    };

    std::string entete (std::uint32_t magique, std::uint32_t longueur)
    {
        std::string e;
        for (auto v : { magique, longueur })
            for (int i = 0; i < 4; ++i)
                e.push_back ((char) ((v >> (8 * i)) & 0xff));
        return e;
    }

    /** An object of `n` members, `{"k0":0,"k1":0,...}`: 92,000 make 0.97 MB. */
    std::string objetDeCles (int n)
    {
        std::string o = "{";
        for (int i = 0; i < n; ++i)
            o += "\"k" + std::to_string (i) + "\":0,";
        o.back() = '}';
        return o;
    }

    std::string reglage (const std::string& parametre, int brut)
    {
        return quilmet::reseau::trame (R"({"type": "regler", "parametre": ")" + parametre + R"(", "brut": )" + std::to_string (brut) + "}");
    }
}

TEST (Lien, LaMemoireVivanteCompteLesAutresFils)
{
    // The checks that memory stays put measure from the message thread
    // what the link's threads hold: another thread's 64 MiB in small
    // blocks must show.
    std::atomic<bool> tenu { false }, relacher { false };
    const auto avant = memoireVivante();
    std::thread gourmand ([&]
    {
        std::vector<std::unique_ptr<char[]>> blocs ((64u << 20) / 64);
        for (auto& b : blocs)
            b.reset (new char[64]);
        tenu = true;
        while (! relacher.load())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    });

    EXPECT_TRUE (sansPomperJusquA ([&] { return tenu.load(); }, 60000));
    EXPECT_GE (memoireVivante() - avant, 64.0);
    relacher = true;
    gourmand.join();
}

TEST (Lien, LaMemoireCompteeMajoreLaMemoireTenue)
{
    // The link's memory bounds (the member's queue, quilmet-lien's budgets,
    // the cap on one value) hold only if the count of a value's memory is
    // never below what it takes; it should not be far above either.
    const auto liste = [] (const std::string& morceau, size_t n)
    {
        std::string t = "[";
        for (size_t i = 0; i < n; ++i)
            t += morceau + ",";
        t.back() = ']';
        return t;
    };

    struct Cas { const char* nom; std::string texte; };
    const Cas cas[] {
        { "tableaux vides", liste ("[]", 60000) },
        { "objets vides", liste ("{}", 60000) },
        { "tableaux d'un élément", liste ("[0]", 40000) },
        { "textes courts", liste ("\"ab\"", 60000) },
        { "textes vides", liste ("\"\"", 60000) },
        { "entiers", liste ("7", 60000) },
        { "paramètres", liste (R"({"id": "coupe1", "nom": "Limite", "valeur": 0.25, "brut": 120.0, "texte": "120 Hz", "pas": 2147483647})", 5000) },
        { "chaînes de 60 niveaux", liste (std::string (60, '[') + std::string (60, ']'), 500) },
        { "textes longs", liste ("\"" + std::string (300000, 'b') + "\"", 3) },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        const auto avant = memoireVivante();
        const auto lu = quilmet::reseau::lireTexte (c.texte.data(), c.texte.size());
        const auto tenue = (memoireVivante() - avant) * (1 << 20);
        const auto comptee = (double) lu.octets;

        ASSERT_FALSE (lu.valeur.isVoid());
        EXPECT_GE (comptee, tenue);
        EXPECT_LE (comptee, 4 * tenue);
    }
}

TEST (Lien, LaFileDArriveeTientSesBornes)
{
    // A reader deposits while the message thread hands nothing out (this
    // test holds it): the queue takes exactly what its bounds allow and the
    // reader then waits, which the kernel shows. A waiting setting gives its
    // place to a newer one for the same parameter and is never handed out;
    // nothing else is lost: once the loop runs, every message arrives in
    // order. Closing the queue frees a reader waiting for room.
    using quilmet::reseau::Arrivees;
    constexpr size_t MIO = 1u << 20;

    // The bounds the link promises, written out rather than taken from the
    // class: a bound changed there must fail here.
    constexpr size_t NOMBRE_MAX = 256, OCTETS_MAX = 4 * MIO;

    struct Depot { juce::String nom; bool reglage; int valeur; size_t octets; };
    struct Cas
    {
        const char* nom;
        std::vector<Depot> depots;
        size_t acceptes;                    // deposits that return before anything is handed out
        std::vector<juce::String> livres;   // what the loop then hands out; nothing when the queue is closed instead
        bool fermer = false;
    };

    const auto etiquette = [] (const Depot& d) { return d.nom + (d.reglage ? "=" + juce::String (d.valeur) : juce::String()); };
    const auto notes = [] (size_t n, size_t octets)
    {
        std::vector<Depot> d;
        for (size_t k = 0; k < n; ++k)
            d.push_back ({ "n" + juce::String ((int) k), false, 0, octets });
        return d;
    };
    const auto reglages = [] (size_t n, int valeur, size_t octets)
    {
        std::vector<Depot> d;
        for (size_t k = 0; k < n; ++k)
            d.push_back ({ "p" + juce::String ((int) k), true, valeur, octets });
        return d;
    };
    const auto toutes = [&] (const std::vector<Depot>& depots)
    {
        std::vector<juce::String> e;
        for (const auto& d : depots)
            e.push_back (etiquette (d));
        return e;
    };
    const auto suite = [] (std::vector<Depot> a, const std::vector<Depot>& b)
    {
        a.insert (a.end(), b.begin(), b.end());
        return a;
    };

    // The queue full of settings, then a newer value for one of them (it
    // takes the old one's place, at the back), then one more parameter.
    auto pleineEtRemplacee = reglages (NOMBRE_MAX, 1, 100);
    pleineEtRemplacee.push_back ({ "p17", true, 2, 100 });
    pleineEtRemplacee.push_back ({ "autre", true, 3, 100 });
    std::vector<juce::String> apresRemplacement;
    for (size_t k = 0; k < NOMBRE_MAX; ++k)
        if (k != 17)
            apresRemplacement.push_back ("p" + juce::String ((int) k) + "=1");
    apresRemplacement.push_back ("p17=2");
    apresRemplacement.push_back ("autre=3");

    const auto auDelaDuNombre = notes (NOMBRE_MAX + 44, 100);
    const auto auDelaDesOctets = notes (10, MIO);
    const std::vector<Depot> aLaBorne { { "a", false, 0, OCTETS_MAX / 2 }, { "b", false, 0, OCTETS_MAX / 2 }, { "c", false, 0, 1 } };
    const std::vector<Depot> plusGrosQueLaBorne { { "gros", false, 0, OCTETS_MAX + MIO }, { "petit", false, 0, 1 } };

    const Cas cas[] {
        { "au-delà du nombre", auDelaDuNombre, NOMBRE_MAX, toutes (auDelaDuNombre) },
        { "au-delà des octets", auDelaDesOctets, OCTETS_MAX / MIO, toutes (auDelaDesOctets) },
        { "juste à la borne des octets", aLaBorne, 2, toutes (aLaBorne) },
        { "un message seul plus gros que la borne", plusGrosQueLaBorne, 1, toutes (plusGrosQueLaBorne) },
        { "un réglage en remplace un autre, file pleine", pleineEtRemplacee, NOMBRE_MAX + 1, apresRemplacement },
        // Replacing still waits for room in bytes: three settings of a
        // mebibyte fit beside 125 small ones, a fourth beside 124 does not.
        { "les remplaçants attendent la place en octets", suite (reglages (128, 1, 100), reglages (128, 2, MIO)), 128 + 3, {}, true },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        std::vector<juce::String> livres;
        auto arrivees = std::make_shared<Arrivees> ([&] (const juce::var& m)
        {
            livres.push_back (m["parametre"].toString() + (m["type"] == "regler" ? "=" + m["brut"].toString() : juce::String()));
        });

        std::atomic<pid_t> fil { 0 };
        std::atomic<size_t> acceptes { 0 };
        std::atomic<bool> fini { false };
        std::thread lecteur ([&]
        {
            fil = (pid_t) ::syscall (SYS_gettid);

            for (const auto& d : c.depots)
            {
                auto message = d.reglage ? quilmet::reseau::objet ({ { "type", "regler" }, { "parametre", d.nom }, { "brut", d.valeur } })
                                         : quilmet::reseau::objet ({ { "type", "note" }, { "parametre", d.nom } });
                if (! arrivees->deposer (std::move (message), d.octets))
                    break;
                ++acceptes;
            }

            fini = true;
        });

        // Seen asleep twice over with nothing accepted in between: a wait
        // for room, not a passing lock.
        const auto bloque = [&]
        {
            const auto avant = acceptes.load();
            if (fil.load() == 0 || ! dortSurUnFutex (fil.load()))
                return false;
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
            return dortSurUnFutex (fil.load()) && acceptes.load() == avant;
        };

        EXPECT_TRUE (sansPomperJusquA ([&] { return fini.load() || bloque(); }));
        EXPECT_FALSE (fini.load()) << "the reader never waited";
        EXPECT_EQ (acceptes.load(), c.acceptes);
        EXPECT_TRUE (livres.empty());

        if (c.fermer)
        {
            arrivees->fermer();
            EXPECT_TRUE (sansPomperJusquA ([&] { return fini.load(); }));
            EXPECT_EQ (acceptes.load(), c.acceptes); // the waiting one was refused, not queued
            pomper (50);
        }
        else
        {
            EXPECT_TRUE (jusquA ([&] { return fini.load() && livres.size() >= c.livres.size(); }, 20000));
            EXPECT_EQ (acceptes.load(), c.depots.size());
            arrivees->fermer();
        }

        lecteur.join();
        EXPECT_EQ (livres, c.livres);
    }
}

TEST (Lien, ServeursHostiles)
{
    // Whatever a local server sends or withholds, the instance lives on,
    // its memory stays put, the message thread keeps its pace, it comes
    // back with the same id when the connection had to go, and a setting
    // sent properly afterwards arrives.
    using quilmet::reseau::MAGIQUE;
    using quilmet::reseau::TAILLE_MAX;

    struct Cas
    {
        const char* nom;
        std::function<void (ServeurEssai&, OrvanelProcessor&)> agir;
        bool reconnexion;
        bool retireeAussitot = false; // the instance is removed right after `agir`
    };

    const Cas cas[] {
        { "200 ko de [", [] (auto& s, auto&) { s.envoyer (std::string (200000, '[')); }, false },
        { "1 Mio de [", [] (auto& s, auto&) { s.envoyer (std::string (TAILLE_MAX, '[')); }, false },
        { "1 Mio + 1 annoncé", [] (auto& s, auto&) { s.envoyerBrut (entete (MAGIQUE, TAILLE_MAX + 1) + "{}"); }, true },
        // Closed on the header alone: the server neither sends the rest nor hangs up.
        { "2 Gio annoncés", [] (auto& s, auto&) { s.envoyerBrut (entete (MAGIQUE, 0x7fffffff) + R"({"type": "regler")"); }, true },
        { "mauvais nombre magique", [] (auto& s, auto&) { s.envoyerBrut (entete (0x03020100, 5) + "hello"); }, true },
        { "cent mille réglages", [] (auto& s, auto&)
          {
              // Half for one parameter (the last value must win), half for
              // names nobody has (which cannot be merged and fill the queue).
              std::atomic<bool> envoye { false };
              std::thread flot ([&s, &envoye]
              {
                  std::string octets;
                  for (int i = 0; i < 100000; ++i)
                      octets += i % 2 == 0 ? reglage ("mono1", i % 100) : reglage ("inconnu" + std::to_string (i), 0);
                  octets += reglage ("mono1", 77);
                  s.envoyerBrut (octets);
                  envoye = true;
              });

              // The message thread runs on while the member reads the flood.
              Pouls pouls;
              EXPECT_TRUE (jusquA ([&] { return envoye.load(); }, 120000));
              flot.join();
              EXPECT_LT (pouls.ecartMax, 100.0);
          }, false },
        { "un serveur qui ne lit plus", [] (auto& s, auto& p)
          {
              // The instance keeps publishing (long track names fill the
              // socket); the host's calls never wait, and after a second the
              // member gives the connection up.
              s.lire (false);
              double pire = 0;
              for (int i = 0; i < 24; ++i)
              {
                  juce::AudioProcessor::TrackProperties piste;
                  piste.name = juce::String::repeatedString ("p", 1 << 19) + juce::String (i);
                  const auto debut = juce::Time::getMillisecondCounterHiRes();
                  p.updateTrackProperties (piste);
                  pire = juce::jmax (pire, juce::Time::getMillisecondCounterHiRes() - debut);
                  pomper (20);
              }
              // A call that waited on the socket would take the write's full
              // second; serialising half a megabyte under ThreadSanitizer on
              // a busy machine takes about a tenth of that.
              EXPECT_LT (pire, 500.0);
              pomper (1500);
              s.lire (true);
          }, true },
        // A single quote opens no string in JSON: what follows is not hidden.
        { "guillemet simple puis 200 000 [", [] (auto& s, auto&) { s.envoyer ("['\"'," + std::string (200000, '[')); }, false },
        { "crochet et moins entre guillemets simples", [] (auto& s, auto&) { s.envoyer ("['\"', ']', -"); }, false },
        { "objet de 92 000 clés", [] (auto& s, auto&) { s.envoyer (objetDeCles (92000)); }, false },
        // The exponent plus the fraction's digit count overflows an int.
        { "exposant qui déborde", [] (auto& s, auto&) { s.envoyer (R"({"type": "regler", "parametre": "mono1", "brut": 0.0000000001e-2147483639})"); }, false },
        { "réglage non fini après un valide", [] (auto& s, auto& p)
          {
              // Both wait in the queue while the message thread is busy
              // (this test holds it): the one that would not be applied
              // must not take the other's place.
              s.envoyer (R"({"type": "regler", "parametre": "mono1", "brut": 40})");
              s.envoyer (R"({"type": "regler", "parametre": "mono1", "brut": "nan"})");
              juce::Thread::sleep (300);
              EXPECT_TRUE (jusquA ([&] { return valeur (p, "mono1") == 40.0f; }));
          }, false },
        { "retrait pendant une lecture lourde et une file d'envoi pleine", [] (auto& s, auto& p)
          {
              // The reader is busy with the heaviest payloads a server can
              // send, and the member's queue of messages to write is full
              // while the server reads just fast enough for each write to
              // end within its time limit.
              for (int i = 0; i < 6; ++i)
                  s.envoyer (objetDeCles (90000));

              s.debit (256 << 10);
              for (int i = 0; i < 80; ++i)
              {
                  juce::AudioProcessor::TrackProperties piste;
                  piste.name = juce::String::repeatedString ("r", 150000) + juce::String (i);
                  p.updateTrackProperties (piste);
              }

              pomper (500);
          }, false, true },
    };

    int brut = 10;

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        ServeurEssai serveur (premierPort());
        auto p = std::make_unique<OrvanelProcessor>();
        ASSERT_TRUE (auMoins (serveur, "bonjour", 1));
        const auto memoire = memoireVivante();

        c.agir (serveur, *p);

        if (c.retireeAussitot)
        {
            const auto debut = juce::Time::getMillisecondCounterHiRes();
            p.reset();
            EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - debut, 1500.0);
            continue;
        }

        if (c.reconnexion)
        {
            ASSERT_TRUE (auMoins (serveur, "bonjour", 2, 5000));
            const auto bonjours = serveur.messages ("bonjour");
            EXPECT_EQ (bonjours.front()["id"], bonjours.back()["id"]);
        }
        else
        {
            pomper (300);
            EXPECT_EQ (serveur.messages ("bonjour").size(), 1u);
        }

        EXPECT_LT (memoireVivante() - memoire, 64.0);

        if (&c == &cas[5]) // the flood's last setting of mono1 wins
        {
            // Sent is not yet read: the member may still be parsing the flood.
            EXPECT_TRUE (jusquA ([&] { return valeur (*p, "mono1") == 77.0f; }, 60000));
        }

        serveur.envoyer (R"({"type": "regler", "parametre": "mono2", "brut": )" + std::to_string (++brut) + "}");
        EXPECT_TRUE (jusquA ([&] { return valeur (*p, "mono2") == (float) brut; }));

        // And deleting it never waits on the server.
        serveur.lire (false);
        const auto debut = juce::Time::getMillisecondCounterHiRes();
        p.reset();
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - debut, 1500.0);
    }
}

TEST (Lien, DestructionPendantUnEnvoiBloque)
{
    // The member's thread is inside a write the server never reads.
    ServeurEssai serveur (premierPort());
    auto p = std::make_unique<OrvanelProcessor>();
    ASSERT_TRUE (auMoins (serveur, "bonjour", 1));
    serveur.lire (false);

    for (int i = 0; i < 24; ++i)
    {
        juce::AudioProcessor::TrackProperties piste;
        piste.name = juce::String::repeatedString ("q", 1 << 19) + juce::String (i);
        p->updateTrackProperties (piste);
    }

    pomper (200);
    const auto debut = juce::Time::getMillisecondCounterHiRes();
    p.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - debut, 1500.0);
}

TEST (Lien, TroisFilsEnsemble)
{
    // The audio thread plays while the server sets parameters (message
    // thread) and the member publishes the changes (its own thread).
    ServeurEssai serveur (premierPort());
    OrvanelProcessor p;
    p.prepareToPlay (48000, 256);
    ASSERT_TRUE (auMoins (serveur, "bonjour", 1));

    std::atomic<bool> continuer { true };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> tampon (2, 256);
        juce::MidiBuffer midi;
        juce::Random aleatoire (3);

        while (continuer.load())
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    tampon.setSample (c, i, aleatoire.nextFloat() - 0.5f);

            p.processBlock (tampon, midi);
        }
    });

    for (int i = 1; i <= 8; ++i)
    {
        serveur.envoyer (R"({"type": "regler", "parametre": "elargir2", "brut": )" + std::to_string (i * 10) + "}");
        pomper (120);
    }

    EXPECT_TRUE (jusquA ([&] { return valeur (p, "elargir2") == 80.0f; }));
    EXPECT_TRUE (auMoins (serveur, "parametres", 2));

    continuer = false;
    audio.join();
}

TEST (Lien, DestructionPendantLAttente)
{
    // No server: the member sleeps 2000 ms between cycles; deleting must not wait for it.
    auto p = std::make_unique<OrvanelProcessor>();
    pomper (300);
    const auto debut = juce::Time::getMillisecondCounterHiRes();
    p.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - debut, 1000.0);
}

//==============================================================================
namespace
{
    /** A new folder in the temporary directory, deleted with its contents. */
    struct DossierTemporaire
    {
        ~DossierTemporaire() { chemin.deleteRecursively(); }

        const juce::File chemin = essais::dossierTemporaire ("lien");
    };

    /** quilmet-lien run as a separate process (with --json unless told
        otherwise, after an optional shell prefix such as a `ulimit`, and
        through an optional launcher that takes the program and its
        arguments), its events read line by line. */
    struct Serveur
    {
        explicit Serveur (const juce::File& dossier, bool json = true, const juce::String& avant = {}, const juce::String& lanceur = {})
            : entree (dossier.getChildFile ("commandes")), sortie (dossier.getChildFile ("sortie")),
              erreurs (dossier.getChildFile ("erreurs"))
        {
            mkfifo (entree.getFullPathName().toRawUTF8(), 0600);
            processus = std::make_unique<essais::Processus> ("/bin/sh", juce::StringArray {
                "-c", avant + "exec " + lanceur + "\"" + QUILMET_LIEN + "\"" + (json ? " --json" : "") + " < commandes > sortie 2> erreurs" }, dossier);
            commandes = fopen (entree.getFullPathName().toRawUTF8(), "w");
        }

        ~Serveur()
        {
            if (commandes != nullptr)
                fclose (commandes);
        }

        void commande (const juce::String& ligne)
        {
            fputs ((ligne + "\n").toRawUTF8(), commandes);
            fflush (commandes);
        }

        std::vector<juce::var> lignes() const
        {
            std::vector<juce::var> v;
            for (const auto& l : juce::StringArray::fromLines (sortie.loadFileAsString()))
                if (l.isNotEmpty())
                    v.push_back (juce::JSON::parse (l));
            return v;
        }

        bool attendre (std::function<bool (const std::vector<juce::var>&)> predicat, int ms = 6000)
        {
            return jusquA ([&] { return predicat (lignes()); }, ms);
        }

        /** The server's state letter, as the kernel gives it ('T' when stopped). */
        char etat() const
        {
            const auto stat = juce::File ("/proc/" + juce::String (processus->identifiant()) + "/stat").loadFileAsString();
            return (char) stat.fromLastOccurrenceOf (") ", false, false)[0];
        }

        /** Whether the server has ended (it stays a zombie until `attendre`). */
        bool termine() const { return etat() == 'Z'; }

        /** Its exit code, once it ends within `ms`; -1 if it does not. */
        int fin (int ms = 6000)
        {
            return jusquA ([&] { return termine(); }, ms) ? processus->attendre().code : -1;
        }

        /** Seconds of CPU the server has used so far. */
        double tempsProcesseur() const
        {
            const auto champs = juce::StringArray::fromTokens (
                juce::File ("/proc/" + juce::String (processus->identifiant()) + "/stat").loadFileAsString()
                    .fromLastOccurrenceOf (")", false, false), " ", "");
            return (champs[11].getDoubleValue() + champs[12].getDoubleValue()) / (double) sysconf (_SC_CLK_TCK);
        }

        juce::File entree, sortie, erreurs;
        std::unique_ptr<essais::Processus> processus;
        FILE* commandes = nullptr;
    };

    size_t compter (const std::vector<juce::var>& lignes, const char* cle, const char* valeur)
    {
        return (size_t) std::count_if (lignes.begin(), lignes.end(), [&] (const juce::var& l) { return l[cle].toString() == valeur; });
    }

    /** A client socket on the loopback address; a receive buffer size, when
        given, is set before connecting so that the window offered matches it. */
    int connecter (int port, int tamponReception = 0)
    {
        const int prise = ::socket (AF_INET, SOCK_STREAM, 0);

        if (tamponReception > 0)
            ::setsockopt (prise, SOL_SOCKET, SO_RCVBUF, &tamponReception, sizeof (tamponReception));

        sockaddr_in adresse {};
        adresse.sin_family = AF_INET;
        adresse.sin_port = htons ((uint16_t) port);
        adresse.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        return ::connect (prise, reinterpret_cast<sockaddr*> (&adresse), sizeof (adresse)) == 0 ? prise : -1;
    }
}

TEST (Lien, QuilmetLienDeBoutEnBout)
{
    const DossierTemporaire dossier;
    Serveur serveur (dossier.chemin);
    ASSERT_TRUE (serveur.attendre ([] (const auto& l) { return compter (l, "evenement", "ecoute") == 1; }));
    EXPECT_EQ ((int) serveur.lignes().front()["port"], premierPort());

    OrvanelProcessor a, b;
    juce::AudioProcessor::TrackProperties piste;
    piste.name = "Batterie";
    b.updateTrackProperties (piste);
    ASSERT_TRUE (serveur.attendre ([] (const auto& l) { return compter (l, "evenement", "arrivee") == 2; }));

    serveur.commande (R"({"commande": "liste"})");
    ASSERT_TRUE (serveur.attendre ([] (const auto& l) { return compter (l, "reponse", "liste") == 1; }));

    // A setting for the track "Batterie" reaches b only.
    serveur.commande (R"({"commande": "regler", "piste": "Batterie", "parametre": "mono1", "brut": 75})");
    EXPECT_TRUE (jusquA ([&] { return valeur (b, "mono1") == 75.0f; }));
    pomper (300);
    EXPECT_EQ (valeur (a, "mono1"), 0.0f);

    // The change comes back as an event.
    ASSERT_TRUE (serveur.attendre ([] (const auto& l) { return compter (l, "evenement", "parametre") >= 1; }));

    // Hostile clients are dropped; the instances stay.
    const std::string hostiles[] {
        std::string ("\x4c\x49\x55\x51\x00\x00\x20\x00", 8),                      // 2 MiB announced
        std::string ("\x00\x00\x00\x00\x02\x00\x00\x00{}", 10),                   // wrong magic number
        quilmet::reseau::trame ("pas du JSON"),
        quilmet::reseau::trame (std::string (200000, '[')),                                   // nested past any stack
    };

    for (const auto& octets : hostiles)
    {
        const int hostile = connecter (premierPort());
        ASSERT_GE (hostile, 0);
        ::send (hostile, octets.data(), octets.size(), MSG_NOSIGNAL);
        char octet;
        EXPECT_LE (::recv (hostile, &octet, 1, 0), 0); // closed by the server
        ::close (hostile);
    }

    serveur.commande (R"({"commande": "regler", "piste": "", "parametre": "elargir4", "brut": 20})");
    EXPECT_TRUE (jusquA ([&] { return valeur (a, "elargir4") == 20.0f; }));
    EXPECT_EQ (compter (serveur.lignes(), "evenement", "depart"), 0u);

    serveur.commande (R"({"commande": "quitter"})");
    EXPECT_EQ (serveur.processus->attendre().code, 0);
}

TEST (Lien, CentInstances)
{
    const DossierTemporaire dossier;
    Serveur serveur (dossier.chemin);
    ASSERT_TRUE (serveur.attendre ([] (const auto& l) { return compter (l, "evenement", "ecoute") == 1; }));

    std::vector<std::unique_ptr<OrvanelProcessor>> instances;
    for (int i = 0; i < 100; ++i)
        instances.push_back (std::make_unique<OrvanelProcessor>());

    EXPECT_TRUE (serveur.attendre ([] (const auto& l) { return compter (l, "evenement", "arrivee") == 100; }, 20000));

    serveur.commande (R"({"commande": "regler", "piste": "", "parametre": "coupe2", "brut": 1000})");
    EXPECT_TRUE (jusquA ([&] {
        return std::all_of (instances.begin(), instances.end(), [] (auto& p) { return valeur (*p, "coupe2") == 1000.0f; });
    }, 10000));

    instances.clear();
    EXPECT_TRUE (serveur.attendre ([] (const auto& l) { return compter (l, "evenement", "depart") == 100; }, 10000));
    serveur.commande (R"({"commande": "quitter"})");
}

namespace
{
    /** Whether the server closed `prise` within `ms` (anything it sent first is skipped). */
    bool fermeeParLeServeur (int prise, int ms = 5000)
    {
        const auto fin = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
        char octets[4096];

        while (juce::Time::getMillisecondCounter() < fin)
        {
            pollfd p { prise, POLLIN, 0 };
            if (::poll (&p, 1, 50) > 0 && ::recv (prise, octets, sizeof (octets), MSG_DONTWAIT) <= 0)
                return true;
        }

        return false;
    }

    std::string bonjour (const juce::String& id, const juce::var& parametres)
    {
        const auto m = quilmet::reseau::objet ({ { "type", "bonjour" }, { "id", id }, { "plugin", "Essai" }, { "role", "plugin" },
                                                 { "version", "0" }, { "piste", "" }, { "logiciel", "" }, { "parametres", parametres } });
        return quilmet::reseau::trame (quilmet::reseau::texteJson (m).toStdString());
    }
}

TEST (Lien, ClientsHostilesDeQuilmetLien)
{
    // Local clients that lie, hoard, flood or say nothing: quilmet-lien goes
    // on serving the instances and its operator.
    const DossierTemporaire dossier;
    Serveur serveur (dossier.chemin);
    ASSERT_TRUE (serveur.attendre ([] (const auto& l) { return compter (l, "evenement", "ecoute") == 1; }));
    OrvanelProcessor a;
    ASSERT_TRUE (serveur.attendre ([] (const auto& l) { return compter (l, "evenement", "arrivee") == 1; }));

    // The flood below leaves thousands of lines: these checks look at the raw text.
    const auto occurrences = [&] (const juce::String& motif)
    {
        const auto texte = serveur.sortie.loadFileAsString();
        int n = 0;
        for (int i = texte.indexOf (motif); i >= 0; i = texte.indexOf (i + 1, motif))
            ++n;
        return n;
    };

    int reponses = 0;
    const auto repond = [&]
    {
        serveur.commande (R"({"commande": "liste"})");
        ++reponses;
        return jusquA ([&] { return occurrences (R"("reponse": "liste")") == reponses; }, 10000);
    };

    // Frames that end the connection on their header, or on their depth.
    using quilmet::reseau::MAGIQUE;
    for (const auto& octets : { entete (MAGIQUE, 0x7fffffff) + "{", entete (MAGIQUE, (1 << 20) + 1),
                                quilmet::reseau::trame (std::string (1 << 20, '[')),
                                // A single quote opens no string in JSON: nothing after it is hidden.
                                quilmet::reseau::trame ("['\"'," + std::string (200000, '[')),
                                quilmet::reseau::trame ("['\"', ']', -"),
                                quilmet::reseau::trame (objetDeCles (92000)) })
    {
        const int hostile = connecter (premierPort());
        ASSERT_GE (hostile, 0);
        ::send (hostile, octets.data(), octets.size(), MSG_NOSIGNAL);
        EXPECT_TRUE (fermeeParLeServeur (hostile));
        ::close (hostile);
    }

    // A list of 20,000 parameters, then all of them changed: one event
    // each, without freezing the server.
    {
        juce::Array<juce::var> liste, changee;
        for (int i = 0; i < 20000; ++i)
        {
            liste.add (quilmet::reseau::objet ({ { "id", "p" + juce::String (i) }, { "nom", "P" }, { "texte", "a" } }));
            changee.add (quilmet::reseau::objet ({ { "id", "p" + juce::String (i) }, { "nom", "P" }, { "texte", "b" } }));
        }

        const int grand = connecter (premierPort());
        const auto octets = bonjour ("grand", liste)
                          + quilmet::reseau::trame (quilmet::reseau::texteJson (quilmet::reseau::objet ({ { "type", "parametres" }, { "parametres", changee } })).toStdString());
        ::send (grand, octets.data(), octets.size(), MSG_NOSIGNAL);
        EXPECT_TRUE (serveur.attendre ([] (const auto& l) { return compter (l, "evenement", "parametre") >= 20000; }, 20000));
        EXPECT_TRUE (repond());
        ::close (grand);
    }

    // A client that floods and never reads what it is answered: the
    // others go on, and it is dropped once its unread answers pile up.
    {
        const auto lignesAvant = serveur.lignes().size();
        std::atomic<bool> coupe { false };
        std::thread flot ([&]
        {
            // Non-blocking, so that the flood ends on time whatever the server does.
            const int bavard = connecter (premierPort(), 4096);
            ::fcntl (bavard, F_SETFL, O_NONBLOCK);
            const auto octets = bonjour ("bavard", juce::Array<juce::var>());
            std::string paquet;
            for (int i = 0; i < 200; ++i)
                paquet += octets;

            size_t envoye = 0;
            const auto fin = juce::Time::getMillisecondCounter() + 60000;
            while (! coupe && juce::Time::getMillisecondCounter() < fin)
            {
                pollfd p { bavard, POLLOUT, 0 };
                if (::poll (&p, 1, 100) <= 0)
                    continue;

                const auto n = ::send (bavard, paquet.data() + envoye, paquet.size() - envoye, MSG_NOSIGNAL);
                if (n > 0)
                    envoye = (envoye + (size_t) n) % paquet.size();
                else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                    coupe = true;
            }
            ::close (bavard);
        });

        pomper (300);
        serveur.commande (R"({"commande": "regler", "piste": "", "parametre": "mono3", "brut": 33})");
        EXPECT_TRUE (jusquA ([&] { return valeur (a, "mono3") == 33.0f; }, 3000));
        EXPECT_TRUE (repond());
        flot.join();
        EXPECT_TRUE (coupe.load());

        // Dropped after a bounded pile of answers (each "bonjour" shows as an arrival).
        EXPECT_LT (serveur.lignes().size() - lignesAvant, 40000u);
    }

    // Connections that never say "bonjour": past the cap the oldest make
    // room, so an instance still gets in; all are let go after 10 s.
    {
        std::vector<int> muettes;
        for (int i = 0; i < 300; ++i)
            muettes.push_back (connecter (premierPort()));

        OrvanelProcessor b;
        EXPECT_TRUE (jusquA ([&] { return occurrences (b.membre.id) >= 1; }, 6000));
        EXPECT_TRUE (repond());

        int fermees = 0;
        for (int prise : muettes)
        {
            fermees += fermeeParLeServeur (prise, 12000) ? 1 : 0;
            ::close (prise);
        }
        EXPECT_EQ (fermees, 300);
    }

    serveur.commande (R"({"commande": "regler", "piste": "", "parametre": "mono4", "brut": 44})");
    EXPECT_TRUE (jusquA ([&] { return valeur (a, "mono4") == 44.0f; }));
    serveur.commande (R"({"commande": "quitter"})");
    EXPECT_EQ (serveur.processus->attendre().code, 0);
}

namespace
{
    /** A "bonjour" frame whose parameter list is the given JSON text. */
    std::string bonjourBrut (const std::string& id, const std::string& liste)
    {
        return quilmet::reseau::trame (R"({"type": "bonjour", "id": ")" + id + R"(", "plugin": "Essai", "role": "plugin", )"
                                       R"("version": "0", "piste": "", "logiciel": "", "parametres": )" + liste + "}");
    }

    /** A list of `[]` of about `octets` bytes, in arrays the link accepts. */
    std::string listeDeTableauxVides (size_t octets)
    {
        std::string t = "[[";
        for (size_t n = 0; t.size() < octets; ++n)
        {
            t += n % 60000 == 59999 ? "[]],[" : "[],";
        }
        t.back() = ']';
        return t + "]";
    }

    /** Bytes that have reached the sockets of the server listening on
        `port` and that it has not read yet (from the kernel's table). */
    juce::int64 octetsNonLus (int port)
    {
        juce::int64 total = 0;

        for (const auto& ligne : juce::StringArray::fromLines (juce::File ("/proc/net/tcp").loadFileAsString()))
        {
            const auto champs = juce::StringArray::fromTokens (ligne.trim(), " ", "");

            if (champs.size() > 4 && champs[1].fromLastOccurrenceOf (":", false, false).getHexValue32() == port)
                total += champs[4].fromFirstOccurrenceOf (":", false, false).getHexValue64();
        }

        return total;
    }

    /** The peak of a process's resident memory, in MiB. */
    double memoireMaximale (int pid)
    {
        const auto etat = juce::File ("/proc/" + juce::String (pid) + "/status").loadFileAsString();
        return etat.fromFirstOccurrenceOf ("VmHWM:", false, false).trim().getDoubleValue() / 1024.0;
    }
}

TEST (Lien, ClientsGourmandsDeQuilmetLien)
{
    // What a client sends decides neither how much CPU time the server
    // spends on it nor how much memory the server keeps; and a JSON line
    // stays JSON whatever a client's texts hold. AddressSanitizer's
    // quarantine would keep freed memory in the peak: it is kept small.
    const DossierTemporaire dossier;
    Serveur serveur (dossier.chemin, true, "ASAN_OPTIONS=\"$ASAN_OPTIONS:quarantine_size_mb=8\" ");
    ASSERT_TRUE (serveur.attendre ([] (const auto& l) { return compter (l, "evenement", "ecoute") == 1; }));

    OrvanelProcessor a;
    juce::AudioProcessor::TrackProperties piste;
    piste.name = juce::String::fromUTF8 ("Voix \xc2\x85\xc2\x9b" "2J");
    a.updateTrackProperties (piste);
    ASSERT_TRUE (serveur.attendre ([] (const auto& l) { return compter (l, "evenement", "arrivee") == 1; }));

    // A client's C1 controls are \u escapes in JSON mode: every line parses
    // strictly, none holds them raw.
    {
        const auto sortie = serveur.sortie.loadFileAsString();
        EXPECT_TRUE (sortie.contains ("Voix \\u0085\\u009b2J")) << sortie;
        EXPECT_FALSE (sortie.containsChar (0x85) || sortie.containsChar (0x9b));

        for (const auto& ligne : juce::StringArray::fromLines (sortie))
        {
            if (ligne.isNotEmpty())
            {
                EXPECT_TRUE (quilmet::reseau::lireJson (ligne.toRawUTF8(), ligne.getNumBytesAsUTF8()).isObject()) << ligne;
            }
        }
    }

    // 16,384 ids that all share one hash under JUCE's string hash ("aÈ" and
    // "bc" do), announced and republished, cost what as many ordinary ids do
    // (0.9 MB lists).
    const auto coutDeLaListe = [&] (const char* un, const char* autre, const juce::String& marque)
    {
        std::string liste = "[";
        for (int i = 0; i < 16384; ++i)
        {
            std::string id;
            for (int bloc = 0; bloc < 14; ++bloc)
                id += (i >> bloc) & 1 ? un : autre;
            liste += R"({"id":")" + id + R"(","texte":"a"},)";
        }
        liste.back() = ']';

        const auto avant = serveur.tempsProcesseur();
        const int client = connecter (premierPort());
        std::string octets = bonjourBrut (marque.toStdString(), liste);
        for (int i = 0; i < 4; ++i)
            octets += quilmet::reseau::trame (R"({"type": "parametres", "parametres": )" + liste + "}");
        octets += quilmet::reseau::trame (R"({"type": "piste", "piste": ")" + marque.toStdString() + "\"}");
        ::send (client, octets.data(), octets.size(), MSG_NOSIGNAL);

        // The track event comes once every list before it has been compared.
        EXPECT_TRUE (serveur.attendre ([&] (const auto& l) {
            return std::any_of (l.begin(), l.end(), [&] (const juce::var& e) { return e["apres"].toString() == marque; });
        }, 60000));
        ::close (client);
        return serveur.tempsProcesseur() - avant;
    };

    // The same bytes, one letter changed, without the collisions. A hashed
    // list took seconds per message (tens of times the ordinary cost); the
    // bound leaves room for a noisy machine.
    const auto ordinaires = coutDeLaListe ("b\xc3\x88", "bc", "ordinaires");
    const auto collisions = coutDeLaListe ("a\xc3\x88", "bc", "collisions");
    EXPECT_LT (collisions, 4 * ordinaires + 0.2) << ordinaires << " s pour des ids ordinaires";

    // Repeated ids and entries without one are reported once at most: the
    // events never outgrow the lists, however long the old text.
    {
        const auto longue = std::string (200000, 'T');
        const int client = connecter (premierPort());
        std::string liste = R"([{"id": "r", "texte": "b"},)";
        for (int i = 0; i < 300; ++i)
            liste += R"({"id": "r", "texte": "c"}, {},)";
        liste.back() = ']';

        const auto octets = bonjourBrut ("repete", R"([{"id": "r", "texte": ")" + longue + R"("}])")
                          + quilmet::reseau::trame (R"({"type": "parametres", "parametres": )" + liste + "}")
                          + quilmet::reseau::trame (R"({"type": "piste", "piste": "repete"})");
        const auto tailleAvant = serveur.sortie.getSize();
        ::send (client, octets.data(), octets.size(), MSG_NOSIGNAL);
        EXPECT_TRUE (serveur.attendre ([] (const auto& l) {
            return std::any_of (l.begin(), l.end(), [] (const juce::var& e) { return e["apres"].toString() == "repete"; });
        }));
        EXPECT_LT (serveur.sortie.getSize() - tailleAvant, 2 * (juce::int64) longue.size());
        const auto lignes = serveur.lignes();
        EXPECT_EQ (std::count_if (lignes.begin(), lignes.end(), [] (const juce::var& e) {
            return e["evenement"].toString() == "parametre" && e["id"].toString() == "repete";
        }), 1);
        ::close (client);
    }

    // Many clients with lists of empty arrays: over the limit of one message
    // (the client is dropped at once), or within it but more than the server
    // keeps for all its clients (those that keep the most are dropped, with
    // a French line on stderr), the last of them all completing their
    // messages at once. Without these bounds, each would keep tens of
    // megabytes.
    const auto avant = memoireMaximale (serveur.processus->identifiant());
    std::vector<int> clients;

    for (const size_t taille : { (size_t) 1 << 20, (size_t) 300 << 10 })
    {
        const auto octets = bonjourBrut ("gourmand", listeDeTableauxVides (taille - 200));

        for (int i = 0; i < 48; ++i)
        {
            clients.push_back (connecter (premierPort()));
            ::send (clients.back(), octets.data(), octets.size(), MSG_NOSIGNAL);
            pomper (20);
        }
    }

    {
        const auto octets = bonjourBrut ("ensemble", listeDeTableauxVides (400 << 10));
        std::vector<int> ensemble;

        for (int i = 0; i < 48; ++i)
        {
            ensemble.push_back (connecter (premierPort()));
            ::send (ensemble.back(), octets.data(), octets.size() - 1, MSG_NOSIGNAL);
        }

        // Once the server has read all it was sent, the last bytes all
        // arrive while it is stopped: its next round finds every one of
        // these messages complete.
        EXPECT_TRUE (jusquA ([] { return octetsNonLus (premierPort()) == 0; }, 120000));

        ::kill (serveur.processus->identifiant(), SIGSTOP);
        EXPECT_TRUE (jusquA ([&] { return serveur.etat() == 'T'; }));

        for (int prise : ensemble)
            ::send (prise, &octets.back(), 1, MSG_NOSIGNAL);

        ::kill (serveur.processus->identifiant(), SIGCONT);

        clients.insert (clients.end(), ensemble.begin(), ensemble.end());
    }

    // A sanitizer's build reads these payloads in tens of seconds.
    EXPECT_TRUE (jusquA ([&] { return serveur.erreurs.loadFileAsString().contains (juce::String::fromUTF8 ("abandonné")); }, 120000));
    serveur.commande (R"({"commande": "regler", "id": ")" + a.membre.id + R"(", "parametre": "mono4", "brut": 44})");
    EXPECT_TRUE (jusquA ([&] { return valeur (a, "mono4") == 44.0f; }, 120000));

    // Without the bounds the server kept over a gigabyte here. It peaks
    // near 100 MiB; AddressSanitizer's redzones and shadow triple that.
    // ThreadSanitizer keeps shadow memory for every address the server has
    // ever used, so there the peak measures the parsing's churn, not what
    // is kept: the bound is checked in the other builds.
   #if defined (ORVANEL_SOUS_SANITIZER) && ! defined (ORVANEL_SOUS_TSAN)
    constexpr double CRETE_MAX = 512;
   #else
    constexpr double CRETE_MAX = 192;
   #endif
   #ifndef ORVANEL_SOUS_TSAN
    EXPECT_LT (memoireMaximale (serveur.processus->identifiant()) - avant, CRETE_MAX) << avant << " Mio au départ";
   #endif

    for (int prise : clients)
        ::close (prise);

    serveur.commande (R"({"commande": "quitter"})");
    EXPECT_EQ (serveur.processus->attendre().code, 0);
}

TEST (Lien, QuilmetLienEnTexte)
{
    // The operator's side, in text mode: values that are not numbers are
    // refused and nothing is sent; a client's text reaches the terminal with
    // its control characters escaped; with few file descriptors, connections
    // it cannot take cost it no CPU.
    const DossierTemporaire dossier;
    Serveur serveur (dossier.chemin, false, "ulimit -n 40; ");
    ASSERT_TRUE (jusquA ([&] { return serveur.sortie.loadFileAsString().contains ("écoute"); }));

    OrvanelProcessor p;
    juce::AudioProcessor::TrackProperties piste;
    piste.name = juce::String::fromUTF8 ("\x1b[31mRouge\a\xc2\x9b" "2J");
    p.updateTrackProperties (piste);
    ASSERT_TRUE (jusquA ([&] { return serveur.sortie.loadFileAsString().contains ("+ "); }));

    const auto cible = p.membre.id.substring (0, 8);

    for (const char* mauvaise : { "abc", "nan", "-inf", "1e400", "12abc", "0x" })
    {
        SCOPED_TRACE (mauvaise);
        serveur.commande ("regler " + cible + " coupe1 " + mauvaise);
        EXPECT_TRUE (jusquA ([&] { return serveur.erreurs.loadFileAsString().contains (juce::String::fromUTF8 ("« ") + mauvaise + juce::String::fromUTF8 (" » n'est pas un nombre")); }));
    }

    serveur.commande ("regler " + cible + " coupe1 250");
    EXPECT_TRUE (jusquA ([&] { return valeur (p, "coupe1") == 250.0f; }));
    EXPECT_TRUE (serveur.sortie.loadFileAsString().contains ("envoyé à 1 instance(s)"));
    EXPECT_FALSE (serveur.sortie.loadFileAsString().contains ("envoyé à 1 instance(s)\nenvoyé"));

    const auto sortie = serveur.sortie.loadFileAsString();
    EXPECT_TRUE (sortie.contains ("\\x1b[31mRouge\\x07\\x9b2J")) << sortie;
    EXPECT_FALSE (sortie.containsChar (0x1b) || sortie.containsChar (0x07) || sortie.containsChar (0x9b));

    // A client's megabyte of track name, escaped for the terminal, takes
    // time in proportion to its length (it took seconds when each character
    // was appended to a growing string).
    {
        const auto depart = serveur.tempsProcesseur();
        const int client = connecter (premierPort());
        const auto octets = bonjourBrut ("longue", "[]");
        const auto nom = std::string (1000000, 'x') + R"(\u001b)";
        const auto piste = quilmet::reseau::trame (R"({"type": "piste", "piste": ")" + nom + R"("})");
        ::send (client, octets.data(), octets.size(), MSG_NOSIGNAL);
        ::send (client, piste.data(), piste.size(), MSG_NOSIGNAL);
        EXPECT_TRUE (jusquA ([&] { return serveur.sortie.loadFileAsString().contains ("xx\\x1b"); }, 20000));
        EXPECT_LT (serveur.tempsProcesseur() - depart, 2.0);
        ::close (client);
    }

    // Past the descriptor limit the listening socket stays readable; the
    // server must not spin on it.
    std::vector<int> prises;
    for (int i = 0; i < 80; ++i)
        prises.push_back (connecter (premierPort()));

    pomper (300);
    const auto avant = serveur.tempsProcesseur();
    pomper (2000);
    EXPECT_LT (serveur.tempsProcesseur() - avant, 0.3);

    for (int prise : prises)
        ::close (prise);

    serveur.commande ("quitter");
    EXPECT_EQ (serveur.processus->attendre().code, 0);
}

namespace
{
    /** One socket a process holds, as its network namespace's tables show
        it: the table ("tcp", "tcp6", "udp", "unix"...; empty when in none),
        the local address as the kernel writes it ("0100007F:CD1A" is
        127.0.0.1:52506) and the state ("0A" listens). */
    struct PriseDuNoyau
    {
        juce::String table, locale, etat;
    };

    std::vector<PriseDuNoyau> prisesDuProcessus (int pid)
    {
        const auto racine = "/proc/" + std::to_string (pid);
        std::map<juce::String, PriseDuNoyau> parInode;
        std::error_code erreur;

        const auto inodes = [&erreur] (const std::string& dossier)
        {
            std::set<juce::String> n;
            for (const auto& f : std::filesystem::directory_iterator (dossier, erreur))
            {
                const juce::String cible (std::filesystem::read_symlink (f.path(), erreur).string());
                if (cible.startsWith ("socket:["))
                    n.insert (cible.fromFirstOccurrenceOf ("[", false, false).upToFirstOccurrenceOf ("]", false, false));
            }
            return n;
        };

        // A child inherits this test program's own sockets (the message
        // loop's pair among them): those are not the process's doing.
        const auto lesNotres = inodes ("/proc/self/fd");
        for (const auto& inode : inodes (racine + "/fd"))
            if (lesNotres.count (inode) == 0)
                parInode[inode] = {};

        // Each table read from the process's own /proc/PID/net, which is
        // its namespace's; the inode is the tenth field (the seventh for Unix sockets).
        for (const char* table : { "tcp", "tcp6", "udp", "udp6", "raw", "raw6", "unix" })
        {
            const bool unix = juce::String (table) == "unix";
            // Read as a stream: the kernel gives these files no size.
            std::ifstream fichier (racine + "/net/" + table);
            const juce::StringArray lignes = juce::StringArray::fromLines (std::string (std::istreambuf_iterator<char> (fichier), {}));

            for (int i = 1; i < lignes.size(); ++i)
            {
                auto champs = juce::StringArray::fromTokens (lignes[i].trim(), " ", "");
                champs.removeEmptyStrings();
                const int inode = unix ? 6 : 9;
                if (champs.size() <= inode)
                    continue;

                if (auto p = parInode.find (champs[inode]); p != parInode.end())
                    p->second = { table, unix ? juce::String() : champs[1], unix ? champs[5] : champs[3] };
            }
        }

        std::vector<PriseDuNoyau> prises;
        for (const auto& [inode, p] : parInode)
            prises.push_back (p);
        return prises;
    }

    /** The ports a process listens on over TCP; any socket that is neither
        TCP over IPv4 on 127.0.0.1 nor a Unix socket is a failure. */
    std::vector<int> ecoutesEnBoucleLocale (int pid)
    {
        std::vector<int> ports;

        for (const auto& p : prisesDuProcessus (pid))
        {
            SCOPED_TRACE ("table \"" + p.table + "\", adresse locale " + p.locale);
            EXPECT_TRUE (p.table == "tcp" || p.table == "unix");

            if (p.table == "tcp")
            {
                EXPECT_TRUE (p.locale.startsWith ("0100007F:"));
                if (p.etat == "0A")
                    ports.push_back (p.locale.fromFirstOccurrenceOf (":", false, false).getHexValue32());
            }
        }

        return ports;
    }
}

TEST (Lien, QuilmetLienNEcouteQueSurLaBoucleLocale)
{
    // The link has no authentication: nothing off this machine may reach
    // it. Every socket the server holds, the listening one and those of the
    // instances it accepted, is IPv4 on 127.0.0.1; it has no IPv6 one, and
    // none of any other kind.
    const DossierTemporaire dossier;
    Serveur serveur (dossier.chemin);
    ASSERT_TRUE (serveur.attendre ([] (const auto& l) { return compter (l, "evenement", "ecoute") == 1; }));
    OrvanelProcessor a, b;
    ASSERT_TRUE (serveur.attendre ([] (const auto& l) { return compter (l, "evenement", "arrivee") == 2; }));

    const auto prises = prisesDuProcessus (serveur.processus->identifiant());
    EXPECT_EQ (std::count_if (prises.begin(), prises.end(), [] (const PriseDuNoyau& p) { return p.table == "tcp" && p.etat == "01"; }), 2);
    EXPECT_EQ (ecoutesEnBoucleLocale (serveur.processus->identifiant()), std::vector<int> { premierPort() });

    serveur.commande (R"({"commande": "quitter"})");
    EXPECT_EQ (serveur.fin(), 0);
}

TEST (Lien, QuilmetLienVoirReglernEtPistesEnTexte)
{
    // The operator's commands as `quilmet-lien --help` lists them, in text mode,
    // against real instances: `voir` shows an instance's list as it last
    // published it, `reglern` sets a normalised value, `piste:NOM` reaches
    // every instance on that track and no other. A connection carries its
    // messages in order: once a later setting has reached an instance, one
    // that was not sent to it never will.
    const DossierTemporaire dossier;
    Serveur serveur (dossier.chemin, false);
    ASSERT_TRUE (jusquA ([&] { return serveur.sortie.loadFileAsString().contains (juce::String::fromUTF8 ("écoute")); }));

    OrvanelProcessor basse1, basse2, voix, grosseCaisse, sansPiste;
    for (auto [p, nom] : { std::pair { &basse1, "Basse" }, { &basse2, "Basse" }, { &voix, "Voix" }, { &grosseCaisse, "Grosse caisse" } })
    {
        juce::AudioProcessor::TrackProperties piste;
        piste.name = nom;
        p->updateTrackProperties (piste);
    }

    const auto sortie = [&] { return serveur.sortie.loadFileAsString(); };
    const auto erreurs = [&] { return serveur.erreurs.loadFileAsString(); };
    const auto compte = [] (const juce::String& texte, const juce::String& motif)
    {
        int n = 0;
        for (int i = texte.indexOf (motif); i >= 0; i = texte.indexOf (i + 1, motif))
            ++n;
        return n;
    };
    // An instance may announce itself before its track is named: the name
    // then comes as a change. Either way the server prints it once.
    const auto guillemets = [] (const char* nom) { return juce::String::fromUTF8 ("« ") + nom + juce::String::fromUTF8 (" »"); };
    ASSERT_TRUE (jusquA ([&] {
        const auto s = sortie();
        return compte (s, "+ ") == 5 && compte (s, guillemets ("Basse")) == 2 && compte (s, guillemets ("Voix")) == 1
            && compte (s, guillemets ("Grosse caisse")) == 1;
    })) << sortie();
    const auto court = [] (OrvanelProcessor& p) { return p.membre.id.substring (0, 8); };

    // `voir`: one line per parameter, in order, with the value the instance published last.
    regler (voix, "mono3", 40);
    const auto changement = court (voix) + "  " + voix.parametres.getParameter ("mono3")->getName (40) + juce::String::fromUTF8 (" : 0 % → 40 %");
    ASSERT_TRUE (jusquA ([&] { return sortie().contains (changement); })) << sortie();
    {
        const auto avant = sortie().length();
        serveur.commande ("voir " + court (voix));
        const auto vues = [&]
        {
            juce::StringArray l;
            for (const auto& ligne : juce::StringArray::fromLines (sortie().substring (avant)))
                if (ligne.startsWith ("  "))
                    l.add (ligne);
            return l;
        };
        ASSERT_TRUE (jusquA ([&] { return vues().size() == voix.getParameters().size(); })) << sortie();

        // What the instance publishes, line by line.
        const auto lignes = vues();
        const auto publiee = quilmet::reseau::listeParametres (voix);
        ASSERT_EQ (publiee.size(), lignes.size());
        for (int i = 0; i < lignes.size(); ++i)
        {
            SCOPED_TRACE (lignes[i].toStdString());
            EXPECT_EQ (lignes[i].trim().upToFirstOccurrenceOf (" ", false, false), publiee[i]["id"].toString());
            EXPECT_TRUE (lignes[i].contains (" " + publiee[i]["texte"].toString() + " "));
            EXPECT_TRUE (lignes[i].endsWith (publiee[i]["nom"].toString()));
            if (publiee[i]["id"] == "mono3")
            {
                EXPECT_TRUE (lignes[i].contains (" 40 % "));
            }
        }
    }

    // An unknown or ambiguous prefix shows nothing. Two clients whose ids share "abc":
    const int c1 = connecter (premierPort()), c2 = connecter (premierPort());
    for (auto [prise, id] : { std::pair { c1, "abc1" }, { c2, "abc2" } })
    {
        const auto octets = bonjourBrut (id, R"([{"id": "x", "nom": "Essai", "texte": ")" + std::string (id) + R"("}])");
        ::send (prise, octets.data(), octets.size(), MSG_NOSIGNAL);
    }
    ASSERT_TRUE (jusquA ([&] { return compte (sortie(), "+ abc") == 2; }));

    // Naming the track a client already has is no change, and prints nothing.
    {
        const auto octets = quilmet::reseau::trame (R"({"type": "piste", "piste": ""})")
                          + quilmet::reseau::trame (R"({"type": "piste", "piste": "Autre"})");
        ::send (c1, octets.data(), octets.size(), MSG_NOSIGNAL);
        EXPECT_TRUE (jusquA ([&] { return sortie().contains ("abc1  piste " + guillemets ("") + juce::String::fromUTF8 (" → ") + guillemets ("Autre")); }));
        EXPECT_FALSE (sortie().contains (juce::String::fromUTF8 (" → ") + guillemets (""))) << sortie();
    }
    for (const char* cible : { "abc", "zzzz" })
    {
        serveur.commande (juce::String ("voir ") + cible);
        EXPECT_TRUE (jusquA ([&] { return erreurs().contains (juce::String::fromUTF8 ("pas d'instance unique pour « ") + cible + juce::String::fromUTF8 (" »")); }))
            << cible;
    }
    serveur.commande ("voir abc2");
    EXPECT_TRUE (jusquA ([&] {
        const auto l = sortie().fromLastOccurrenceOf ("\n  x ", false, false);
        return l.startsWith (" ") && l.upToFirstOccurrenceOf ("\n", false, false).trim().startsWith ("abc2 ")
            && l.upToFirstOccurrenceOf ("\n", false, false).endsWith (" Essai");
    })) << sortie();
    ::close (c1);
    ::close (c2);
    ASSERT_TRUE (jusquA ([&] { return compte (sortie(), "- abc") == 2; }));

    // A track nobody has: refused, sent to no one (the instances' later settings show it).
    serveur.commande ("regler piste:Inconnue mono4 50");
    EXPECT_TRUE (jusquA ([&] { return erreurs().contains (juce::String::fromUTF8 ("rien à régler")); }));

    // By track, in the unit and normalised; a name with a space in quotes;
    // `piste:` alone is the instances without a track.
    serveur.commande ("regler piste:Basse mono1 100");
    EXPECT_TRUE (jusquA ([&] { return valeur (basse1, "mono1") == 100.0f && valeur (basse2, "mono1") == 100.0f; }));
    EXPECT_TRUE (jusquA ([&] { return sortie().contains (juce::String::fromUTF8 ("envoyé à 2 instance(s)")); }));

    serveur.commande ("reglern piste:Voix elargir2 0.25");
    EXPECT_TRUE (jusquA ([&] { return valeur (voix, "elargir2") == 25.0f; }));
    EXPECT_EQ (valeur (voix, "mono1"), 0.0f);

    serveur.commande ("regler \"piste:Grosse caisse\" coupe2 1000");
    EXPECT_TRUE (jusquA ([&] { return valeur (grosseCaisse, "coupe2") == 1000.0f; }));
    EXPECT_EQ (valeur (grosseCaisse, "mono1"), 0.0f);
    EXPECT_EQ (valeur (grosseCaisse, "elargir2"), 0.0f);

    serveur.commande ("reglern piste: mono2 1");
    EXPECT_TRUE (jusquA ([&] { return valeur (sansPiste, "mono2") == 100.0f; }));
    EXPECT_EQ (valeur (sansPiste, "mono1"), 0.0f);
    EXPECT_EQ (valeur (sansPiste, "coupe2"), 800.0f);

    // `reglern` by id: the value is normalised (sent as "brut" it would be
    // clamped to the bottom of the range), and clamped to 0..1.
    auto* coupe1 = basse1.parametres.getParameter ("coupe1");
    serveur.commande ("reglern " + court (basse1) + " coupe1 0.5");
    EXPECT_TRUE (jusquA ([&] { return valeur (basse1, "coupe1") == coupe1->convertFrom0to1 (0.5f); }));
    serveur.commande ("reglern " + court (basse2) + " mono3 1.5");
    EXPECT_TRUE (jusquA ([&] { return valeur (basse2, "mono3") == 100.0f; }));
    serveur.commande ("reglern " + court (basse2) + " mono3 abc");
    EXPECT_TRUE (jusquA ([&] { return erreurs().contains (juce::String::fromUTF8 ("« abc » n'est pas un nombre")); }));
    serveur.commande ("reglern " + court (basse2) + " elargir4 0.5");
    EXPECT_TRUE (jusquA ([&] { return valeur (basse2, "elargir4") == 50.0f; }));
    EXPECT_EQ (valeur (basse2, "mono3"), 100.0f);

    for (auto* p : { &basse1, &basse2 })
    {
        EXPECT_EQ (valeur (*p, "mono4"), 0.0f);
        EXPECT_EQ (valeur (*p, "elargir2"), 0.0f);
        EXPECT_EQ (valeur (*p, "coupe2"), 800.0f);
        EXPECT_EQ (valeur (*p, "mono2"), 0.0f);
    }
    EXPECT_TRUE (jusquA ([&] { return compte (sortie(), juce::String::fromUTF8 ("envoyé à 1 instance(s)")) == 6; })) << sortie();
    EXPECT_EQ (compte (sortie(), juce::String::fromUTF8 ("envoyé à 2 instance(s)")), 1);

    serveur.commande ("quitter");
    EXPECT_EQ (serveur.fin(), 0);
}

TEST (Lien, QuilmetLienRetombeSur47860EtLeDit)
{
    // Which values of QUILMET_PORT_ESSAI make the server fall back to
    // 47860, and say so on stderr. 47860 is the real link's: each server
    // here runs in a network namespace of its own, whose loopback no other
    // program shares.
    const DossierTemporaire sonde;
    const juce::String chemin ("PATH=\"$PATH:/usr/sbin:/sbin\"; export PATH; ");
    {
        essais::Processus essai ("/bin/sh", juce::StringArray { "-c", chemin + "exec unshare -n ip link set lo up" }, sonde.chemin);
        const auto termine = [&] { return juce::File ("/proc/" + juce::String (essai.identifiant()) + "/stat").loadFileAsString()
                                              .fromLastOccurrenceOf (") ", false, false).startsWithChar ('Z'); };
        ASSERT_TRUE (jusquA (termine, 10000));
        const auto e = essai.attendre();
        if (e.code != 0)
            GTEST_SKIP() << "no private network namespace here (unshare -n, then ip link set lo up from iproute2): exit code "
                         << e.code << ", " << e.erreurs;
    }

    const auto avis = juce::String::fromUTF8 ("quilmet-lien : QUILMET_PORT_ESSAI hors de 1025 à 65530, port 47860");
    struct Cas { const char* nom; const char* variable; int port; bool avis; };
    const Cas cas[] {
        { "absente", nullptr, 47860, false },
        { "vide", "", 47860, false },
        { "lettres", "abc", 47860, true },
        { "1024", "1024", 47860, true },
        { "65531", "65531", 47860, true },
        { "négative", "-52410", 47860, true },
        { "qui déborde", "99999999999999999999", 47860, true },
        { "47860 lui-même", "47860", 47860, false },
        { "65530", "65530", 65530, false },
        { "chiffres puis lettres", "50000x", 50000, false },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        const DossierTemporaire dossier;
        const auto variable = c.variable == nullptr ? juce::String ("unset QUILMET_PORT_ESSAI; ")
                                                    : "QUILMET_PORT_ESSAI='" + juce::String (c.variable) + "'; export QUILMET_PORT_ESSAI; ";
        // The server is started only once its namespace's loopback is up.
        Serveur serveur (dossier.chemin, true, chemin + variable, R"(unshare -n sh -c 'ip link set lo up && exec "$0" "$@"' )");
        ASSERT_TRUE (serveur.attendre ([&] (const auto& l) { return compter (l, "evenement", "ecoute") == 1 || serveur.termine(); }))
            << serveur.erreurs.loadFileAsString();
        ASSERT_FALSE (serveur.termine()) << serveur.erreurs.loadFileAsString();

        const auto pid = juce::String (serveur.processus->identifiant());
        std::error_code erreur;
        EXPECT_NE (std::filesystem::read_symlink ("/proc/" + pid.toStdString() + "/ns/net", erreur),
                   std::filesystem::read_symlink ("/proc/self/ns/net", erreur));

        EXPECT_EQ ((int) serveur.lignes().front()["port"], c.port);
        EXPECT_EQ (ecoutesEnBoucleLocale (serveur.processus->identifiant()), std::vector<int> { c.port });
        // Written before the server opens its port: already there.
        EXPECT_EQ (serveur.erreurs.loadFileAsString().contains (avis), c.avis) << serveur.erreurs.loadFileAsString();

        serveur.commande (R"({"commande": "quitter"})");
        EXPECT_EQ (serveur.fin(), 0);
    }
}
