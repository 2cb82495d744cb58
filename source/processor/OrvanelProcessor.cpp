#include "OrvanelProcessor.h"
#include "EtatSauve.h"
#include "PreReglages.h"
#include "Programmes.h"

#include "auto/AutoStereo.h"
#include "editor/OrvanelEditor.h"
#include "link/Pont.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>

OrvanelProcessor::OrvanelProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Entree", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Sortie", juce::AudioChannelSet::stereo(), true)),
      parametres (*this, nullptr, "ORVANEL", orvanel::parametres::creerDisposition()),
      membre ("Orvanel", "plugin", "1.0.0"),
      suiviProgramme (*this, [this] { return getCurrentProgram(); })
{
    using namespace orvanel::parametres;

    for (int i = 0; i < NOMBRE_COUPES; ++i)
        valeurCoupe[(size_t) i] = parametres.getRawParameterValue (idCoupe (i));

    for (int b = 0; b < NOMBRE_BANDES; ++b)
    {
        valeurElargir[(size_t) b] = parametres.getRawParameterValue (idElargir (b));
        valeurMono[(size_t) b] = parametres.getRawParameterValue (idMono (b));
    }

    membre.logiciel = juce::PluginHostType().getHostDescription();
    quilmet::reseau::brancher (membre, parametres);
    membre.startThread (juce::Thread::Priority::low);

    reglageAuto.analyse = orvanel::autostereo::proposerReglages;
}

OrvanelProcessor::~OrvanelProcessor() = default;

//==============================================================================
const juce::String OrvanelProcessor::getName() const    { return "Orvanel"; }
bool OrvanelProcessor::acceptsMidi() const              { return false; }
bool OrvanelProcessor::producesMidi() const             { return false; }
bool OrvanelProcessor::isMidiEffect() const             { return false; }
double OrvanelProcessor::getTailLengthSeconds() const   { return 0.0; }

bool OrvanelProcessor::hasEditor() const                { return true; }

juce::AudioProcessorEditor* OrvanelProcessor::createEditor()
{
    return new OrvanelEditor (*this);
}

//==============================================================================
int OrvanelProcessor::getNumPrograms()
{
    return (int) orvanel::programmes::USINE.size() + (listeAvecAucun() ? 1 : 0);
}

int OrvanelProcessor::getCurrentProgram()
{
    // What the values are now, not what was picked last: a host applies a
    // program only when it differs from this, so after any edit every
    // program, the one picked last included, applies again.
    const int n = orvanel::programmes::correspondant (orvanel::prereglages::actuelles (parametres));

    if (n >= 0)
        return n;

    return listeAvecAucun() ? (int) orvanel::programmes::USINE.size() : 0;
}

void OrvanelProcessor::setCurrentProgram (int index)
{
    using namespace orvanel::programmes;

    if (! juce::isPositiveAndBelow (index, (int) USINE.size()))
    {
        // "Aucun préréglage" is no setting: the host is shown again what
        // the values are.
        suiviProgramme.revoir();
        return;
    }

    // A program is nothing but parameter values: the saved state, the host's
    // automation and the link see eleven ordinary edits, and the host can undo them.
    orvanel::parametres::poserEnGestes (parametres, valeurs (USINE[(size_t) index]));
    suiviProgramme.annoncer();
}

const juce::String OrvanelProcessor::getProgramName (int index)
{
    using namespace orvanel::programmes;

    if (juce::isPositiveAndBelow (index, (int) USINE.size()))
        return nom (USINE[(size_t) index]);

    return index == (int) USINE.size() && listeAvecAucun() ? juce::String::fromUTF8 (AUCUN) : juce::String();
}

// The factory programs are not the user's to rename.
void OrvanelProcessor::changeProgramName (int, const juce::String&) {}

//==============================================================================
bool OrvanelProcessor::isBusesLayoutSupported (const BusesLayout& disposition) const
{
    const auto sortie = disposition.getMainOutputChannelSet();

    return disposition.getMainInputChannelSet() == sortie
        && (sortie == juce::AudioChannelSet::mono() || sortie == juce::AudioChannelSet::stereo());
}

