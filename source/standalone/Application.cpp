// The Standalone application: the plug-in in a desktop program of its own,
// in French. Built into the Standalone format only, in place of the
// framework's default application (JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP).

#include "Apparence.h"
#include "Fenetre.h"
#include "Hote.h"
#include "Traduction.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>

namespace orvanel::autonome
{
namespace
{
    /** The processor, built as the framework's Standalone wrapper builds it. */
    std::unique_ptr<OrvanelProcessor> creerProcesseur()
    {
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
        auto processeur = std::make_unique<OrvanelProcessor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        return processeur;
    }
}

class Application final : public juce::JUCEApplication
{
public:
    Application()
    {
        // Where the framework's own Standalone kept its settings: ~/.config/Orvanel.settings.
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
       #if JUCE_LINUX || JUCE_BSD
        options.folderName = "~/.config";
       #endif
        proprietes.setStorageParameters (options);
    }

    const juce::String getApplicationName() override     { return "Orvanel"; }
    const juce::String getApplicationVersion() override  { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override           { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        francais = std::make_unique<EnFrancais>();
        juce::LookAndFeel::setDefaultLookAndFeel (&apparence);

        hote = std::make_unique<Hote> (creerProcesseur(), proprietes.getUserSettings());
        hote->demarrer();

        fenetre = std::make_unique<Fenetre> (*hote, proprietes.getUserSettings(), [] { quit(); });
        fenetre->setVisible (true);
    }

    void shutdown() override
    {
        fenetre = nullptr;

        if (hote != nullptr)
            hote->sauverReglages();

        hote = nullptr;
        proprietes.saveIfNeeded();

        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        francais = nullptr;
    }

    void systemRequestedQuit() override
    {
        if (hote != nullptr)
            hote->sauverReglages();

        // An open dialog or menu goes first; the request comes back once it has.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
            juce::Timer::callAfterDelay (100, []
            {
                if (auto* application = JUCEApplicationBase::getInstance())
                    application->systemRequestedQuit();
            });
        else
            quit();
    }

private:
    Apparence apparence;
    juce::ApplicationProperties proprietes;
    std::unique_ptr<EnFrancais> francais;
    std::unique_ptr<Hote> hote;
    std::unique_ptr<Fenetre> fenetre;
};
}

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new orvanel::autonome::Application();
}
