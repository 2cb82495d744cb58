// Values that are not numbers (NaN, infinities, literals too large for any
// float) arriving by every path a parameter value comes in: none of them
// becomes a parameter's value, and the audio stays finite.

#include "processor/OrvanelProcessor.h"
#include "support/Editeur.h"
#include "support/Gestes.h"
#include "support/Signaux.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace
{
    constexpr float NAN_F = std::numeric_limits<float>::quiet_NaN();
    constexpr float INF_F = std::numeric_limits<float>::infinity();

    float valeur (OrvanelProcessor& p, const juce::String& id) { return p.parametres.getRawParameterValue (id)->load(); }

    void regler (OrvanelProcessor& p, const juce::String& id, float v)
    {
        auto* param = p.parametres.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (v));
    }

    /** Plays half a second of wide noise through the processor in blocks of
        512; true when every output sample is finite. */
    bool sortieFinie (OrvanelProcessor& p)
    {
        bool finie = true;
        essais::jouer (p, essais::bruitParBande (48000, 0.5, { 1, 1, 1, 1 }, { 0.3, 0.3, 0.3, 0.3 }),
                       [&finie] (const juce::AudioBuffer<float>& bloc)
                       {
                           for (int c = 0; c < bloc.getNumChannels(); ++c)
                               for (int i = 0; i < bloc.getNumSamples(); ++i)
                                   finie = finie && std::isfinite (bloc.getSample (c, i));
                       });
        return finie;
    }

    juce::MemoryBlock etatAvec (const juce::String& id, const juce::String& texte)
    {
        juce::XmlElement racine ("ORVANEL");
        auto* enfant = racine.createNewChildElement ("PARAM");
        enfant->setAttribute ("id", id);
        enfant->setAttribute ("value", texte);

        juce::MemoryBlock bloc;
        juce::AudioProcessor::copyXmlToBinary (racine, bloc);
        return bloc;
    }

    juce::String texteDe (float v)
    {
        if (std::isnan (v))
            return "nan";

        return v > 0 ? "inf" : "-inf";
    }

    /** One way a value reaches a parameter, as the outside world uses it. */
    struct Chemin
    {
        const char* nom;
        std::function<void (OrvanelProcessor&, const juce::String& id, float)> poser;

        // A normalised value from a host is clamped to 0..1 by the framework
        // before any parameter code sees it, like 1.5 or -0.5: an infinity
        // there gives the end of the range. NaN has no side to clamp to.
        bool normalise = false;
    };

    const Chemin CHEMINS[] {
        { "hôte VST3 : valeur normalisée", [] (OrvanelProcessor& p, const juce::String& id, float v)
          {
              p.parametres.getParameter (id)->setValueNotifyingHost (v);
          }, true },
        { "hôte LV2 : valeur brute", [] (OrvanelProcessor& p, const juce::String& id, float v)
          {
              auto* param = p.parametres.getParameter (id);
              param->setValueNotifyingHost (param->convertTo0to1 (v));
          } },
        { "état sauvé (texte)", [] (OrvanelProcessor& p, const juce::String& id, float v)
          {
              const auto bloc = etatAvec (id, texteDe (v));
              p.setStateInformation (bloc.getData(), (int) bloc.getSize());
          } },
        { "état sauvé (1e999)", [] (OrvanelProcessor& p, const juce::String& id, float v)
          {
              const auto bloc = etatAvec (id, v < 0 ? "-1e999" : "1e999");
              p.setStateInformation (bloc.getData(), (int) bloc.getSize());
          } },
        { "lien : valeur", [] (OrvanelProcessor& p, const juce::String& id, float v)
          {
              // What the connection hands over on the message thread.
              p.membre.recevoir (juce::JSON::parse (R"({"type": "regler", "parametre": ")" + id + R"(", "valeur": ")" + texteDe (v) + "\"}"));
          } },
        { "lien : brut", [] (OrvanelProcessor& p, const juce::String& id, float v)
          {
              p.membre.recevoir (juce::JSON::parse (R"({"type": "regler", "parametre": ")" + id + R"(", "brut": ")" + texteDe (v) + "\"}"));
          } },
        { "lien : brut 1e999", [] (OrvanelProcessor& p, const juce::String& id, float v)
          {
              p.membre.recevoir (juce::JSON::parse (R"({"type": "regler", "parametre": ")" + id + R"(", "brut": )" + (v < 0 ? "-1e999" : "1e999") + "}"));
          } },
        { "Auto : valeurs posées", [] (OrvanelProcessor& p, const juce::String& id, float v)
          {
              p.reglageAuto.arbre = &p.parametres;
              p.reglageAuto.poser ({ { id, v } });
          } },
    };
}

