#include "Parametres.h"

#include "OrvanelProcessor.h"
#include "Saisie.h"
#include "engine/Reglages.h"

#include <cmath>

namespace orvanel::parametres
{
namespace
{
    // Crossover limits are edited on a logarithmic scale and snap to whole
    // hertz below 1 kHz, to multiples of 10 Hz above: what a user can read
    // off the text is exactly what the engine gets.
    juce::NormalisableRange<float> plageLog (float min, float max)
    {
        auto depuisNormalise = [] (float debut, float fin, float p)
        {
            return debut * std::pow (fin / debut, p);
        };

        auto versNormalise = [] (float debut, float fin, float valeur)
        {
            const auto v = juce::jlimit (debut, fin, valeur);
            return std::log (v / debut) / std::log (fin / debut);
        };

        auto arrondir = [] (float debut, float fin, float valeur)
        {
            const auto arrondi = valeur < 1000.0f ? std::round (valeur)
                                                  : std::round (valeur / 10.0f) * 10.0f;
            return juce::jlimit (debut, fin, arrondi);
        };

        return { min, max, depuisNormalise, versNormalise, arrondir };
    }

    juce::AudioParameterFloatAttributes reglages()
    {
        return juce::AudioParameterFloatAttributes()
            .withStringFromValueFunction ([] (float valeur, int) { return OrvanelProcessor::texteHz (valeur); });
    }

    juce::String nomBande (int bande, const char* suffixe)
    {
        return juce::String::fromUTF8 (NOMS_BANDES[bande]) + juce::String::fromUTF8 (suffixe);
    }

    const char* const NOMS_COUPES[NOMBRE_COUPES] {
        "Limite grave / bas-médium",
        "Limite bas-médium / haut-médium",
        "Limite haut-médium / aigu",
    };

    juce::NormalisableRange<float> plageMontant() { return { 0.0f, 100.0f, 1.0f }; }

    using Lecture = std::optional<float> (*) (const juce::String&);

    /** A float parameter that never takes a value that is not finite, and
        reads back its own text.

        A host's broken automation, a damaged saved state or a link message can
        hand over NaN or an infinity, and the framework's conversions pass it
        straight through to the value the audio thread reads. Here each
        conversion of the range maps such an input to the value the parameter
        already holds, so it simply keeps that value. Finite inputs take the
        given range's own conversions, bit for bit.

        A host's text field reads what the parameter writes ("5,0 kHz") and
        what a French user types ("1,2 k", "35 %"); text that is no value
        leaves the parameter as it is. */
    class ParametreFini final : public juce::AudioParameterFloat
    {
    public:
        ParametreFini (const juce::String& id, const juce::String& nom, const juce::NormalisableRange<float>& plage,
                       float defaut, const juce::AudioParameterFloatAttributes& attributs, Lecture l)
            : juce::AudioParameterFloat (juce::ParameterID { id, 1 }, nom, plage, defaut, attributs),
              lecture (l)
        {
            range = garder (plage);
        }

        float getValueForText (const juce::String& texte) const override
        {
            const auto valeur = lecture (texte);
            return convertTo0to1 (valeur ? juce::jlimit (range.start, range.end, *valeur) : get());
        }

    private:
        const Lecture lecture;

        juce::NormalisableRange<float> garder (const juce::NormalisableRange<float>& plage)
        {
            juce::NormalisableRange<float> gardee {
                plage.start, plage.end,
                [this, plage] (float, float, float p) { return std::isfinite (p) ? plage.convertFrom0to1 (p) : get(); },
                [this, plage] (float, float, float v) { return plage.convertTo0to1 (std::isfinite (v) ? v : get()); },
                [this, plage] (float, float, float v) { return std::isfinite (v) ? plage.snapToLegalValue (v) : get(); }
            };

            // The step count the host sees comes from the interval.
            gardee.interval = plage.interval;
            return gardee;
        }
    };

