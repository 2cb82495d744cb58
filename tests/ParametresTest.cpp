/*
 * Checks the plug-in's eleven parameters as a host sees them: identity and order, ranges,
 * rounding, defaults, and the texts written and read back. Every test builds its own
 * OrvanelProcessor, so no setting passes from one test to another. Values travel between real
 * units (Hz or %) and the host's 0 to 1 position, and because real values are snapped to legal
 * steps, they can be compared exactly with EXPECT_EQ. Only raw positions on a range need a
 * tolerance.
 */
#include "processor/OrvanelProcessor.h"
#include "support/Texte.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using namespace orvanel::parametres;

    // Pass only IDs of float parameters: the result is dereferenced right after the check.
    // ASSERT_NE would not compile here, since it returns void from the function, so a wrong ID is
    // reported by EXPECT_NE.
    juce::AudioParameterFloat& parametre (OrvanelProcessor& p, const juce::String& id)
    {
        auto* param = dynamic_cast<juce::AudioParameterFloat*> (p.parametres.getParameter (id));
        EXPECT_NE (param, nullptr) << id;
        return *param;
    }

    using essais::utf8;

    // What the host calls: these are private in AudioParameterFloat itself.
    juce::AudioProcessorParameter& hote (juce::AudioParameterFloat& p) { return p; }
}

TEST (Parametres, OrdreNomsEtLibelles)
{
    OrvanelProcessor p;
    const auto& params = p.getParameters();
    // Fatal, because the loop below indexes the host's list and the table together up to NOMBRE.
    ASSERT_EQ (params.size(), NOMBRE);

    const char* const attendus[][3] {
        { "coupe1", "Limite grave / bas-médium", "" },
        { "coupe2", "Limite bas-médium / haut-médium", "" },
        { "coupe3", "Limite haut-médium / aigu", "" },
        { "elargir1", "Grave : élargir", "%" },
        { "mono1", "Grave : mono", "%" },
        { "elargir2", "Bas-médium : élargir", "%" },
        { "mono2", "Bas-médium : mono", "%" },
        { "elargir3", "Haut-médium : élargir", "%" },
        { "mono3", "Haut-médium : mono", "%" },
        { "elargir4", "Aigu : élargir", "%" },
        { "mono4", "Aigu : mono", "%" },
    };

    for (int i = 0; i < NOMBRE; ++i)
    {
        auto* param = dynamic_cast<juce::AudioParameterFloat*> (params[i]);
        ASSERT_NE (param, nullptr);
        SCOPED_TRACE (attendus[i][0]);
        EXPECT_EQ (param->getParameterID(), attendus[i][0]);
        EXPECT_EQ (param->getVersionHint(), 1);
        // The names hold accents, so they go through utf8; the IDs and labels are plain ASCII and
        // compare directly. 100 is a length limit longer than any of these names.
        EXPECT_EQ (param->getName (100), utf8 (attendus[i][1]));
        EXPECT_EQ (param->getLabel(), attendus[i][2]);
        EXPECT_TRUE (param->isAutomatable());
        EXPECT_FALSE (param->isMetaParameter());
        // ids() must stay in the same order as the processor's parameter list.
        EXPECT_EQ (ids()[i], attendus[i][0]);
    }
}

TEST (Parametres, ExtremitesEtBornes)
{
    // The ranges users and hosts are told about: 30 Hz – 2 kHz,
    // 100 Hz – 8 kHz, 500 Hz – 16 kHz, and 0 – 100 % for every amount.
    struct Cas { const char* id; float min, max; bool logarithmique; };
    const Cas cas[] {
        { "coupe1", 30, 2000, true },  { "coupe2", 100, 8000, true },  { "coupe3", 500, 16000, true },
        { "elargir1", 0, 100, false }, { "mono1", 0, 100, false },     { "elargir2", 0, 100, false },
        { "mono2", 0, 100, false },    { "elargir3", 0, 100, false },  { "mono3", 0, 100, false },
        { "elargir4", 0, 100, false }, { "mono4", 0, 100, false },
    };

    OrvanelProcessor p;

    for (const auto& c : cas)
    {
        auto& param = parametre (p, c.id);
        SCOPED_TRACE (c.id);
        EXPECT_EQ (param.convertFrom0to1 (0.0f), c.min);
        EXPECT_EQ (param.convertFrom0to1 (1.0f), c.max);
        // 20 below the minimum still leaves a positive frequency for every cut (30 - 20 = 10 Hz),
        // so the logarithm stays defined.
        EXPECT_EQ (param.convertTo0to1 (c.min - 20.0f), 0.0f);
        EXPECT_EQ (param.convertTo0to1 (c.max * 3.0f), 1.0f);
        EXPECT_EQ (param.convertFrom0to1 (-0.5f), c.min);
        EXPECT_EQ (param.convertFrom0to1 (1.5f), c.max);

        // What the tool and the Auto's values go through: clamped to the same ends.
        EXPECT_EQ (ajuster (c.id, c.min - 1.0f), c.min);
        EXPECT_EQ (ajuster (c.id, c.max + 1000.0f), c.max);

        // Limits are logarithmic: the geometric middle sits at 0.5.
        const auto milieu = c.logarithmique ? std::sqrt (c.min * c.max) : 0.5f * (c.min + c.max);
        // Asks the range itself, because the parameter's own conversion snaps first. The middle of
        // 30 to 2000 is about 244.95 Hz; snapped to 245 it would sit some 5e-5 away from 0.5,
        // outside the tolerance.
        EXPECT_NEAR (param.getNormalisableRange().convertTo0to1 (milieu), 0.5f, 1e-6f);
    }
}

