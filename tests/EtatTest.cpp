/*
 * Builds saved-state blocks byte by byte and checks both what the processor writes and what it
 * accepts back. A block is a 4-byte magic, a 4-byte text length, the XML in UTF-8 and one zero
 * byte. The tests compose the XML from small text helpers, wrap it in a block, load it through the
 * processor and compare parameter values with a snapshot or a table. Each table row gets a fresh
 * processor, so no row depends on the one before it.
 */
#include "processor/EtatSauve.h"
#include "processor/OrvanelProcessor.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
    using namespace orvanel::parametres;

    // Stored low byte first, so a block begins 56 43 32 21, the four bytes DispositionDesOctets
    // checks.
    constexpr juce::uint32 MAGIQUE = 0x21324356;

    void ecrire32 (juce::MemoryBlock& bloc, size_t position, juce::uint32 valeur)
    {
        // Swaps on big-endian machines only, so the header bytes are the same everywhere.
        const juce::uint32 le = juce::ByteOrder::swapIfBigEndian (valeur);
        // copyFrom clips at the end of the block and never grows it: the block must have its full
        // size before the header is written.
        bloc.copyFrom (&le, (int) position, 4);
    }

    /** A saved block around any text, with any header. */
    juce::MemoryBlock bloc (const juce::String& texte, juce::uint32 magique = MAGIQUE, std::optional<juce::int32> longueur = {})
    {
        // The header counts UTF-8 bytes, not characters: an "é" counts for two.
        const auto utf8 = texte.toStdString();
        // Zero-filled, and nothing writes the last byte, so it stays the terminator. "bonjour"
        // gives 8 + 7 + 1 = 16 bytes.
        juce::MemoryBlock b (8 + utf8.size() + 1, true);
        ecrire32 (b, 0, magique);
        // A given length changes only what the header claims, never the real size of the block. A
        // negative one keeps its bit pattern: -5 is written as 0xFFFFFFFB.
        ecrire32 (b, 4, (juce::uint32) longueur.value_or ((juce::int32) utf8.size()));
        b.copyFrom (utf8.data(), 8, utf8.size());
        return b;
    }

    /** A block whose text is the given bytes, valid UTF-8 or not. */
    juce::MemoryBlock blocBrut (const std::string& octets)
    {
        // Same layout as bloc, but the bytes never pass through a juce::String, so a zero byte
        // inside the text or a broken UTF-8 sequence arrives unchanged and is counted.
        juce::MemoryBlock b (8 + octets.size() + 1, true);
        ecrire32 (b, 0, MAGIQUE);
        ecrire32 (b, 4, (juce::uint32) octets.size());
        b.copyFrom (octets.data(), 8, octets.size());
        return b;
    }

    // DispositionDesOctets compares this text with a real save character for character, so the
    // declaration, the single space after it and the absence of line breaks all matter.
    juce::String etat (const juce::String& enfants, const juce::String& racine = "ORVANEL")
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + racine + ">" + enfants + "</" + racine + ">";
    }

    // Nothing is escaped: the tests rely on this to place character references in ids and values.
    juce::String param (const char* id, const char* valeur)
    {
        return juce::String ("<PARAM id=\"") + id + "\" value=\"" + valeur + "\"/>";
    }

    void charger (OrvanelProcessor& p, const juce::MemoryBlock& b)
    {
        p.setStateInformation (b.getData(), (int) b.getSize());
    }

    float valeur (OrvanelProcessor& p, const juce::String& id)
    {
        // The raw value is in the parameter's own unit (Hz or percent), not 0 to 1. The id must
        // exist, since the pointer is dereferenced unchecked.
        return p.parametres.getRawParameterValue (id)->load();
    }

    void regler (OrvanelProcessor& p, const juce::String& id, float v)
    {
        auto* param = p.parametres.getParameter (id);
        // The host-facing setter takes 0 to 1, so the real value is converted first.
        param->setValueNotifyingHost (param->convertTo0to1 (v));
    }

    // Values come in the order of ids(), so two snapshots compare as a whole and ids().indexOf
    // finds a parameter's place in them.
    std::vector<float> valeurs (OrvanelProcessor& p)
    {
        std::vector<float> v;
        for (const auto& id : ids())
            v.push_back (valeur (p, id));
        return v;
    }
}

