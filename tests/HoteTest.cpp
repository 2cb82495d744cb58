// Loads the built plug-in files through JUCE's own hosting, as a host would:
// VST3 from its bundle, LV2 by URI from a private ~/.lv2.

#include "support/DossierTemporaire.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace
{
    /** JUCE's LV2 host looks up some window-manager atoms without creating
        them and then names them in requests: on an X server that no window
        manager has ever run on (Xvfb here) they do not exist yet and the
        server rejects the request. A desktop always has them; this makes the
        test's server look like one before JUCE reads them. The connection
        stays open until exit: Xvfb forgets its atoms when its last client
        leaves. */
    struct AtomesDuBureau
    {
        AtomesDuBureau()
        {
            if (ecran == nullptr)
                return;

            for (const char* nom : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
                                     "_NET_WM_PING", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN",
                                     "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO",
                                     "_NET_WM_ALLOWED_ACTIONS", "_NET_FRAME_EXTENTS", "_NET_WORKAREA" })
                XInternAtom (ecran, nom, False);

            XSync (ecran, False);
        }

        ~AtomesDuBureau()
        {
            if (ecran != nullptr)
                XCloseDisplay (ecran);
        }

        Display* const ecran = XOpenDisplay (nullptr);
    } const atomesDuBureau;

    constexpr const char* URI_LV2 = "urn:quilmet:orvanel";

    struct Hote
    {
        std::unique_ptr<juce::AudioPluginFormat> format;
        juce::String identifiant;
    };

    /** LV2 plug-ins are found only in the standard folders, so the test gives
        itself a fresh home whose ~/.lv2 holds the bundle just built. */
    class DossierLv2
    {
    public:
        DossierLv2()
        {
            const auto bundle = juce::File (ORVANEL_LV2);
            const auto lv2 = maison.getChildFile (".lv2");
            lv2.createDirectory();
            EXPECT_TRUE (bundle.copyDirectoryTo (lv2.getChildFile (bundle.getFileName())));

            if (const char* h = std::getenv ("HOME"))
                ancienne = h;

            setenv ("HOME", maison.getFullPathName().toRawUTF8(), 1);
        }

        ~DossierLv2()
        {
            setenv ("HOME", ancienne.toRawUTF8(), 1);
            maison.deleteRecursively();
        }

    private:
        const juce::File maison = essais::dossierTemporaire ("orvanel-hote");
        juce::String ancienne;
    };

    class PluginHeberge : public ::testing::TestWithParam<const char*>
    {
    protected:
        std::unique_ptr<juce::AudioPluginInstance> charger()
        {
            juce::OwnedArray<juce::PluginDescription> types;
            format->findAllTypesForFile (types, identifiant);

            if (types.isEmpty())
            {
                ADD_FAILURE() << "aucun plug-in trouvé dans " << identifiant;
                return nullptr;
            }

            juce::String erreur;
            auto instance = format->createInstanceFromDescription (*types[0], 48000.0, 512, erreur);
            EXPECT_NE (instance, nullptr) << erreur;
            return instance;
        }

        void SetUp() override
        {
            if (juce::String (GetParam()) == "VST3")
            {
                format = std::make_unique<juce::VST3PluginFormat>();
                identifiant = ORVANEL_VST3;
            }
            else
            {
                dossier = std::make_unique<DossierLv2>();
                format = std::make_unique<juce::LV2PluginFormat>();
                identifiant = URI_LV2;
            }
        }

        void TearDown() override
        {
            format.reset();
            dossier.reset();
        }

        std::unique_ptr<DossierLv2> dossier;
        std::unique_ptr<juce::AudioPluginFormat> format;
        juce::String identifiant;
    };

    /** The plug-in's eleven parameters as the host lists them, without the
        bypass and the program change that the format wrappers add of their own. */
    std::vector<juce::AudioProcessorParameter*> onze (juce::AudioPluginInstance& p)
    {
        std::vector<juce::AudioProcessorParameter*> liste;

        for (auto* param : p.getParameters())
            if (param->getName (200) != "Bypass" && param->getName (200) != "Program")
                liste.push_back (param);

        return liste;
    }

    juce::AudioProcessorParameter* parametreNomme (const std::vector<juce::AudioProcessorParameter*>& liste,
                                                   const juce::String& nom)
    {
        for (auto* param : liste)
            if (param->getName (200) == nom)
                return param;

        return nullptr;
    }
}

