/*
 * Shows the host's audio device choices as lists and turns each new choice into a device setup. A
 * list's callback takes the manager's current setup, changes the part it stands for and hands it
 * to `appliquer`, which keeps the reason of a failure and calls `actualiser`; the driver list
 * alone speaks to the manager directly. `actualiser` refills the lists from what the manager
 * holds, without notifications, so that filling a list never counts as a choice. The manager's own
 * change messages lead to the same refresh. The panel's height follows from the visible rows and
 * the state line, so a refresh ends with a new size or a new layout.
 */
#include "ReglagesAudio.h"
#include "TextesAudio.h"

namespace orvanel::autonome
{
namespace
{
    // The literals hold accents in UTF-8, which a `juce::String` built straight from a `const
    // char*` does not decode.
    juce::String utf8 (const char* texte) { return juce::String::fromUTF8 (texte); }

    // Pixels: a row's height, the gap under it, the border around the panel, and the column left
    // of the lists where their titles sit.
    constexpr int LIGNE = 28, ECART = 6, MARGE = 16, TITRE = 170;
}

ReglagesAudio::ReglagesAudio (Hote& h)
    : couperEntree (utf8 ("Couper l'entrée audio (évite le larsen)")),
      tester (utf8 ("Son d'essai")),
      hote (h)
{
    setOpaque (true);

    // Same order as `listes` below, one title per list; `actualiser` counts on index 1 being the
    // output's title.
    const char* const noms[] { "Pilote :", "Sortie :", "Entrée :", "Canaux de sortie :", "Canaux d'entrée :",
                               "Fréquence :", "Tampon :" };
    juce::ComboBox* listes[] { &type, &sortie, &entree, &canauxSortie, &canauxEntree, &frequence, &tampon };

    for (size_t i = 0; i < titres.size(); ++i)
    {
        titres[i].setText (utf8 (noms[i]), juce::dontSendNotification);
        titres[i].setJustificationType (juce::Justification::centredRight);
        // Attached on the left, a title follows its list's position and visibility: hiding
        // `entree` hides "Entrée :" too.
        titres[i].attachToComponent (listes[i], true);
        listes[i]->setTextWhenNoChoicesAvailable (utf8 ("(aucun)"));
        listes[i]->setTextWhenNothingSelected (utf8 ("(aucun)"));
        addAndMakeVisible (*listes[i]);
    }

    type.onChange = [this]
    {
        const auto& types = hote.peripheriques.getAvailableDeviceTypes();
        // Item ids are the index plus one, since a combo box keeps 0 for "nothing selected"; 0
        // gives -1 here, which the range test below turns away.
        const int i = type.getSelectedId() - 1;

        if (juce::isPositiveAndBelow (i, types.size()))
            hote.peripheriques.setCurrentAudioDeviceType (types[i]->getTypeName(), true);
    };
    sortie.onChange = [this] { choisirPeripherique (false); };
    entree.onChange = [this] { choisirPeripherique (true); };
    canauxSortie.onChange = [this] { choisirCanaux (false); };
    canauxEntree.onChange = [this] { choisirCanaux (true); };
    frequence.onChange = [this]
    {
        // Read afresh at each choice, so that everything but the rate stays as the manager has it
        // now.
        auto setup = hote.peripheriques.getAudioDeviceSetup();
        // The items' ids are the rates themselves, in whole hertz, as `actualiser` adds them.
        setup.sampleRate = frequence.getSelectedId();
        appliquer (setup);
    };
    tampon.onChange = [this]
    {
        auto setup = hote.peripheriques.getAudioDeviceSetup();
        setup.bufferSize = tampon.getSelectedId();
        appliquer (setup);
    };

    // Button and host share one value: a click reaches the host's listener, and a change made
    // elsewhere shows on the button, with no callback here.
    couperEntree.getToggleStateValue().referTo (hote.entreeCoupee);
    couperEntree.setTooltip (utf8 ("Tant qu'elle est coupée, Orvanel reçoit du silence : "
                                   "un micro près des haut-parleurs ne peut pas se mettre à siffler."));
    addAndMakeVisible (couperEntree);

    tester.setTooltip (utf8 ("Joue un son d'essai sur la sortie"));
    tester.onClick = [this] { hote.peripheriques.playTestSound(); };
    addAndMakeVisible (tester);

    etat.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (etat);

    hote.peripheriques.addChangeListener (this);
    // Comes before `setSize`, because the ideal height depends on the rows and the state text set
    // here. The width is still 0, so this first refresh leaves the size alone.
    actualiser();
    setSize (560, hauteurIdeale());
}

ReglagesAudio::~ReglagesAudio()
{
    // The manager belongs to the host, which is still in use below: without this it would keep a
    // pointer to a destroyed panel.
    hote.peripheriques.removeChangeListener (this);

    // The choices outlive the panel: they are written out as it closes.
    hote.sauverReglages();
}

int ReglagesAudio::hauteurIdeale() const
{
    int lignes = 0;

    for (const auto* liste : { &type, &sortie, &entree, &canauxSortie, &canauxEntree, &frequence, &tampon })
        lignes += liste->isVisible() ? 1 : 0;

    // The lists, the muting, the test tone and, when it says something, the state line.
    lignes += etat.getText().isEmpty() ? 2 : 3;
    // The last row has no gap after it. With all seven lists and no state text: 2 * 16 + 9 * 34 -
    // 6 = 332; with the input row hidden, 298.
    return 2 * MARGE + lignes * (LIGNE + ECART) - ECART;
}

void ReglagesAudio::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void ReglagesAudio::resized()
{
    auto r = getLocalBounds().reduced (MARGE);
    r.removeFromLeft (TITRE);

    // Takes the next row off the top, then its gap. Must go through the same rows as
    // `hauteurIdeale`; when the state text is empty, no height is left for its row and it ends up
    // flat.
    const auto ligne = [&r]
    {
        auto l = r.removeFromTop (LIGNE);
        r.removeFromTop (ECART);
        return l;
    };

    for (auto* liste : { &type, &sortie, &entree, &canauxSortie, &canauxEntree, &frequence, &tampon })
        if (liste->isVisible())
            liste->setBounds (ligne());

    couperEntree.setBounds (ligne());
    tester.setBounds (ligne().withWidth (160));

    // The state line may need the whole width.
    etat.setBounds (ligne().withLeft (MARGE));
}

void ReglagesAudio::changeListenerCallback (juce::ChangeBroadcaster*)
{
    actualiser();
}

void ReglagesAudio::actualiser()
{
    auto& m = hote.peripheriques;
    const auto& types = m.getAvailableDeviceTypes();
    auto* typeCourant = m.getCurrentDeviceTypeObject();
    const auto setup = m.getAudioDeviceSetup();
    auto* appareil = m.getCurrentAudioDevice();

    type.clear (juce::dontSendNotification);

    for (int i = 0; i < types.size(); ++i)
    {
        type.addItem (types[i]->getTypeName(), i + 1);

        if (types[i] == typeCourant)
            type.setSelectedId (i + 1, juce::dontSendNotification);
    }

    // A driver without separate inputs and outputs gets a single list: `sortie` then names the
    // device for both directions.
    const bool separes = typeCourant == nullptr || typeCourant->hasSeparateInputsAndOutputs();
    titres[1].setText (separes ? utf8 ("Sortie :") : utf8 ("Périphérique :"), juce::dontSendNotification);
    entree.setVisible (separes);

    for (const bool pourEntree : { false, true })
    {
        auto& liste = pourEntree ? entree : sortie;
        const auto noms = typeCourant != nullptr ? typeCourant->getDeviceNames (pourEntree) : juce::StringArray();
        const auto choisi = pourEntree ? setup.inputDeviceName : setup.outputDeviceName;

        liste.clear (juce::dontSendNotification);

        // The text shown is translated, so the device is found again by its position, never by its
        // text: `choisirPeripherique` reads the same list of names.
        for (int i = 0; i < noms.size(); ++i)
            liste.addItem (textes::nomPeripherique (noms[i]), i + 1);

        liste.addSeparator();
        liste.addItem (utf8 ("(aucune)"), AUCUN);
        // A name the driver no longer lists, or an empty one, selects "(aucune)".
        liste.setSelectedId (noms.contains (choisi) ? noms.indexOf (choisi) + 1 : AUCUN, juce::dontSendNotification);
    }

    remplirCanaux (canauxSortie, appareil != nullptr ? appareil->getOutputChannelNames() : juce::StringArray(),
                   appareil != nullptr ? appareil->getActiveOutputChannels() : juce::BigInteger());
    remplirCanaux (canauxEntree, appareil != nullptr ? appareil->getInputChannelNames() : juce::StringArray(),
                   appareil != nullptr ? appareil->getActiveInputChannels() : juce::BigInteger());

    frequence.clear (juce::dontSendNotification);
    tampon.clear (juce::dontSendNotification);

    if (appareil != nullptr)
    {
        // Also turns each buffer size into milliseconds in the list below.
        const auto hz = appareil->getCurrentSampleRate();

        for (const auto f : appareil->getAvailableSampleRates())
            frequence.addItem (textes::frequence (f), juce::roundToInt (f));

        for (const auto b : appareil->getAvailableBufferSizes())
            tampon.addItem (textes::tampon (b, hz), b);

        frequence.setSelectedId (juce::roundToInt (hz), juce::dontSendNotification);
        tampon.setSelectedId (appareil->getCurrentBufferSizeSamples(), juce::dontSendNotification);
    }

    for (auto* liste : { &canauxSortie, &canauxEntree, &frequence, &tampon })
        liste->setEnabled (liste->getNumItems() > 0);

    tester.setEnabled (appareil != nullptr);

    // `erreur` stays until the next `appliquer`, so a change message that follows a failure does
    // not wipe it. The text is set before the height is worked out, which depends on it.
    if (erreur.isNotEmpty())
    {
        etat.setText (utf8 ("Ce périphérique ne s'ouvre pas : ") + erreur + ".", juce::dontSendNotification);
        etat.setColour (juce::Label::textColourId, juce::Colour (0xffff6b6b));
    }
    else
    {
        etat.setText (appareil == nullptr ? utf8 ("Aucun périphérique audio n'est ouvert : choisis-en un ci-dessus.") : juce::String(),
                      juce::dontSendNotification);
        // Asked of the panel, not of `etat`, whose own colour may still be the red of an earlier
        // error.
        etat.setColour (juce::Label::textColourId, findColour (juce::Label::textColourId));
    }

    // The dialog follows the panel's height: rows come and go with the driver.
    if (getWidth() > 0 && getHeight() != hauteurIdeale())
        setSize (getWidth(), hauteurIdeale());
    else
        resized();
}

void ReglagesAudio::remplirCanaux (juce::ComboBox& liste, const juce::StringArray& noms, const juce::BigInteger& actifs)
{
    liste.clear (juce::dontSendNotification);

    // The plug-in plays one stereo pair: the channels come in pairs, and an
    // odd last one alone. An item's id is its first channel, plus one.
    for (int i = 0; i < noms.size(); i += 2)
        liste.addItem (i + 1 < noms.size() ? textes::nomCanal (noms[i]) + " + " + textes::nomCanal (noms[i + 1])
                                           : textes::nomCanal (noms[i]),
                       i + 1);

    const int premier = actifs.findNextSetBit (0);

    // Rounds down to the pair's first channel: if the first active one is 3 (counted from 0), 3 &
    // ~1 = 2, and id 3 is the pair of channels 2 and 3.
    if (premier >= 0)
        liste.setSelectedId ((premier & ~1) + 1, juce::dontSendNotification);
}

void ReglagesAudio::choisirPeripherique (bool pourEntree)
{
    auto* typeCourant = hote.peripheriques.getCurrentDeviceTypeObject();

    if (typeCourant == nullptr)
        return;

    auto& liste = pourEntree ? entree : sortie;
    const auto noms = typeCourant->getDeviceNames (pourEntree);
    const int i = liste.getSelectedId() - 1;
    // "(aucune)" gives index 99999, beyond the names, hence an empty name: no device in that
    // direction.
    const auto nom = juce::isPositiveAndBelow (i, noms.size()) ? noms[i] : juce::String();

    auto setup = hote.peripheriques.getAudioDeviceSetup();

    // With a shared device, a choice in `sortie` goes through both blocks and names the same
    // device twice. The default channels come back each time, as the old selection was made for
    // another device.
    if (pourEntree || ! typeCourant->hasSeparateInputsAndOutputs())
    {
        setup.inputDeviceName = nom;
        setup.useDefaultInputChannels = true;
    }

    if (! pourEntree)
    {
        setup.outputDeviceName = nom;
        setup.useDefaultOutputChannels = true;
    }

    appliquer (setup);
}

void ReglagesAudio::choisirCanaux (bool pourEntree)
{
    auto* appareil = hote.peripheriques.getCurrentAudioDevice();
    auto& liste = pourEntree ? canauxEntree : canauxSortie;
    const int premier = liste.getSelectedId() - 1;

    if (appareil == nullptr || premier < 0)
        return;

    const int total = (pourEntree ? appareil->getInputChannelNames() : appareil->getOutputChannelNames()).size();
    auto setup = hote.peripheriques.getAudioDeviceSetup();
    auto& canaux = pourEntree ? setup.inputChannels : setup.outputChannels;

    canaux.clear();
    // An odd last channel goes alone: of 5 channels, item 5 gives `premier` 4 and min (2, 5 - 4) =
    // 1 bit. The default flag is then cleared, or the manager would use its default channels
    // instead of these.
    canaux.setRange (premier, juce::jmin (2, total - premier), true);
    (pourEntree ? setup.useDefaultInputChannels : setup.useDefaultOutputChannels) = false;
    appliquer (setup);
}

void ReglagesAudio::appliquer (const juce::AudioDeviceManager::AudioDeviceSetup& setup)
{
    // `true` marks the setup as the user's choice, which the manager then keeps in the state it
    // saves. An empty message means success.
    const auto message = hote.peripheriques.setAudioDeviceSetup (setup, true);
    erreur = message.isEmpty() ? juce::String() : textes::raisonPeripherique (message);
    // After a failure too: the lists go back to what the manager really holds, beside the reason.
    actualiser();
}
}