TEST (EtatSauve, DispositionDesOctets)
{
    OrvanelProcessor p;
    regler (p, "coupe1", 95.0f);
    regler (p, "elargir3", 40.0f);

    juce::MemoryBlock b;
    p.getStateInformation (b);
    // Stops here on a short block: the size minus 9 below is unsigned and would wrap.
    ASSERT_GT (b.getSize(), 9u);

    const auto* octets = static_cast<const juce::uint8*> (b.getData());
    EXPECT_EQ (octets[0], 0x56);
    EXPECT_EQ (octets[1], 0x43);
    EXPECT_EQ (octets[2], 0x32);
    EXPECT_EQ (octets[3], 0x21);
    // The stored length leaves out the 8 header bytes and the final zero, hence 9.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (octets + 4), b.getSize() - 9);
    EXPECT_EQ (octets[b.getSize() - 1], 0);

    const auto texte = juce::String::fromUTF8 (reinterpret_cast<const char*> (octets + 8), (int) b.getSize() - 9);
    EXPECT_FALSE (texte.containsAnyOf ("\r\n"));

    // All eleven parameters are written, defaults included, in a fixed order and with one decimal.
    // Only coupe1 and elargir3 were moved.
    const juce::String attendu = etat (param ("coupe1", "95.0") + param ("coupe2", "800.0") + param ("coupe3", "5000.0")
                                       + param ("elargir1", "0.0") + param ("elargir2", "0.0") + param ("elargir3", "40.0")
                                       + param ("elargir4", "0.0") + param ("mono1", "0.0") + param ("mono2", "0.0")
                                       + param ("mono3", "0.0") + param ("mono4", "0.0"));
    EXPECT_EQ (texte, attendu);
}

TEST (EtatSauve, AllerRetour)
{
    OrvanelProcessor p;
    // Eleven different values, so two parameters exchanged on the way would show.
    const float sauves[] { 250, 1200, 9000, 10, 20, 30, 40, 50, 60, 70, 80 };
    for (int i = 0; i < NOMBRE; ++i)
        regler (p, ids()[i], sauves[i]);

    juce::MemoryBlock b;
    p.getStateInformation (b);

    // Moves every parameter off its saved value; otherwise a load that did nothing could pass.
    for (int i = 0; i < NOMBRE; ++i)
        regler (p, ids()[i], i < 3 ? 1000.0f : 1.0f);

    charger (p, b);
    EXPECT_EQ (valeurs (p), std::vector<float> (std::begin (sauves), std::end (sauves)));

    // A fresh instance loads the same values, and a default state gives the defaults.
    OrvanelProcessor q;
    charger (q, b);
    EXPECT_EQ (valeurs (q), valeurs (p));

    OrvanelProcessor defaut, r;
    juce::MemoryBlock bd;
    defaut.getStateInformation (bd);
    // Moved off its default first, so the default state has something to undo.
    regler (r, "coupe2", 3000.0f);
    charger (r, bd);
    EXPECT_EQ (valeurs (r), valeurs (defaut));
}

TEST (EtatSauve, ChargementsPartielsEtBornes)
{
    struct Cas { const char* nom; juce::String texte; std::vector<std::pair<const char*, float>> attendus; };
    // Values outside the range go to the nearest limit (5 to 30, 250 to 100) and others to the
    // parameter's step (1234.5 to 1230). In the last row both references stand for "0", so the
    // value reads 2000, and "mono&#x32;" reads mono2.
    const Cas cas[] {
        { "seulement coupe2", etat (param ("coupe2", "2000.0")), { { "coupe2", 2000.0f } } },
        { "racine en minuscules", etat (param ("mono3", "25.0"), "orvanel"), { { "mono3", 25.0f } } },
        { "sous le minimum", etat (param ("coupe1", "5")), { { "coupe1", 30.0f } } },
        { "au-dessus du maximum", etat (param ("elargir3", "250")), { { "elargir3", 100.0f } } },
        { "valeur ajustée", etat (param ("coupe3", "1234.5")), { { "coupe3", 1230.0f } } },
        { "instruction et texte dans le contenu", "<?xml version=\"1.0\"?> <ORVANEL><?x?>texte" + param ("coupe2", "2000") + "</ORVANEL>",
          { { "coupe2", 2000.0f } } },
        { "éléments plus profonds ignorés", etat ("<GROUPE>" + param ("mono1", "50") + "</GROUPE>" + param ("mono2", "9")), { { "mono2", 9.0f } } },
        { "id inconnu ignoré", etat ("<PARAM id=\"volume\" value=\"3\"/>" + param ("mono1", "7")), { { "mono1", 7.0f } } },
        { "références de caractères", etat (param ("coupe2", "2&#48;&#x30;0") + param ("mono&#x32;", "&#49;") + "<!-- &lt;&gt; -->"),
          { { "coupe2", 2000.0f }, { "mono2", 1.0f } } },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        OrvanelProcessor p;
        // No row names elargir1: it must stay at 12, which fails if a partial state resets the
        // rest to defaults.
        regler (p, "elargir1", 12.0f);
        auto attendu = valeurs (p);

        // Starts from the values before loading and replaces only those the row names; an id
        // listed here must be a known one.
        for (const auto& [id, v] : c.attendus)
            attendu[(size_t) ids().indexOf (id)] = v;

        charger (p, bloc (c.texte));
        EXPECT_EQ (valeurs (p), attendu);
    }
}