TEST (NonFini, AucunCheminNeDonneUneValeurNonFinie)
{
    // A value per parameter kind, off its default, and another band active so
    // that a NaN gain would reach the output.
    struct Depart { const char* id; float valeur; };
    const Depart departs[] { { "coupe1", 250.0f }, { "coupe3", 9000.0f }, { "elargir3", 50.0f }, { "mono2", 40.0f } };

    for (const auto& chemin : CHEMINS)
    {
        for (const auto& depart : departs)
        {
            for (const float v : { NAN_F, INF_F, -INF_F })
            {
                SCOPED_TRACE (juce::String::fromUTF8 (chemin.nom) + " / " + depart.id + " / " + texteDe (v));
                OrvanelProcessor p;
                p.prepareToPlay (48000, 512);
                regler (p, depart.id, depart.valeur);
                regler (p, "elargir1", 30.0f);

                essais::Gestes gestes;
                auto* param = p.parametres.getParameter (depart.id);
                param->addListener (&gestes);

                chemin.poser (p, depart.id, v);

                const auto& plage = param->getNormalisableRange();
                const float attendu = ! chemin.normalise || std::isnan (v) ? depart.valeur
                                                                           : (v > 0 ? plage.end : plage.start);
                EXPECT_EQ (valeur (p, depart.id), attendu);
                EXPECT_TRUE (std::isfinite (param->getValue()));
                EXPECT_EQ (param->convertFrom0to1 (param->getValue()), attendu);
                EXPECT_EQ (gestes.debuts.load(), 0);

                EXPECT_TRUE (sortieFinie (p));
                param->removeListener (&gestes);
            }
        }
    }
}

TEST (NonFini, LesValeursFiniesPassentToujours)
{
    // The guard changes nothing for real values: out of range is clamped,
    // beyond a float's range too, exactly as before.
    OrvanelProcessor p;
    regler (p, "elargir3", 1.0e30f);
    EXPECT_EQ (valeur (p, "elargir3"), 100.0f);

    const auto bloc = etatAvec ("coupe2", "1e39");
    p.setStateInformation (bloc.getData(), (int) bloc.getSize());
    EXPECT_EQ (valeur (p, "coupe2"), 8000.0f);

    p.membre.recevoir (juce::JSON::parse (R"({"type": "regler", "parametre": "mono1", "brut": 1e300})"));
    EXPECT_EQ (valeur (p, "mono1"), 100.0f);

    p.membre.recevoir (juce::JSON::parse (R"({"type": "regler", "parametre": "mono1", "valeur": "0.25"})"));
    EXPECT_EQ (valeur (p, "mono1"), 25.0f);
}

TEST (NonFini, LEtatSauveApresUnChargementRefuseEstPropre)
{
    // The refused value does not linger in the state either: the next save
    // holds the value the parameter kept.
    OrvanelProcessor p;
    regler (p, "mono4", 70.0f);
    const auto bloc = etatAvec ("mono4", "nan");
    p.setStateInformation (bloc.getData(), (int) bloc.getSize());

    juce::MemoryBlock sauve;
    p.getStateInformation (sauve);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (sauve.getData(), (int) sauve.getSize());
    ASSERT_NE (xml, nullptr);

    auto* enfant = xml->getChildByAttribute ("id", "mono4");
    ASSERT_NE (enfant, nullptr);
    EXPECT_EQ (enfant->getDoubleAttribute ("value"), 70.0);
}

TEST (NonFini, TexteDeFrequence)
{
    for (const float hz : { NAN_F, INF_F, -INF_F })
        EXPECT_EQ (OrvanelProcessor::texteHz (hz), juce::String::fromUTF8 ("– Hz")) << hz;

    // Far below zero rounds without overflowing.
    EXPECT_EQ (OrvanelProcessor::texteHz (-1.0e30f), "-1000000000 Hz");
}
