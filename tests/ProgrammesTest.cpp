// The factory programs, chosen through the processor as a host chooses them.

#include "processor/OrvanelProcessor.h"
#include "processor/Programmes.h"
#include "support/PreReglagesDocumentes.h"
#include "support/Signaux.h"
#include "support/Texte.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <utility>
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

    using essais::PRE_REGLAGES_DOCUMENTES;

    /** Through the processor in the host's 512-frame blocks. */
    void traiter (OrvanelProcessor& p, juce::AudioBuffer<float>& b)
    {
        juce::MidiBuffer midi;
        for (int i = 0; i < b.getNumSamples(); i += 512)
        {
            juce::AudioBuffer<float> bloc (b.getArrayOfWritePointers(), 2, i, std::min (512, b.getNumSamples() - i));
            p.processBlock (bloc, midi);
        }
    }

    /** Energy of the mono fold-down (L + R) from frame `debut` on, in dB. */
    double niveauMonoDb (const juce::AudioBuffer<float>& b, int debut)
    {
        double e = 0.0;
        for (int i = debut; i < b.getNumSamples(); ++i)
        {
            const double m = (double) b.getSample (0, i) + b.getSample (1, i);
            e += m * m;
        }
        return 10.0 * std::log10 (e);
    }
}

TEST (Programmes, NomsEtValeurs)
{
    OrvanelProcessor p;
    const int usine = (int) std::size (PRE_REGLAGES_DOCUMENTES);

    // The host's list ends with the entry for settings that are no program.
    ASSERT_EQ (p.getNumPrograms(), usine + 1);
    EXPECT_EQ (p.getProgramName (usine), utf8 ("Aucun préréglage"));
    const auto defauts = valeurs (p);

    for (int i = 0; i < usine; ++i)
    {
        const auto& d = PRE_REGLAGES_DOCUMENTES[i];
        SCOPED_TRACE (d.nom);
        EXPECT_EQ (p.getProgramName (i), utf8 (d.nom));
        EXPECT_EQ (orvanel::programmes::trouver (utf8 (d.nom)), i);

        // Every value is one the parameter can hold exactly, so the program is
        // what the host shows afterwards.
        p.setCurrentProgram (i);
        EXPECT_EQ (p.getCurrentProgram(), i);

        for (const auto& id : orvanel::parametres::ids())
            EXPECT_EQ (valeur (p, id), d.valeur (id)) << id;
    }

    // The first program is the defaults.
    p.setCurrentProgram (0);
    EXPECT_EQ (valeurs (p), defauts);

    // "Aucun préréglage" and out of range: nothing happens; the names cannot be changed.
    const auto avant = valeurs (p);
    p.setCurrentProgram (usine);

    for (int i : { -1, usine + 1, 1000 })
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

    // The host hears of the new program from the message loop, after the edits.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (150);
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

TEST (Programmes, EffetsAnnonces)
{
    // Each preset's sound as users are told: "Neutre" gives the input back
    // bit for bit (after another preset, once the change has faded),
    // "Vérification mono" the mono fold-down on both channels, and none
    // touches the mono fold-down's level.
    const auto entree = essais::bruitParBande (48000, 3, { 0.8, 0.6, 0.4, 0.3 }, { 0.4, 0.3, 0.3, 0.2 }, 5);
    const int fin = 48000; // the last two seconds, well past the 20 ms and 50 ms glides

    for (int i = 0; i < (int) std::size (PRE_REGLAGES_DOCUMENTES); ++i)
    {
        SCOPED_TRACE (PRE_REGLAGES_DOCUMENTES[i].nom);
        OrvanelProcessor p;
        p.prepareToPlay (48000, 512);

        // Start from somewhere else, so that the preset has to be reached.
        p.setCurrentProgram (orvanel::programmes::trouver (utf8 (i == 5 ? "Voix au centre" : "Pads très larges")));
        auto avant = entree;
        traiter (p, avant);

        p.setCurrentProgram (i);
        auto sortie = entree;
        traiter (p, sortie);

        EXPECT_NEAR (niveauMonoDb (sortie, fin), niveauMonoDb (entree, fin), 0.05);

        const auto& nom = PRE_REGLAGES_DOCUMENTES[i].nom;
        const int n = entree.getNumSamples() - fin;

        if (std::string (nom) == "Neutre")
        {
            for (int c = 0; c < 2; ++c)
                EXPECT_EQ (std::memcmp (sortie.getReadPointer (c, fin), entree.getReadPointer (c, fin), sizeof (float) * (size_t) n), 0) << c;
        }
        else
        {
            EXPECT_NE (std::memcmp (sortie.getReadPointer (0, fin), entree.getReadPointer (0, fin), sizeof (float) * (size_t) n), 0);
        }

        if (std::string (nom) == "Vérification mono")
        {
            EXPECT_EQ (std::memcmp (sortie.getReadPointer (0, fin), sortie.getReadPointer (1, fin), sizeof (float) * (size_t) n), 0);
        }
    }
}

TEST (Programmes, LeProgrammeCourantEstCeQueSontLesValeurs)
{
    // A host applies a program only when it differs from the current one,
    // and shows the current one's name: the current program must be the
    // one the values are, whatever moved them, and the host must hear of
    // each change of it, once.
    using orvanel::programmes::trouver;
    OrvanelProcessor p;
    const int aucun = (int) std::size (PRE_REGLAGES_DOCUMENTES);
    const int voix = trouver (utf8 ("Voix au centre"));
    auto* elargir2 = p.parametres.getParameter ("elargir2");
    auto* coupe3 = p.parametres.getParameter ("coupe3");

    struct Annonces : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& d) override { n += d.programChanged ? 1 : 0; }
        int n = 0;
    } vues;

    p.addListener (&vues);
    const auto annonces = [&]
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (150);
        return std::exchange (vues.n, 0);
    };

    struct Pas { const char* quoi; std::function<void()> faire; int courant; int annonces; };
    const float voixElargir2 = elargir2->convertTo0to1 (
        orvanel::programmes::USINE[(size_t) voix].valeurs[orvanel::parametres::ids().indexOf ("elargir2")]);
    const Pas pas[] {
        { "au départ",                     [] {},                                                  0,     0 },
        { "un réglage bouge",              [&] { elargir2->setValueNotifyingHost (0.3f); },         aucun, 1 },
        { "un autre aussi",                [&] { coupe3->setValueNotifyingHost (0.9f); },           aucun, 0 },
        { "un programme choisi",           [&] { p.setCurrentProgram (voix); },                     voix,  1 },
        { "choisi encore",                 [&] { p.setCurrentProgram (voix); },                     voix,  0 },
        { "une retouche",                  [&] { elargir2->setValueNotifyingHost (0.5f); },         aucun, 1 },
        { "la retouche défaite",           [&] { elargir2->setValueNotifyingHost (voixElargir2); }, voix,  1 },
        { "« Aucun préréglage » choisi",   [&] { p.setCurrentProgram (aucun); },                    voix,  1 },
        { "un état sans programme",        [&] {
              OrvanelProcessor q;
              q.parametres.getParameter ("mono1")->setValueNotifyingHost (0.25f);
              juce::MemoryBlock etat;
              q.getStateInformation (etat);
              p.setStateInformation (etat.getData(), (int) etat.getSize()); },                      aucun, 1 },
        { "un état égal à un programme",   [&] {
              OrvanelProcessor q;
              q.setCurrentProgram (trouver (utf8 ("Bus de batterie")));
              juce::MemoryBlock etat;
              q.getStateInformation (etat);
              p.setStateInformation (etat.getData(), (int) etat.getSize()); },                      trouver (utf8 ("Bus de batterie")), 1 },
    };

    for (const auto& etape : pas)
    {
        SCOPED_TRACE (etape.quoi);
        etape.faire();
        EXPECT_EQ (p.getCurrentProgram(), etape.courant);
        EXPECT_EQ (annonces(), etape.annonces);
    }

    p.removeListener (&vues);
}