TEST (EtatSauve, UneValeurQuiNEstPasUnNombreGardeLaValeurCourante)
{
    // Each text as a PARAM's value: a number (with its value once loaded), or not.
    struct Cas { const char* texte; std::optional<float> lu; };
    // The whole text must be a number, spaces around it aside: "12abc" is refused although it
    // starts with one. "-1e999" overflows to minus infinity and is refused too, not brought to the
    // minimum.
    const Cas cas[] {
        { "abc", {} }, { "", {} }, { " ", {} }, { "1&amp;", {} }, { "12abc", {} }, { "0x10", {} },
        { "1,5", {} }, { "--3", {} }, { "+", {} }, { "nan", {} }, { "inf", {} }, { "-1e999", {} },
        { "1500", 1500.0f }, { " 1500 ", 1500.0f }, { "+1500", 1500.0f }, { "1.5e3", 1500.0f },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.texte);
        OrvanelProcessor p;
        // 1000 is neither the default 800 nor the 1500 of the accepted rows, so keeping, resetting
        // and loading give three different results.
        regler (p, "coupe2", 1000.0f);
        regler (p, "mono1", 20.0f);

        const auto texte = etat (param ("coupe2", c.texte) + param ("mono1", "7"));

        charger (p, bloc (texte));
        EXPECT_EQ (valeur (p, "coupe2"), c.lu.value_or (1000.0f));
        EXPECT_EQ (valeur (p, "mono1"), 7.0f);     // the rest of the state still loads
    }
}

TEST (EtatSauve, VerdictDesBlocs)
{
    using orvanel::etat::Verdict;
    const auto valide = etat (param ("coupe2", "2000.0"));
    auto tronque = bloc (valide);
    // The header still claims the full length, now more than the block holds.
    tronque.setSize (tronque.getSize() / 2);

    struct Cas { const char* nom; juce::MemoryBlock b; Verdict verdict; };
    // A wrong header or another root is etranger; a right header over text that is cut or is no
    // XML is abime; a right root without a usable setting is sansReglage. A known id without a
    // value still counts as lu.
    const Cas cas[] {
        { "valide", bloc (valide), Verdict::lu },
        { "paramètre sans valeur", bloc (etat ("<PARAM id=\"mono2\"/>")), Verdict::lu },
        { "vide", juce::MemoryBlock(), Verdict::vide },
        { "autre format", juce::MemoryBlock ("bonjour tout le monde", 21), Verdict::etranger },
        { "état d'un autre plug-in", bloc (etat (param ("gain", "1"), "AUTRE")), Verdict::etranger },
        { "coupé en deux", tronque, Verdict::abime },
        { "pas du XML", bloc ("bonjour"), Verdict::abime },
        { "aucun paramètre", bloc (etat ("")), Verdict::sansReglage },
        { "seulement des inconnus", bloc (etat (param ("volume", "3"))), Verdict::sansReglage },
        { "seulement des non-nombres", bloc (etat (param ("coupe2", "abc") + param ("mono1", "nan"))), Verdict::sansReglage },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        OrvanelProcessor p;
        regler (p, "coupe2", 1000.0f);
        // Taken before lire, so the comparison below also catches a change made by lire itself.
        const auto avant = valeurs (p);
        const auto lecture = orvanel::etat::lire (c.b.getData(), (int) c.b.getSize(), p.parametres);
        EXPECT_EQ (lecture.verdict, c.verdict);

        // What the processor loads of a block that holds no usable setting is nothing.
        if (c.verdict != Verdict::lu)
        {
            charger (p, c.b);
            EXPECT_EQ (valeurs (p), avant);
        }
    }
}