TEST (Parametres, AjustementDesCoupes)
{
    OrvanelProcessor p;
    const auto& plage = parametre (p, "coupe3").getNormalisableRange(); // 500..16000

    struct Cas { float entree, attendu; };
    // Steps are 1 Hz below 1000 and 10 Hz from there up, with halves going up: 600.5 gives 601,
    // 1004 falls back to 1000 and 1005 climbs to 1010. Out of range inputs stop at the ends, 500
    // and 16000.
    for (const Cas c : { Cas { 999.4f, 999.0f }, Cas { 999.6f, 1000.0f }, Cas { 1004.0f, 1000.0f },
                         Cas { 1005.0f, 1010.0f }, Cas { 15996.0f, 16000.0f }, Cas { 17000.0f, 16000.0f },
                         Cas { 600.5f, 601.0f }, Cas { 12.0f, 500.0f } })
        EXPECT_EQ (plage.snapToLegalValue (c.entree), c.attendu) << c.entree;

    // Values set through the parameter are always legal, whatever the normalised position.
    auto& coupe2 = parametre (p, "coupe2");
    // An uneven step, so that positions fall between legal values. The last one tried is about
    // 0.986; position 1 is covered by ExtremitesEtBornes.
    for (float n = 0.0f; n <= 1.0f; n += 0.0137f)
    {
        const float v = coupe2.convertFrom0to1 (n);
        const float pas = v < 1000.0f ? 1.0f : 10.0f;
        EXPECT_EQ (std::fmod (v, pas), 0.0f) << v;
    }
}

TEST (Parametres, DefautsEtRetourAuDefaut)
{
    OrvanelProcessor p;
    // Defaults at their place on each documented log range.
    struct Defaut { float defaut, min, max; };
    // Indexed by cut number: one row per cut, in the order of idCoupe.
    const Defaut defauts[] { { 120, 30, 2000 }, { 800, 100, 8000 }, { 5000, 500, 16000 } };

    for (int i = 0; i < NOMBRE_COUPES; ++i)
    {
        auto& param = parametre (p, idCoupe (i));
        const auto [defaut, min, max] = defauts[i];
        // For the first cut: log (120 / 30) / log (2000 / 30), about 0.330.
        const auto attendu = std::log (defaut / min) / std::log (max / min);
        EXPECT_NEAR (hote (param).getDefaultValue(), attendu, 1e-6f);
        EXPECT_EQ (param.get(), defaut);

        param.setValueNotifyingHost (0.9f);
        // Proves the parameter really moved, otherwise the return to the default below would pass
        // without testing anything.
        ASSERT_NE (param.get(), defaut);
        param.setValueNotifyingHost (hote (param).getDefaultValue());
        // Exact although the position went through a logarithm and back: snapping absorbs the
        // float error.
        EXPECT_EQ (param.get(), defaut);
    }

    for (int b = 0; b < NOMBRE_BANDES; ++b)
    {
        EXPECT_EQ (parametre (p, idElargir (b)).get(), 0.0f);
        EXPECT_EQ (parametre (p, idMono (b)).get(), 0.0f);
    }

    const auto r = p.lireReglages();
    EXPECT_EQ (r.coupes[0], 120.0f);
    EXPECT_EQ (r.coupes[2], 5000.0f);
}