    std::unique_ptr<juce::AudioParameterFloat> parametre (const juce::String& id, const juce::String& nom,
                                                          const juce::NormalisableRange<float>& plage, float defaut,
                                                          const juce::AudioParameterFloatAttributes& attributs, Lecture lecture)
    {
        return std::make_unique<ParametreFini> (id, nom, plage, defaut, attributs, lecture);
    }
}

juce::String idCoupe (int index)    { return "coupe" + juce::String (index + 1); }
juce::String idElargir (int bande)  { return "elargir" + juce::String (bande + 1); }
juce::String idMono (int bande)     { return "mono" + juce::String (bande + 1); }

const juce::StringArray& ids()
{
    static const juce::StringArray liste = []
    {
        juce::StringArray l;

        for (int i = 0; i < NOMBRE_COUPES; ++i)
            l.add (idCoupe (i));

        for (int b = 0; b < NOMBRE_BANDES; ++b)
        {
            l.add (idElargir (b));
            l.add (idMono (b));
        }

        return l;
    }();

    return liste;
}

const juce::StringArray& noms()
{
    static const juce::StringArray liste = []
    {
        juce::StringArray l;

        for (int i = 0; i < NOMBRE_COUPES; ++i)
            l.add (juce::String::fromUTF8 (NOMS_COUPES[i]));

        for (int b = 0; b < NOMBRE_BANDES; ++b)
        {
            l.add (nomBande (b, " : élargir"));
            l.add (nomBande (b, " : mono"));
        }

        return l;
    }();

    return liste;
}

juce::AudioProcessorValueTreeState::ParameterLayout creerDisposition()
{
    juce::AudioProcessorValueTreeState::ParameterLayout disposition;

    for (int i = 0; i < NOMBRE_COUPES; ++i)
        disposition.add (parametre (idCoupe (i), noms()[i], plageLog (COUPE_MIN[i], COUPE_MAX[i]),
                                    autostereo::COUPES[i], reglages(), &saisie::frequence));

    for (int i = NOMBRE_COUPES; i < NOMBRE; ++i)
        disposition.add (parametre (ids()[i], noms()[i], plageMontant(), 0.0f,
                                    juce::AudioParameterFloatAttributes().withLabel ("%"), &saisie::pourcentage));

    return disposition;
}

juce::NormalisableRange<float> plage (const juce::String& id)
{
    for (int i = 0; i < NOMBRE_COUPES; ++i)
        if (id == idCoupe (i))
            return plageLog (COUPE_MIN[i], COUPE_MAX[i]);

    return plageMontant();
}

float ajuster (const juce::String& id, float valeur)
{
    // The same conversions as AudioParameterFloat: snap on the way in and out.
    const auto p = plage (id);
    const float normalise = p.convertTo0to1 (p.snapToLegalValue (valeur));
    return p.snapToLegalValue (p.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalise)));
}

bool memes (const Valeurs& a, const Valeurs& b)
{
    // The ranges' mappings, made once.
    static const auto plages = []
    {
        std::array<juce::NormalisableRange<float>, NOMBRE> p;

        for (size_t i = 0; i < p.size(); ++i)
            p[i] = plage (ids()[(int) i]);

        return p;
    }();

    for (size_t i = 0; i < a.size(); ++i)
        if (! (std::abs (plages[i].convertTo0to1 (a[i]) - plages[i].convertTo0to1 (b[i])) <= 1.0e-6f))
            return false;

    return true;
}

void poserEnGestes (juce::AudioProcessorValueTreeState& arbre, const std::vector<std::pair<juce::String, float>>& valeurs)
{
    for (const auto& [id, valeur] : valeurs)
    {
        auto* parametre = arbre.getParameter (id);

        // A value that is not a number is no setting: skipped like an unknown ID.
        if (parametre == nullptr || ! std::isfinite (valeur))
            continue;

        const auto& p = parametre->getNormalisableRange();
        parametre->beginChangeGesture();
        parametre->setValueNotifyingHost (parametre->convertTo0to1 (juce::jlimit (p.start, p.end, valeur)));
        parametre->endChangeGesture();
    }
}

} // namespace orvanel::parametres