TEST (EtatSauve, BlocsMalFormesIgnores)
{
    const auto valide = etat (param ("coupe2", "2000.0"));
    auto tronque = bloc (valide);
    // Leaves the header alone, announcing text that is not there.
    tronque.setSize (8);

    struct Cas { const char* nom; juce::MemoryBlock b; };
    const Cas cas[] {
        { "vide", juce::MemoryBlock() },
        { "huit octets", tronque },
        { "mauvais magique", bloc (valide, 0x21324357) },
        { "longueur nulle", bloc (valide, MAGIQUE, 0) },
        { "longueur négative", bloc (valide, MAGIQUE, -5) },
        { "longueur coupant le XML", bloc (valide, MAGIQUE, 30) },
        { "XML illisible", bloc ("<?xml version=\"1.0\"?> <ORVANEL><PARAM id=") },
        { "pas du XML", bloc ("bonjour") },
        { "mauvaise racine", bloc (etat (param ("coupe2", "2000.0"), "AUTRE")) },
        { "racine jamais fermée", blocBrut ("<ORVANEL><PARAM id=\"coupe2\" value=\"2000\"/>") },
        { "deux racines", blocBrut ("<ORVANEL/><ORVANEL><PARAM id=\"coupe2\" value=\"2000\"/></ORVANEL>") },
        { "octet nul dans le texte", blocBrut (std::string ("<ORVANEL><PARAM id=\"coupe2\" value=\"2000\"/>") + '\0' + "</ORVANEL>") },
        { "latin-1 déclaré", blocBrut ("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><ORVANEL a=\"\xe9\"><PARAM id=\"coupe2\" value=\"2000\"/></ORVANEL>") },
        { "entités d'une déclaration de type", blocBrut ("<!DOCTYPE ORVANEL [<!ENTITY v \"2000\">]><ORVANEL><PARAM id=\"coupe2\" value=\"&v;\"/></ORVANEL>") },
        { "cent mille niveaux", [] { std::string t = "<ORVANEL><PARAM id=\"coupe2\" value=\"2000\"/>"; for (int i = 0; i < 100000; ++i) t += "<a>"; return blocBrut (t); }() },
        { "instruction minimale", blocBrut ("<OR><?" "?>u") },
        { "UTF-8 invalide", blocBrut ("<ORVANEL><PARAM id=\"coupe2\" value=\"2000\"/\xff\xff\xff\xff\xff\xff>") },
        { "référence hexadécimale au bout", blocBrut ("<ORVANEL><PARAM id=\"coupe2\" value=\"2000\"/>&#x") },
        { "référence hexadécimale coupée", blocBrut ("<ORVANEL>&#X<PARAM id=\"coupe2\" value=\"2000\"/></ORVANEL>") },
        { "référence dans un attribut", blocBrut ("<ORVANEL><PARAM id=\"coupe2\" value=\"&#x") },
        { "référence décimale sans fin", blocBrut ("<ORVANEL><PARAM id=\"coupe2\" value=\"2000\"/>&#1234567890123;</ORVANEL>") },
        { "esperluette seule", blocBrut ("<ORVANEL>&&&&<PARAM id=\"coupe2\" value=\"2000\"/></ORVANEL>") },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        OrvanelProcessor p;
        // Off its default, so a refused block that reset the parameters would be noticed as well
        // as one that loaded.
        regler (p, "mono4", 33.0f);
        const auto avant = valeurs (p);
        charger (p, c.b);
        EXPECT_EQ (valeurs (p), avant);
    }

    // A length beyond the block tells a block cut short, even where what remains parses.
    OrvanelProcessor p;
    // The XML inside is whole and would give 2000; 800 is the default of this fresh instance, so
    // the length alone must cause the refusal.
    charger (p, bloc (valide, MAGIQUE, 1 << 30));
    EXPECT_EQ (valeur (p, "coupe2"), 800.0f);

    // No data, whatever size the host claims.
    for (const int taille : { 0, 9, 4096 })
    {
        OrvanelProcessor q;
        // 9 and 4096 are sizes a real block could have, so the null pointer has to be caught by
        // itself and not through the size.
        q.setStateInformation (nullptr, taille);
        EXPECT_EQ (valeur (q, "coupe2"), 800.0f) << taille;
    }
}
