// The factory programs, chosen through the processor as a host chooses them.

#include "processor/OrvanelProcessor.h"
#include "processor/Programmes.h"
#include "support/Texte.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>

namespace
{
    using essais::utf8;

    float valeur (OrvanelProcessor& p, const juce::String& id)
    {
        return p.parametres.getRawParameterValue (id)->load();
    }

    std::vector<float> valeurs (OrvanelProcessor& p)
    {
        std::vector<float> v;
        for (const auto& id : orvanel::parametres::ids())
            v.push_back (valeur (p, id));
        return v;
    }

    /** What a host's undo list holds: for each gesture, the parameter and its
        value before and after. Fails the test on a change outside a gesture
        or a gesture that touches another parameter. */
    struct Historique : juce::AudioProcessorListener
    {
        struct Geste { int index; float avant, apres; };

        explicit Historique (juce::AudioProcessor& p) : processeur (p) { p.addListener (this); }
        ~Historique() override { processeur.removeListener (this); }

        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
        {
            EXPECT_FALSE (ouvert.has_value()) << "geste imbriqué";
            ouvert = Geste { index, processeur.getParameters()[index]->getValue(), 0.0f };
        }

        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float v) override
        {
            ASSERT_TRUE (ouvert.has_value()) << "changement hors geste : " << index;
            EXPECT_EQ (ouvert->index, index);
            ouvert->apres = v;
        }

        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
        {
            ASSERT_TRUE (ouvert.has_value());
            EXPECT_EQ (ouvert->index, index);
            gestes.push_back (*ouvert);
            ouvert.reset();
        }

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& d) override
        {
            programmeChange = programmeChange || d.programChanged;
        }

        /** Undoes every recorded gesture, last first, as a host's undo would
            (and, as a host, without recording the undo itself). */
        void annuler()
        {
            processeur.removeListener (this);

            for (auto g = gestes.rbegin(); g != gestes.rend(); ++g)
                processeur.getParameters()[g->index]->setValueNotifyingHost (g->avant);
        }

        juce::AudioProcessor& processeur;
        std::optional<Geste> ouvert;
        std::vector<Geste> gestes;
        bool programmeChange = false;
    };
}

TEST (Programmes, NomsEtValeurs)
{
    struct Attendu { const char* nom; float valeurs[11]; };
    //                                           coupe1..3         él.1 mono1 él.2 mono2 él.3 mono3 él.4 mono4
    const Attendu attendus[] {
        { "Neutre",            { 120, 800, 5000,   0,   0,   0,   0,   0,   0,   0,   0 } },
        { "Basses en mono",    { 120, 800, 5000,   0, 100,   0,   0,   0,   0,   0,   0 } },
        { "Mix plus large",    { 120, 800, 5000,   0, 100,  15,   0,  30,   0,  40,   0 } },
        { "Voix au centre",    { 150, 2500, 8000,  0, 100,   0,  40,   0,  25,  15,   0 } },
        { "Bus de batterie",   { 150, 1200, 6000,  0, 100,   0,  20,   0,   0,  30,   0 } },
        { "Pads très larges",  { 150, 800, 5000,   0, 100,  60,   0, 100,   0, 100,   0 } },
        { "Vérification mono", { 120, 800, 5000,   0, 100,   0, 100,   0, 100,   0, 100 } },
    };

    OrvanelProcessor p;
    ASSERT_EQ (p.getNumPrograms(), (int) std::size (attendus));
    const auto defauts = valeurs (p);

    for (int i = 0; i < p.getNumPrograms(); ++i)
    {
        const auto& a = attendus[i];
        SCOPED_TRACE (a.nom);
        EXPECT_EQ (p.getProgramName (i), utf8 (a.nom));
        EXPECT_EQ (orvanel::programmes::trouver (utf8 (a.nom)), i);

        // Every value is one the parameter can hold exactly, so the program is
        // what the host shows afterwards.
        p.setCurrentProgram (i);
        EXPECT_EQ (p.getCurrentProgram(), i);
        EXPECT_EQ (valeurs (p), std::vector<float> (std::begin (a.valeurs), std::end (a.valeurs)));
    }

    // The first program is the defaults.
    p.setCurrentProgram (0);
    EXPECT_EQ (valeurs (p), defauts);

    // Out of range: nothing happens; the names cannot be changed.
    const auto avant = valeurs (p);
    for (int i : { -1, 7, 1000 })
    {
        p.setCurrentProgram (i);
        EXPECT_EQ (p.getProgramName (i), "");
    }

    p.changeProgramName (1, "autre");
    EXPECT_EQ (p.getProgramName (1), utf8 ("Basses en mono"));
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (valeurs (p), avant);
    EXPECT_EQ (orvanel::programmes::trouver ("basses en mono"), -1);
}

TEST (Programmes, UnGesteParValeurEtLHoteAnnule)
{
    OrvanelProcessor p;
    p.parametres.getParameter ("elargir3")->setValueNotifyingHost (0.37f);
    p.parametres.getParameter ("coupe2")->setValueNotifyingHost (0.61f);
    const auto avant = valeurs (p);

    juce::MemoryBlock etatAvant;
    p.getStateInformation (etatAvant);

    Historique historique (p);
    p.setCurrentProgram (orvanel::programmes::trouver (utf8 ("Pads très larges")));

    // Eleven complete gestures, one per parameter, each a whole edit.
    ASSERT_EQ (historique.gestes.size(), 11u);
    std::set<int> indices;
    for (const auto& g : historique.gestes)
        indices.insert (g.index);
    EXPECT_EQ (indices.size(), 11u);
    EXPECT_TRUE (historique.programmeChange);
    EXPECT_EQ (valeur (p, "elargir4"), 100.0f);

    // The saved state holds the values and nothing else of the program:
    // the same as setting those values by hand.
    OrvanelProcessor q;
    for (const auto& [id, v] : orvanel::programmes::valeurs (orvanel::programmes::USINE[5]))
        q.parametres.getParameter (id)->setValueNotifyingHost (q.parametres.getParameter (id)->convertTo0to1 (v));

    juce::MemoryBlock etatProgramme, etatMain;
    p.getStateInformation (etatProgramme);
    q.getStateInformation (etatMain);
    EXPECT_EQ (etatProgramme, etatMain);

    historique.annuler();
    EXPECT_EQ (valeurs (p), avant);

    juce::MemoryBlock etatApres;
    p.getStateInformation (etatApres);
    EXPECT_EQ (etatApres, etatAvant);
}