TEST (Parametres, TexteVersValeur)
{
    // What a host's text field hands over: the parameter's own texts and
    // what a French user types. A text that is no value keeps the setting.
    struct Cas { const char* id; const char* texte; float attendu; };
    // Comma and point both mark decimals, and a space is accepted between thousands ("12 000") but
    // not in "1 2". Numbers beyond the range are clamped: "5 kHz" gives 2000 on coupe1. For a cut,
    // zero and negative numbers count as no value, so "0" keeps 800 instead of going to the
    // minimum of 100, whereas "-5" on an amount gives 0.
    const Cas cas[] {
        { "coupe3", "2,5 kHz", 2500 },    { "coupe3", "5,0 kHz", 5000 },   { "coupe2", "2500", 2500 },
        { "coupe2", "1,2 k", 1200 },      { "coupe2", "1.2 kHz", 1200 },   { "coupe2", "1200 Hz", 1200 },
        { "coupe2", " 250hz ", 250 },     { "coupe2", "1,23 KHZ", 1230 },  { "coupe3", "12 000", 12000 },
        { "coupe3", "12,34 kHz", 12340 }, { "coupe1", ",5 k", 500 },       { "coupe1", "99,6", 100 },
        { "coupe1", "5 kHz", 2000 },      { "coupe3", "20", 500 },         { "coupe1", "1e3", 120 },
        { "coupe2", "", 800 },            { "coupe2", "abc", 800 },        { "coupe2", "-100", 800 },
        { "coupe2", "0", 800 },           { "coupe2", "1,2 MHz", 800 },    { "coupe2", "1 2", 800 },
        { "coupe2", "1,2,3", 800 },       { "coupe2", "nan", 800 },        { "coupe2", "1e40 k", 800 },
        { "coupe2", "1000 %", 800 },      { "coupe2", "k", 800 },
        { "mono2", "42.4", 42 },          { "mono2", "35 %", 35 },         { "mono2", "35,5", 36 },
        { "elargir1", "+35 %", 35 },      { "mono2", "250", 100 },         { "mono2", "-5", 0 },
        { "mono2", "0 %", 0 },            { "mono2", "", 0 },              { "mono2", "mono pur", 0 },
        { "mono2", "35 Hz", 0 },          { "mono2", "%", 0 },             { "elargir1", "3 5", 0 },
    };

    for (const auto& c : cas)
    {
        // A fresh processor holds the defaults, so a refused text shows up as 800 for coupe2, 120
        // for coupe1 and 0 for an amount.
        OrvanelProcessor p;
        auto& param = parametre (p, c.id);
        EXPECT_EQ (param.convertFrom0to1 (hote (param).getValueForText (utf8 (c.texte))), c.attendu) << c.id << " \"" << c.texte << "\"";
    }
}

TEST (Parametres, TexteRelitLaValeur)
{
    // Every value a parameter can hold, written by the parameter and read
    // back by it as a host does, is the same value.
    OrvanelProcessor p;

    for (auto* brut : p.getParameters())
    {
        auto& param = *dynamic_cast<juce::AudioParameterFloat*> (brut);
        const auto& plage = param.getNormalisableRange();

        for (int i = 0; i <= 2000; ++i)
        {
            // Snapped first, since only legal values are expected to survive the trip. Halfway, i
            // = 1000, an amount gives 50 and coupe3 gives 2830, from about 2828.4.
            const float v = plage.snapToLegalValue (plage.convertFrom0to1 ((float) i / 2000.0f));
            const float normalise = param.convertTo0to1 (v);
            const auto texte = hote (param).getText (normalise, 32);
            // Fatal, so that one broken format stops at its first value instead of failing up to
            // 2001 times per parameter.
            ASSERT_EQ (param.convertFrom0to1 (hote (param).getValueForText (texte)), v) << param.getParameterID() << " " << texte;
        }
    }
}

TEST (Parametres, Textes)
{
    struct Cas { float hz; const char* texte; };
    // The unit is chosen before rounding: 999.5 is still under 1000, hence "1000 Hz", while 1000
    // gives "1,0 kHz". Likewise 9995 keeps one decimal, "10,0 kHz", and 10000 drops it.
    for (const Cas c : { Cas { 120, "120 Hz" }, Cas { 800, "800 Hz" }, Cas { 999.4f, "999 Hz" },
                         Cas { 999.5f, "1000 Hz" }, Cas { 1000, "1,0 kHz" }, Cas { 1200, "1,2 kHz" },
                         Cas { 5000, "5,0 kHz" }, Cas { 1230, "1,23 kHz" }, Cas { 9990, "9,99 kHz" },
                         Cas { 9995, "10,0 kHz" }, Cas { 10000, "10 kHz" },
                         Cas { 12340, "12,34 kHz" }, Cas { 16000, "16 kHz" }, Cas { 30, "30 Hz" } })
        EXPECT_EQ (OrvanelProcessor::texteHz (c.hz), c.texte) << c.hz;

    OrvanelProcessor p;
    EXPECT_EQ (parametre (p, "coupe2").getCurrentValueAsText(), "800 Hz");
    // The text has six characters although the host allows four: it comes back whole, unit
    // included.
    EXPECT_EQ (hote (parametre (p, "coupe3")).getText (1.0f, 4), "16 kHz");

    auto& elargir = parametre (p, "elargir4");
    elargir.setValueNotifyingHost (elargir.convertTo0to1 (35.0f));
    // No "%" in the text, because an amount's label carries it. Cuts do the reverse: empty label,
    // unit in the text.
    EXPECT_EQ (elargir.getCurrentValueAsText(), "35");
}

TEST (Parametres, CoupesDansNImporteQuelOrdre)
{
    OrvanelProcessor p;
    auto& coupe1 = parametre (p, "coupe1");
    auto& coupe2 = parametre (p, "coupe2");
    coupe1.setValueNotifyingHost (coupe1.convertTo0to1 (2000.0f));
    coupe2.setValueNotifyingHost (coupe2.convertTo0to1 (100.0f));

    // The cuts are crossed here, 2000 Hz below 100 Hz in rank, and lireReglages returns them as
    // set, neither sorted nor pushed apart. Code that reads them must accept this order.
    const auto r = p.lireReglages();
    EXPECT_EQ (r.coupes[0], 2000.0f);
    EXPECT_EQ (r.coupes[1], 100.0f);
}