void OrvanelProcessor::prepareToPlay (double sampleRate, int)
{
    moteur.preparer (sampleRate);
    setLatencySamples (0);
    reglageAuto.preparer (sampleRate, getTotalNumInputChannels());
}

void OrvanelProcessor::releaseResources() {}

void OrvanelProcessor::processBlock (juce::AudioBuffer<float>& tampon, juce::MidiBuffer&)
{
    // The Auto setting listens to the signal as it enters, before anything else.
    reglageAuto.capturer (tampon);

    juce::ScopedNoDenormals sansDenormaux;

    const auto n = tampon.getNumSamples();
    const auto canaux = tampon.getNumChannels();
    const bool stereo = juce::jmin (canaux, getTotalNumInputChannels()) >= 2;

    for (int canal = stereo ? 2 : 1; canal < canaux; ++canal)
        tampon.clear (canal, 0, n);

    if (canaux == 0)
        return;

    auto reglages = lireReglages();

    if (stereo)
    {
        moteur.traiter (tampon.getWritePointer (0), tampon.getWritePointer (1), n, reglages, ecoute.lire());
        return;
    }

    // A mono track has no side to set: the engine hears the channel as both
    // sides at neutral amounts, which gives it back bit for bit, and what
    // the window asks to hear (a band alone, the sides alone...) is heard
    // all the same.
    for (int b = 0; b < orvanel::parametres::NOMBRE_BANDES; ++b)
        reglages.elargir[b] = reglages.mono[b] = 0.0f;

    const auto e = ecoute.lire();
    auto* canal = tampon.getWritePointer (0);

    for (int debut = 0; debut < n; debut += (int) droiteMono.size())
    {
        const int k = juce::jmin ((int) droiteMono.size(), n - debut);
        std::copy_n (canal + debut, k, droiteMono.data());
        moteur.traiter (canal + debut, droiteMono.data(), k, reglages, e);
    }
}

//==============================================================================
void OrvanelProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    if (const auto xml = parametres.copyState().createXml())
        copyXmlToBinary (*xml, destination);
}

void OrvanelProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    using orvanel::etat::Verdict;

    // A state of ours that names nothing usable still becomes the tree's
    // state (its other children are kept, as the host gave them); it
    // changes no value.
    auto lecture = orvanel::etat::lire (data, sizeInBytes, parametres);

    if (lecture.verdict == Verdict::lu || lecture.verdict == Verdict::sansReglage)
        parametres.replaceState (lecture.arbre);
}

void OrvanelProcessor::updateTrackProperties (const TrackProperties& proprietes)
{
    if (proprietes.name.isNotEmpty())
        membre.changerPiste (proprietes.name);
}

//==============================================================================
juce::String OrvanelProcessor::texteHz (float hz)
{
    // No frequency to show; rounding it would be undefined.
    if (! std::isfinite (hz))
        return juce::String::fromUTF8 ("– Hz");

    if (hz < 1000.0f)
        return juce::String (std::lround (std::max (hz, -1.0e9f))) + " Hz";

    juce::String texte;

    if (hz < 10000.0f)
    {
        // Tens of hertz shown when there are any, so that the text reads
        // back as the value (1230 Hz is "1,23 kHz", 1200 Hz "1,2 kHz").
        const long dizaines = std::lround (hz / 10.0f);
        texte = juce::String ((double) dizaines / 100.0, dizaines % 10 != 0 ? 2 : 1);
    }
    else
    {
        // Six significant digits, trailing zeros dropped, whatever the C locale says.
        std::ostringstream flux;
        flux.imbue (std::locale::classic());
        flux << hz / 1000.0f;
        texte = flux.str();
    }

    return texte.replaceCharacter ('.', ',') + " kHz";
}

orvanel::Reglages OrvanelProcessor::lireReglages() const noexcept
{
    orvanel::Reglages r;

    for (size_t i = 0; i < valeurCoupe.size(); ++i)
        r.coupes[i] = valeurCoupe[i]->load (std::memory_order_relaxed);

    for (size_t b = 0; b < valeurElargir.size(); ++b)
    {
        r.elargir[b] = valeurElargir[b]->load (std::memory_order_relaxed);
        r.mono[b] = valeurMono[b]->load (std::memory_order_relaxed);
    }

    return r;
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new OrvanelProcessor();
}
