#include "OrvanelProcessor.h"
#include "Programmes.h"

#include "auto/AutoStereo.h"
#include "editor/OrvanelEditor.h"
#include "link/Pont.h"

#include <cctype>
#include <cfloat>
#include <cmath>
#include <locale>
#include <sstream>
#include <string_view>

namespace
{
    /** Whether every '&' begins one of XML's five named entities or a whole
        numeric reference ("&#38;", "&#x26;"), as JUCE's writer makes them. */
    bool entitesCompletes (std::string_view vue)
    {
        const auto chiffre = [] (char c, bool hexa)
        {
            return hexa ? std::isxdigit ((unsigned char) c) != 0 : std::isdigit ((unsigned char) c) != 0;
        };

        for (auto i = vue.find ('&'); i != std::string_view::npos; i = vue.find ('&', i + 1))
        {
            const auto reste = vue.substr (i + 1);
            bool nommee = false;

            for (const std::string_view nom : { "amp;", "quot;", "apos;", "lt;", "gt;" })
                nommee = nommee || reste.substr (0, nom.size()) == nom;

            if (nommee)
                continue;

            if (reste.empty() || reste[0] != '#')
                return false;

            const bool hexa = reste.size() > 1 && (reste[1] == 'x' || reste[1] == 'X');
            size_t k = hexa ? 2 : 1;
            const size_t premier = k;

            while (k < reste.size() && chiffre (reste[k], hexa))
                ++k;

            const auto chiffres = k - premier;

            if (chiffres == 0 || chiffres > (hexa ? 8u : 12u) || k >= reste.size() || reste[k] != ';')
                return false;
        }

        return true;
    }

    /** Whether JUCE's XML parser can be given this text safely. It reads past
        the end of text that is not valid UTF-8 or that holds a character
        reference it cannot finish ("&#x" at the end of the text), and loops
        for ever on a processing instruction followed by text inside an
        element ("<a><?x?>b"). Saved states never hold any of these (the only
        "<?" is the declaration at the start), so such a block is ignored like
        any other that does not parse. */
    bool texteAcceptable (const char* texte, int longueur)
    {
        if (! juce::CharPointer_UTF8::isValidString (texte, longueur))
            return false;

        const std::string_view vue (texte, (size_t) longueur);

        if (! entitesCompletes (vue))
            return false;

        auto debut = vue.find_first_not_of (" \t\r\n");

        if (debut != std::string_view::npos && vue.compare (debut, 2, "<?") == 0)
        {
            const auto fin = vue.find ("?>", debut + 2);
            debut = fin == std::string_view::npos ? vue.size() : fin + 2;
        }
        else
        {
            debut = 0;
        }

        return vue.find ("<?", debut) == std::string_view::npos;
    }

    /** The value a saved "value" attribute gives a parameter that holds
        `actuelle`: its own when not finite, else brought within the range of
        a float (the parameter then clamps it to its own range). */
    float valeurChargee (const juce::var& texte, float actuelle)
    {
        const auto v = (double) texte;

        if (! std::isfinite (v))
            return actuelle;

        return (float) juce::jlimit ((double) -FLT_MAX, (double) FLT_MAX, v);
    }
}

OrvanelProcessor::OrvanelProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Entree", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Sortie", juce::AudioChannelSet::stereo(), true)),
      parametres (*this, nullptr, "ORVANEL", orvanel::parametres::creerDisposition()),
      membre ("Orvanel", "plugin", "1.0.0")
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
int OrvanelProcessor::getNumPrograms()      { return (int) orvanel::programmes::USINE.size(); }
int OrvanelProcessor::getCurrentProgram()   { return programmeCourant; }

void OrvanelProcessor::setCurrentProgram (int index)
{
    using namespace orvanel::programmes;

    if (! juce::isPositiveAndBelow (index, (int) USINE.size()))
        return;

    // A program is nothing but parameter values: the saved state, the host's
    // automation and the link see eleven ordinary edits, and the host can undo them.
    programmeCourant = index;
    orvanel::parametres::poserEnGestes (parametres, valeurs (USINE[(size_t) index]));
    updateHostDisplay (ChangeDetails().withProgramChanged (true));
}

const juce::String OrvanelProcessor::getProgramName (int index)
{
    using namespace orvanel::programmes;
    return juce::isPositiveAndBelow (index, (int) USINE.size()) ? nom (USINE[(size_t) index]) : juce::String();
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

    const auto reglages = lireReglages();
    moteur.traiter (tampon.getWritePointer (0), stereo ? tampon.getWritePointer (1) : nullptr, n, reglages);
}

//==============================================================================
void OrvanelProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    if (const auto xml = parametres.copyState().createXml())
        copyXmlToBinary (*xml, destination);
}

void OrvanelProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr)
        return;

    if (sizeInBytes > 8)
    {
        const auto* octets = static_cast<const char*> (data);
        const auto longueur = (int) juce::ByteOrder::littleEndianInt (octets + 4);

        if (longueur > 0 && ! texteAcceptable (octets + 8, juce::jmin (longueur, sizeInBytes - 8)))
            return;
    }

    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->hasTagName (parametres.state.getType()))
        return;

    auto etat = juce::ValueTree::fromXml (*xml);

    // A value that is not a number ("nan", "inf", "1e999") is no value: that
    // parameter keeps its current one.
    for (auto enfant : etat)
        if (auto* p = parametres.getRawParameterValue (enfant["id"].toString()); p != nullptr && enfant.hasProperty ("value"))
            enfant.setProperty ("value", valeurChargee (enfant["value"], p->load()), nullptr);

    // The parameter tree gives a parameter that the loaded state leaves out
    // its default value; a partial state must change only what it names, so
    // the missing parameters join it first with their current values.
    for (const auto& id : orvanel::parametres::ids())
        if (! etat.getChildWithProperty ("id", id).isValid())
            etat.appendChild (juce::ValueTree ("PARAM", { { "id", id },
                                                          { "value", parametres.getRawParameterValue (id)->load() } }),
                              nullptr);

    parametres.replaceState (etat);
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