TEST_P (PluginHeberge, CeQueLHoteVoit)
{
    auto plugin = charger();
    ASSERT_NE (plugin, nullptr);

    EXPECT_EQ (plugin->getName(), "Orvanel");
    EXPECT_EQ (plugin->getLatencySamples(), 0);

    // VST3 carries the plug-in's own texts; an LV2 host formats the value itself.
    struct Attendu { const char* nom; const char* texteVst3; const char* texteLv2; };
    const Attendu attendus[] {
        { "Limite grave / bas-médium", "120 Hz", "120" },
        { "Limite bas-médium / haut-médium", "800 Hz", "800" },
        { "Limite haut-médium / aigu", "5,0 kHz", "5000" },
        { "Grave : élargir", "0", "0" }, { "Grave : mono", "0", "0" },
        { "Bas-médium : élargir", "0", "0" }, { "Bas-médium : mono", "0", "0" },
        { "Haut-médium : élargir", "0", "0" }, { "Haut-médium : mono", "0", "0" },
        { "Aigu : élargir", "0", "0" }, { "Aigu : mono", "0", "0" },
    };

    // VST3 lists the parameters in registration order; JUCE's LV2 bundle
    // lists them by URI, so there they are found by name.
    const auto params = onze (*plugin);
    ASSERT_EQ (params.size(), 11u);
    const bool vst3 = juce::String (GetParam()) == "VST3";

    for (size_t i = 0; i < params.size(); ++i)
    {
        const auto nom = juce::String::fromUTF8 (attendus[i].nom);
        auto* param = params[i];

        if (vst3)
            EXPECT_EQ (param->getName (200), nom) << i;
        else
            param = parametreNomme (params, nom);

        ASSERT_NE (param, nullptr) << nom;
        const auto texte = param->getCurrentValueAsText();

        if (vst3)
            EXPECT_EQ (texte, attendus[i].texteVst3) << nom;
        else
            EXPECT_TRUE (texte.startsWith (attendus[i].texteLv2)) << nom << " : " << texte;
    }

    // Only VST3 lets a host change the bus layout; an LV2 bundle fixes its ports.
    if (! vst3)
        return;

    EXPECT_EQ (params[2]->getText (1.0f, 32), "16 kHz");

    // The host's own text field reads back what the parameter shows, and
    // what a user types; text that is no value keeps the setting.
    struct Saisie { size_t parametre; const char* texte; const char* lu; };
    for (const auto& s : { Saisie { 2, "2,5 kHz", "2,5 kHz" }, Saisie { 1, "1,23 kHz", "1,23 kHz" },
                           Saisie { 0, "1,2 k", "1,2 kHz" }, Saisie { 0, "n'importe", "120 Hz" },
                           Saisie { 4, "35 %", "35" } })
        EXPECT_EQ (params[s.parametre]->getText (params[s.parametre]->getValueForText (s.texte), 32), s.lu) << s.texte;

    using S = juce::AudioChannelSet;
    for (const auto& bus : { S::stereo(), S::mono() })
    {
        juce::AudioProcessor::BusesLayout d;
        d.inputBuses.add (bus);
        d.outputBuses.add (bus);
        EXPECT_TRUE (plugin->checkBusesLayoutSupported (d)) << bus.getDescription();
    }

    juce::AudioProcessor::BusesLayout refusee;
    refusee.inputBuses.add (S::mono());
    refusee.outputBuses.add (S::stereo());
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (refusee));
}

TEST_P (PluginHeberge, LAudioPasseEtLEtatSeTransmet)
{
    auto plugin = charger();
    ASSERT_NE (plugin, nullptr);

    plugin->prepareToPlay (48000.0, 512);
    const int canaux = juce::jmax (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels());
    ASSERT_EQ (canaux, 2);

    juce::AudioBuffer<float> tampon (canaux, 512), reference;
    juce::Random aleatoire (5);
    for (int c = 0; c < canaux; ++c)
        for (int i = 0; i < 512; ++i)
            tampon.setSample (c, i, aleatoire.nextFloat() - 0.5f);

    reference.makeCopyOf (tampon);
    juce::MidiBuffer midi;
    plugin->processBlock (tampon, midi);

    for (int c = 0; c < canaux; ++c)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (tampon.getSample (c, i), reference.getSample (c, i)) << c << ", " << i;

    plugin->releaseResources();

    // State saved by one hosted instance restores the same values in another.
    const auto params = onze (*plugin);
    ASSERT_EQ (params.size(), 11u);

    for (size_t i = 0; i < params.size(); ++i)
        params[i]->setValueNotifyingHost (0.1f + 0.07f * (float) i);

    // An LV2 plug-in reads its control ports when it runs: play a block first.
    plugin->prepareToPlay (48000.0, 512);
    plugin->processBlock (tampon, midi);

    juce::MemoryBlock etat;
    plugin->getStateInformation (etat);
    ASSERT_GT (etat.getSize(), 0u);

    auto second = charger();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (etat.getData(), (int) etat.getSize());

    // LV2 hands restored values back to the host through the plug-in's run.
    second->prepareToPlay (48000.0, 512);
    second->processBlock (tampon, midi);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    const auto restaures = onze (*second);
    ASSERT_EQ (restaures.size(), 11u);

    for (size_t i = 0; i < params.size(); ++i)
    {
        auto* restaure = parametreNomme (restaures, params[i]->getName (200));
        ASSERT_NE (restaure, nullptr);
        const auto nom = params[i]->getName (100);
        EXPECT_NE (restaure->getValue(), restaure->getDefaultValue()) << nom;

        // An LV2 host shows its own port value, which the plug-in snaps to a
        // legal value only on its side: the restored one may differ by that step.
        if (juce::String (GetParam()) == "VST3")
            EXPECT_EQ (restaure->getCurrentValueAsText(), params[i]->getCurrentValueAsText()) << nom;
        else
            EXPECT_NEAR (restaure->getValue(), params[i]->getValue(), 0.006f) << nom;
    }
}

