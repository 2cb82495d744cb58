#include "Hote.h"
#include "processor/Parametres.h"

namespace orvanel::autonome
{
namespace
{
    juce::String utf8 (const char* texte) { return juce::String::fromUTF8 (texte); }

    // The framework's own Standalone kept these; earlier settings carry over.
    const char* const CLE_PERIPHERIQUES = "audioSetup";
    const char* const CLE_ENTREE_COUPEE = "shouldMuteInput";
    const char* const CLE_ETAT = "filterState";

    // Why Auto hears nothing; the window's options menu is "Options".
    const char* const AUCUNE_ENTREE = "aucune entrée audio : choisis-en une dans Options";
    const char* const ENTREE_COUPEE = "l'entrée est coupée : active-la dans Options";
}

Hote::Hote (std::unique_ptr<OrvanelProcessor> p, juce::PropertySet* r)
    : entreeCoupee (true), reglages (r), processeurPossede (std::move (p))
{
    jassert (processeurPossede != nullptr);

    processeurPossede->disableNonMainBuses();
    processeurPossede->setRateAndBufferSizeDetails (44100, 512);

    entreeCoupee.addListener (this);
    processeurPossede->reglageAuto.raisonDuSilence = [this] { return raisonDuSilence(); };
}

Hote::~Hote()
{
    entreeCoupee.removeListener (this);

    // No callback may reach the processor once it starts going.
    peripheriques.removeAudioCallback (this);
    peripheriques.closeAudioDevice();
    lecteur.setProcessor (nullptr);
    processeurPossede->reglageAuto.raisonDuSilence = nullptr;
}

void Hote::demarrer()
{
    std::unique_ptr<juce::XmlElement> configuration;

    if (reglages != nullptr)
    {
        configuration = reglages->getXmlValue (CLE_PERIPHERIQUES);
        // Only a plain "no" opens the input: a value that reads as nothing
        // keeps it muted, the safe side near speakers.
        const auto coupee = reglages->getValue (CLE_ENTREE_COUPEE, "1").trim();
        entreeCoupee = ! (coupee == "0" || coupee.equalsIgnoreCase ("false"));

        juce::MemoryBlock etat;

        if (etat.fromBase64Encoding (reglages->getValue (CLE_ETAT)) && etat.getSize() > 0)
            processeurPossede->setStateInformation (etat.getData(), (int) etat.getSize());
    }

    lecteur.setProcessor (processeurPossede.get());
    peripheriques.addAudioCallback (this);

    // A device that will not open leaves none: the window's settings say so
    // and Auto tells the user to choose one.
    peripheriques.initialise (processeurPossede->getMainBusNumInputChannels(),
                              processeurPossede->getMainBusNumOutputChannels(),
                              configuration.get(), true);
}

juce::String Hote::raisonDuSilence()
{
    auto* appareil = peripheriques.getCurrentAudioDevice();

    if (appareil == nullptr || ! appareil->isPlaying() || appareil->getActiveInputChannels().isZero())
        return utf8 (AUCUNE_ENTREE);

    if ((bool) entreeCoupee.getValue())
        return utf8 (ENTREE_COUPEE);

    return {};
}

void Hote::sauverReglages()
{
    if (reglages == nullptr)
        return;

    juce::MemoryBlock etat;
    processeurPossede->getStateInformation (etat);
    reglages->setValue (CLE_ETAT, etat.toBase64Encoding());

    if (const auto configuration = peripheriques.createStateXml())
        reglages->setValue (CLE_PERIPHERIQUES, configuration.get());

    reglages->setValue (CLE_ENTREE_COUPEE, (bool) entreeCoupee.getValue());
}

void Hote::remettreParDefaut()
{
    std::vector<std::pair<juce::String, float>> defauts;

    for (const auto& id : orvanel::parametres::ids())
        if (auto* parametre = processeurPossede->parametres.getParameter (id))
            defauts.emplace_back (id, parametre->convertFrom0to1 (parametre->getDefaultValue()));

    orvanel::parametres::poserEnGestes (processeurPossede->parametres, defauts);
    processeurPossede->reglageAuto.oublier();
}

void Hote::valueChanged (juce::Value&)
{
    couper.store ((bool) entreeCoupee.getValue(), std::memory_order_relaxed);
}

//==============================================================================
void Hote::audioDeviceAboutToStart (juce::AudioIODevice* appareil)
{
    tailleBloc = juce::jmax (1, appareil->getCurrentBufferSizeSamples());
    tranchesEntree.assign ((size_t) appareil->getActiveInputChannels().countNumberOfSetBits(), nullptr);
    tranchesSortie.assign ((size_t) appareil->getActiveOutputChannels().countNumberOfSetBits(), nullptr);
    silence.setSize (juce::jmax (1, (int) tranchesEntree.size()), tailleBloc);
    silence.clear();
    brouillon.setSize (juce::jmax (1, (int) tranchesSortie.size()), tailleBloc);

    lecteur.audioDeviceAboutToStart (appareil);
}

void Hote::audioDeviceStopped()
{
    tailleBloc = 0;
    lecteur.audioDeviceStopped();
}

void Hote::audioDeviceIOCallbackWithContext (const float* const* entrees, int nombreEntrees,
                                             float* const* sorties, int nombreSorties,
                                             int nombre, const juce::AudioIODeviceCallbackContext& contexte)
{
    // Only between a start and a stop does the device call; a block before would find nothing sized.
    if (tailleBloc <= 0)
    {
        for (int c = 0; sorties != nullptr && c < nombreSorties; ++c)
            if (sorties[c] != nullptr)
                juce::FloatVectorOperations::clear (sorties[c], nombre);

        return;
    }

    const bool muet = couper.load (std::memory_order_relaxed);

    // The player fills every channel it announced to the processor: a
    // channel the device leaves out of a block (fewer than it announced, or
    // a null one) is silence in, and out into a scratch buffer.
    const auto entree = [&] (int c, int debut)
    {
        const bool donnee = ! muet && entrees != nullptr && c < nombreEntrees && entrees[c] != nullptr;
        return donnee ? entrees[c] + debut : silence.getReadPointer (c);
    };

    const auto sortie = [&] (int c, int debut)
    {
        const bool donnee = sorties != nullptr && c < nombreSorties && sorties[c] != nullptr;
        return donnee ? sorties[c] + debut : brouillon.getWritePointer (c);
    };

    for (int debut = 0; debut < nombre; debut += tailleBloc)
    {
        const int n = juce::jmin (tailleBloc, nombre - debut);

        for (size_t c = 0; c < tranchesEntree.size(); ++c)
            tranchesEntree[c] = entree ((int) c, debut);

        for (size_t c = 0; c < tranchesSortie.size(); ++c)
            tranchesSortie[c] = sortie ((int) c, debut);

        lecteur.audioDeviceIOCallbackWithContext (tranchesEntree.data(), (int) tranchesEntree.size(),
                                                  tranchesSortie.data(), (int) tranchesSortie.size(), n, contexte);
    }

    // Channels the player was not given stay silent rather than hold what the device left there.
    for (int c = (int) tranchesSortie.size(); sorties != nullptr && c < nombreSorties; ++c)
        if (sorties[c] != nullptr)
            juce::FloatVectorOperations::clear (sorties[c], nombre);
}
}