TEST_P (PluginHeberge, LesProgrammesDUsineDansLeMenuDeLHote)
{
    auto plugin = charger();
    ASSERT_NE (plugin, nullptr);

    juce::StringArray noms;
    for (int i = 0; i < plugin->getNumPrograms(); ++i)
        noms.add (plugin->getProgramName (i));

    // An LV2 host lists a plug-in's presets in its own order: compared as a set.
    juce::StringArray attendus;
    for (const char* nom : { "Neutre", "Basses en mono", "Mix plus large", "Voix au centre",
                             "Bus de batterie", "Pads très larges", "Vérification mono" })
        attendus.add (juce::String::fromUTF8 (nom));

    const int basses = noms.indexOf (juce::String ("Basses en mono"));

    // A VST3 host's list ends with the entry shown for settings that are no
    // program; an LV2 host lists presets only.
    if (juce::String (GetParam()) == "VST3")
        attendus.add (juce::String::fromUTF8 ("Aucun préréglage"));
    else
    {
        noms.sort (false);
        attendus.sort (false);
    }

    EXPECT_EQ (noms, attendus);
    ASSERT_GE (basses, 0);

    juce::AudioBuffer<float> tampon (2, 512);
    juce::MidiBuffer midi;
    plugin->prepareToPlay (48000.0, 512);
    plugin->setCurrentProgram (basses);

    // LV2 hands the new values back to the host through the plug-in's run.
    tampon.clear();
    plugin->processBlock (tampon, midi);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    const auto params = onze (*plugin);
    ASSERT_EQ (params.size(), 11u);

    for (auto* param : params)
    {
        const bool monoGrave = param->getName (200) == "Grave : mono";
        EXPECT_EQ (param->getValue(), monoGrave ? 1.0f : param->getDefaultValue()) << param->getName (200);
    }
}

TEST_P (PluginHeberge, UneAutomationNaNNeRendPasLeSonMuet)
{
    // A broken automation lane sends NaN for one band's amount while another
    // band is active: the sound goes on, finite, and the amount keeps its value.
    auto plugin = charger();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);

    const auto params = onze (*plugin);
    auto* elargir3 = parametreNomme (params, juce::String::fromUTF8 ("Haut-médium : élargir"));
    auto* elargir1 = parametreNomme (params, juce::String::fromUTF8 ("Grave : élargir"));
    ASSERT_NE (elargir3, nullptr);
    ASSERT_NE (elargir1, nullptr);
    elargir3->setValueNotifyingHost (0.5f);
    elargir1->setValueNotifyingHost (0.3f);

    juce::AudioBuffer<float> tampon (2, 512);
    juce::MidiBuffer midi;
    juce::Random aleatoire (8);
    bool fini = true, change = false;

    for (int bloc = 0; bloc < 40; ++bloc)
    {
        if (bloc == 10)
        {
            elargir3->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
            elargir1->setValueNotifyingHost (0.0f);
        }

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                tampon.setSample (c, i, aleatoire.nextFloat() - 0.5f);

        const auto entree = tampon;
        plugin->processBlock (tampon, midi);
        change = false;

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
            {
                fini = fini && std::isfinite (tampon.getSample (c, i));
                change = change || tampon.getSample (c, i) != entree.getSample (c, i);
            }
    }

    EXPECT_TRUE (fini);

    // With the other band back at 0, the sound is still widened: the amount
    // kept its value instead of falling to 0 (or to nothing).
    EXPECT_TRUE (change);
}

TEST_P (PluginHeberge, LaFenetreSOuvreEtSeFerme)
{
    auto plugin = charger();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->hasEditor());
    plugin->prepareToPlay (48000.0, 512);

    for (int fois = 0; fois < 3; ++fois)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editeur (plugin->createEditorIfNeeded());
        ASSERT_NE (editeur, nullptr);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

        // The size the plug-in asks for reaches the host; a size the host
        // gives within the limits is kept (the plug-in asks for no other).
        EXPECT_EQ (editeur->getWidth(), 900);
        EXPECT_EQ (editeur->getHeight(), 560);

        editeur->setSize (1200, 800);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
        EXPECT_EQ (editeur->getWidth(), 1200);
        EXPECT_EQ (editeur->getHeight(), 800);
        editeur.reset();
    }

    plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, PluginHeberge, ::testing::Values ("VST3", "LV2"));
