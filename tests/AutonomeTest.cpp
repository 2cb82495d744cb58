// The Standalone application as its users meet it: its window, menu,
// dialogs and messages, built here on test audio devices with the
// framework's own file choosers, whose every text can be read.

#include "standalone/Apparence.h"
#include "standalone/Fenetre.h"
#include "standalone/Hote.h"
#include "standalone/ReglagesAudio.h"
#include "standalone/Traduction.h"
#include "support/DossierTemporaire.h"
#include "support/Ecran.h"
#include "support/Editeur.h"
#include "support/IndicesX.h"
#include "support/PeripheriqueEssai.h"
#include "support/Signaux.h"
#include "support/Texte.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
    using namespace orvanel::autonome;
    using essais::utf8;
    using Carte = essais::TypeEssai::Carte;
    using quilmet::autoreglage::Auto;

    // Each card gives a name, then its input and output channel counts, as "Sortie seule" with 0
    // and 2 shows; a fourth text, when present, is the error the device reports instead of
    // opening.
    const std::vector<Carte> CARTE_STEREO { { utf8 ("Carte d'essai"), 2, 2 } };

    /** The Standalone as its application puts it together, on test devices. */
    struct Autonome
    {
        // The order counts: the look and feel is in place before any window is built, the card
        // type is added before demarrer() so that the start can find it, and the window comes last
        // because it works on the started host. An empty `cartes` stands for a machine without a
        // sound card.
        explicit Autonome (std::vector<Carte> cartes = CARTE_STEREO)
        {
            essais::tolererLesErreursX();
            juce::LookAndFeel::setDefaultLookAndFeel (&apparence);
            hote = std::make_unique<Hote> (std::make_unique<OrvanelProcessor>(), &reglages);
            hote->peripheriques.addAudioDeviceType (std::make_unique<essais::TypeEssai> (std::move (cartes)));
            hote->demarrer();

            fenetre = std::make_unique<Fenetre> (*hote, &reglages, [] {});
            // With the system's dialogs off, the file choosers are the framework's own components
            // on the desktop, which surLeBureau() can find and Textes can read.
            fenetre->dialoguesDuSysteme = false;
            fenetre->setVisible (true);
        }

        // Teardown runs against construction: first the dialogs, then the window, which was given
        // a reference to the host, then the host. The default look and feel is cleared last,
        // because `apparence` is a member and dies right after this body; left in place, the
        // framework would keep a pointer to a destroyed object.
        ~Autonome()
        {
            fermerLesDialogues();
            fenetre.reset();
            hote.reset();
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        }

        // Static, so that a test can also call it between two steps: surLeBureau() would otherwise
        // find the box of the step before.
        static void fermerLesDialogues()
        {
            juce::PopupMenu::dismissAllActiveMenus();
            juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
            // Cancelling a modal component only marks it as finished; its window goes away when
            // the message loop next runs, so the loop gets 30 ms here.
            essais::attendre (30);
        }

        OrvanelProcessor& processeur() { return hote->processeur(); }

        /** Clicks Auto, plays 6.1 s of noise at `niveau` through the card
            (if there is one), lets 25 s pass on Auto's clock and waits
            for the run to end. */
        void auto_ (double niveau)
        {
            // Auto runs on a false clock here, so that a listening time of many seconds passes at
            // once. The steps are: hand it the clock and the parameters, launch, feed the sound,
            // jump the clock forward, then let the message loop run until the state leaves both
            // `ecoute` and `calcul`.
            auto& reglage = processeur().reglageAuto;
            double maintenant = 1000.0;
            reglage.arbre = &processeur().parametres;
            reglage.horloge = [&maintenant] { return maintenant; };
            reglage.lancer();

            // Without a card there is no current device and nothing is played; the run then goes
            // on to its end by the clock alone.
            if (auto* carte = essais::PeripheriqueEssai::courant)
            {
                // The second set of band levels is half the first: a `niveau` of 0.3 gives 0.15,
                // and 0.0 gives a card that plays pure silence.
                const auto cote = 0.5 * niveau;
                carte->jouer (essais::bruitParBande (48000, 6.1, { niveau, niveau, niveau, niveau }, { cote, cote, cote, cote }));
            }

            // The clock counts milliseconds: it goes from 1000 to 26100, which is 25.1 s after the
            // launch and so just past the 25 s mark.
            maintenant += 25100;
            // This limit is on the real clock, not on Auto's: after 20 s the loop gives up, and
            // the caller's check on the state then fails instead of the test hanging.
            const auto fin = juce::Time::getMillisecondCounter() + 20000;
            while ((reglage.etat == Auto::ecoute || reglage.etat == Auto::calcul) && juce::Time::getMillisecondCounter() < fin)
                essais::attendre (20);

            // The false clock refers to the local `maintenant`. It must be replaced before
            // returning, or Auto's next look at the time would read a variable that no longer
            // exists.
            reglage.horloge = [] { return juce::Time::getMillisecondCounterHiRes(); };
        }
        // Gives the value in the parameter's own unit, such as 2500 for "coupe2", not the 0 to 1
        // position. `id` must name an existing parameter, since the result is dereferenced at
        // once.
        float valeur (const char* id) { return processeur().parametres.getRawParameterValue (id)->load(); }

        // Takes the value in the parameter's own unit, as valeur() returns it. The host-facing
        // setter wants a position from 0 to 1, hence the conversion.
        void regler (const char* id, float v)
        {
            auto* p = processeur().parametres.getParameter (id);
            p->setValueNotifyingHost (p->convertTo0to1 (v));
        }

        EnFrancais francais;
        Apparence apparence;
        // Declared before the host and the window, which are both given its address: members are
        // destroyed in reverse order, so the settings outlive them. Tests write keys here to set
        // up what the window will find.
        juce::PropertySet reglages;
        std::unique_ptr<Hote> hote;
        std::unique_ptr<Fenetre> fenetre;
    };

    /** The last window of type T on the screen, or none. */
    template <typename T>
    T* surLeBureau()
    {
        auto& bureau = juce::Desktop::getInstance();

        // Going down from the highest index meets the front-most windows first, so a question
        // opened over a file chooser is found before what lies under it. Top-level components
        // alone are tested; to look inside one, use premier() or boutonNomme().
        for (int i = bureau.getNumComponents(); --i >= 0;)
            if (auto* c = dynamic_cast<T*> (bureau.getComponent (i)))
                return c;

        return nullptr;
    }

    /** What `trouver` finds once the message loop has shown it (menus and
        choosers open asynchronously), or none after five seconds. */
    template <typename Trouver>
    auto attendreQue (Trouver trouver)
    {
        // The search runs once before any waiting, so something already on the screen costs no
        // delay. After that it is repeated every 20 ms or so while the message loop runs.
        // `trouver` must return something comparable to nullptr, and the caller must check the
        // result, which is null after the five seconds.
        const auto fin = juce::Time::getMillisecondCounter() + 5000;
        auto trouve = trouver();

        while (trouve == nullptr && juce::Time::getMillisecondCounter() < fin)
        {
            essais::attendre (20);
            trouve = trouver();
        }

        return trouve;
    }

    /** The message box on the screen: its title and its message. */
    struct Avis
    {
        juce::String titre, message;
    };

    std::optional<Avis> avisAffiche()
    {
        // The box's description starts with its title and ". ", which is cut off here: "Titre. Le
        // fichier…" gives "Le fichier…". If that prefix were not there, the message would come out
        // empty and the comparisons in the tests would fail.
        if (auto* a = surLeBureau<juce::AlertWindow>())
            return Avis { a->getName(), a->getDescription().fromFirstOccurrenceOf (a->getName() + ". ", false, false) };

        return std::nullopt;
    }

    // Searches depth first, starting with `dans` itself, and returns the first button whose text
    // is exactly `texte`, case included. The text is the one on the screen, so a caller passes the
    // translated label.
    juce::TextButton* boutonNomme (juce::Component& dans, const juce::String& texte)
    {
        if (auto* b = dynamic_cast<juce::TextButton*> (&dans); b != nullptr && b->getButtonText() == texte)
            return b;

        for (auto* enfant : dans.getChildren())
            if (auto* b = boutonNomme (*enfant, texte))
                return b;

        return nullptr;
    }

    // The first component of type T, `dans` included, each parent tried before its children. With
    // several of the same type, the order of the children decides which one comes back.
    template <typename T>
    T* premier (juce::Component& dans)
    {
        if (auto* t = dynamic_cast<T*> (&dans))
            return t;

        for (auto* enfant : dans.getChildren())
            if (auto* t = premier<T> (*enfant))
                return t;

        return nullptr;
    }

    //==============================================================================
    /** Every text a user can see or hear (a screen reader reads titles,
        descriptions and help) of some window, with where it was found. */
    struct Textes
    {
        // Empty texts are dropped, so that `vus` holds only what there is to read. `ou` is kept as
        // a bare pointer, so callers must pass a text that outlives this object, such as a
        // literal; the text itself is copied and survives its window.
        void ajouter (const char* ou, const juce::String& texte)
        {
            if (texte.isNotEmpty())
                vus.push_back ({ ou, texte });
        }

        // Goes through the whole tree without asking whether a component is visible, so texts that
        // are hidden at this moment are checked too. A component may match several of the casts
        // below, and each one adds its own texts.
        void recueillir (const char* ou, juce::Component& c)
        {
            // The name of a window on the desktop is what its title bar shows. Names of inner
            // components serve the code and are left out, or they would count as English seen by
            // the user.
            if (c.isOnDesktop())
                ajouter (ou, c.getName());

            ajouter (ou, c.getTitle());
            ajouter (ou, c.getDescription());
            ajouter (ou, c.getHelpText());

            if (auto* l = dynamic_cast<juce::Label*> (&c))
                ajouter (ou, l->getText());

            if (auto* b = dynamic_cast<juce::Button*> (&c))
                ajouter (ou, b->getButtonText());

            if (auto* t = dynamic_cast<juce::SettableTooltipClient*> (&c))
                ajouter (ou, t->getTooltip());

            // A list that has not been opened still holds its items, so every choice is read
            // without a click, along with the texts it shows when nothing is selected or nothing
            // is available.
            if (auto* liste = dynamic_cast<juce::ComboBox*> (&c))
            {
                ajouter (ou, liste->getText());
                ajouter (ou, liste->getTextWhenNothingSelected());
                ajouter (ou, liste->getTextWhenNoChoicesAvailable());

                for (int i = 0; i < liste->getNumItems(); ++i)
                    ajouter (ou, liste->getItemText (i));
            }

            if (auto* e = dynamic_cast<juce::TextEditor*> (&c))
            {
                ajouter (ou, e->getText());
                ajouter (ou, e->getTextToShowWhenEmpty());
            }

            for (auto* enfant : c.getChildren())
                recueillir (ou, *enfant);
        }

        void recueillir (const char* ou, const juce::PopupMenu& menu)
        {
            // The `true` makes the iterator go down into the sub-menus as well.
            for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
                ajouter (ou, it.getItem().text);
        }

        // Compares whole texts, not parts: "Annuler" is not found in a longer sentence that
        // contains it.
        bool contient (const juce::String& texte) const
        {
            return std::any_of (vus.begin(), vus.end(), [&] (const auto& v) { return v.second == texte; });
        }

        std::vector<std::pair<const char*, juce::String>> vus;   // where (UTF-8), what
    };

    // What the framework's Standalone, its audio settings, file choosers,
    // message boxes, text fields and window buttons say in English, as its
    // sources spell them. Words that French writes the same way ("Options",
    // "Audio", "OK", "Documents") are not English to a French user.
    const char* const ANGLAIS[] {
        "Audio/MIDI Settings", "Save current state", "Load a saved state", "Reset to default state",
        "Audio input is muted to avoid feedback loop", "Settings", "Feedback Loop", "Mute audio input", "Unmute Input",
        "Audio device type", "Device", "Output", "Input", "Sample rate", "Audio buffer size", "samples",
        "Active output channels", "Active input channels", "channel", "Test", "Plays a test tone", "Control Panel",
        "Reset Device", "Show advanced settings", "Hide advanced settings", "Active MIDI inputs", "MIDI Output",
        "No MIDI inputs available", "none", "no device", "Default ALSA Output", "Default ALSA Input",
        "Error when trying to open audio device", "Error whilst loading", "Error whilst saving", "Couldn't",
        "file:", "Open", "Save", "Choose", "Cancel", "Files", "Go up to parent directory", "Home folder", "Music",
        "Pictures", "Desktop", "Hard Drive", "New Folder", "Create Folder", "Please enter the name for the folder",
        "File already exists", "There's already a file called", "Are you sure you want to overwrite it", "Overwrite",
        "no file selected", "no choices", "Cut", "Copy", "Paste", "Delete", "Select All", "Undo", "Redo",
        "Yes", "No", "close", "minimise", "maximise", "Error", "Warning",
    };

    /** The English phrase `texte` holds as whole words, if any. */
    std::optional<juce::String> anglaisDans (const juce::String& texte)
    {
        // A phrase counts only when no letter or digit touches it on either side. "Test" is in
        // "Tester", but the "e" that follows rules it out, so the French word passes; "Test :"
        // would be reported.
        const auto lettre = [] (juce::juce_wchar c) { return juce::CharacterFunctions::isLetterOrDigit (c); };

        for (const char* phrase : ANGLAIS)
        {
            // After a rejected place the search resumes one character further, because a later one
            // may be a whole word. In "Non, No", the match at 0 is followed by "n" and refused,
            // then the one at 5 ends the text and is returned.
            for (int i = texte.indexOfIgnoreCase (phrase); i >= 0; i = texte.indexOfIgnoreCase (i + 1, phrase))
            {
                const int fin = i + juce::String (phrase).length();

                if ((i == 0 || ! lettre (texte[i - 1])) && (fin >= texte.length() || ! lettre (texte[fin])))
                    return juce::String (phrase);
            }
        }

        return std::nullopt;
    }

    juce::File dossierEssai (const char* nom)
    {
        return essais::dossierTemporaire (nom);
    }

    juce::MemoryBlock etatDe (OrvanelProcessor& p)
    {
        juce::MemoryBlock b;
        p.getStateInformation (b);
        return b;
    }

    /** A state block as the processor writes it, around any XML text. */
    juce::MemoryBlock etatAutour (const juce::String& xml)
    {
        juce::MemoryBlock b;
        // The framework's function puts its own binary header before the text, which is what sets
        // these blocks apart from the bare XML file in ChargerUnEtat. `xml` must be well formed:
        // parseXML() gives null otherwise, and it is dereferenced here.
        juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xml), b);
        return b;
    }
}

//==============================================================================
TEST (Autonome, AucunTexteAnglais)
{
    // Gathers the texts of every window first, each block with its own Standalone, and judges them
    // at the end. The strings are copies, so it does not matter that the windows are gone by then.
    Textes textes;
    const auto dossier = dossierEssai ("orvanel-autonome-textes");
    const auto existant = dossier.getChildFile ("existant.etat");
    // This file serves twice: its existence makes the save chooser ask before replacing it, and
    // its content, a lone "x", makes loading it fail with a message.
    existant.replaceWithText ("x");

    {
        Autonome a;
        // Gives the save chooser a file to propose, so that its button can be clicked at once,
        // with no name typed, and run into a file that exists.
        a.reglages.setValue ("lastStateFile", existant.getFullPathName());

        textes.recueillir ("fenêtre", *a.fenetre);
        textes.recueillir ("menu Options", a.fenetre->menuOptions());

        // A typing field's own menu (right click).
        auto* champ = premier<juce::TextEditor> (*a.fenetre->editeur());
        ASSERT_NE (champ, nullptr);
        juce::PopupMenu menuDuChamp;
        champ->addPopupMenuItems (menuDuChamp, nullptr);
        textes.recueillir ("menu d'un champ", menuDuChamp);

        a.fenetre->ouvrirReglagesAudio();
        ASSERT_NE (a.fenetre->dialogueAudio.getComponent(), nullptr);
        textes.recueillir ("réglages audio", *a.fenetre->dialogueAudio);

        // The save chooser, and the question it asks before replacing a file.
        a.fenetre->demanderEnregistrement();
        auto* enregistrement = surLeBureau<juce::FileChooserDialogBox>();
        ASSERT_NE (enregistrement, nullptr);
        textes.recueillir ("enregistrement", *enregistrement);
        // The label is asked of the translation in use rather than written in French here, so the
        // button is found whatever word was chosen for it.
        auto* enregistrer = boutonNomme (*enregistrement, juce::translate ("Save"));
        ASSERT_NE (enregistrer, nullptr);
        // triggerClick() only posts the click; the question appears once the message loop has run,
        // hence the wait on the next line.
        enregistrer->triggerClick();
        auto* question = attendreQue (surLeBureau<juce::AlertWindow>);
        ASSERT_NE (question, nullptr);
        textes.recueillir ("remplacer ?", *question);
        // Closes the question and the chooser under it together. Without this the next
        // surLeBureau() could return the old chooser and the loading one would go unread.
        Autonome::fermerLesDialogues();

        a.fenetre->demanderChargement();
        auto* chargement = surLeBureau<juce::FileChooserDialogBox>();
        ASSERT_NE (chargement, nullptr);
        textes.recueillir ("chargement", *chargement);
        Autonome::fermerLesDialogues();

        // The message box is already on the desktop when charger() returns, so no waiting is
        // needed; the same holds for enregistrer() below.
        a.fenetre->charger (existant);
        ASSERT_NE (surLeBureau<juce::AlertWindow>(), nullptr);
        textes.recueillir ("échec du chargement", *surLeBureau<juce::AlertWindow>());
        Autonome::fermerLesDialogues();

        // A folder cannot be written as a file, which gives a failure on any machine without
        // playing with permissions.
        a.fenetre->enregistrer (dossier);
        ASSERT_NE (surLeBureau<juce::AlertWindow>(), nullptr);
        textes.recueillir ("échec de l'enregistrement", *surLeBureau<juce::AlertWindow>());
    }

    {
        // Without any sound card, the settings say so.
        Autonome sansCarte (std::vector<Carte> {});
        sansCarte.fenetre->ouvrirReglagesAudio();
        ASSERT_NE (sansCarte.fenetre->dialogueAudio.getComponent(), nullptr);
        textes.recueillir ("réglages audio sans carte", *sansCarte.fenetre->dialogueAudio);
    }

    {
        // The names the system's sound library gives, and a device that will not open.
        Autonome systeme (std::vector<Carte> { { "Default ALSA Output (currently PulseAudio Sound Server)", 2, 2 },
                                               { "HDMI Audio Output", 0, 2, "Could not open device: Device or resource busy" } });
        systeme.fenetre->ouvrirReglagesAudio();
        auto* dialogue = systeme.fenetre->dialogueAudio.getComponent();
        ASSERT_NE (dialogue, nullptr);
        auto* panneau = premier<ReglagesAudio> (*dialogue);
        ASSERT_NE (panneau, nullptr);
        // Index 1 is the second card, the one that refuses to open. The list tells its listeners
        // of the change through the message loop, so the panel reacts during the wait that
        // follows.
        panneau->sortie.setSelectedItemIndex (1);
        essais::attendre (20);
        // Only the start is fixed, since a reason follows it. The driver's own sentence holds
        // "open" and "device", both in ANGLAIS, so showing it as it came would be caught by the
        // final loop.
        EXPECT_TRUE (panneau->etat.getText().startsWith (utf8 ("Ce périphérique ne s'ouvre pas : "))) << panneau->etat.getText();
        textes.recueillir ("réglages audio du système", *dialogue);
    }

    // Each place was read: some of its French is there.
    for (const char* attendu : { "Options", "Fermer", "Réduire", "Réglages audio…", "Couper l'entrée audio (évite le larsen)",
                                 "Annuler", "Remplacer", "Tout sélectionner", "Revenir aux réglages par défaut" })
        EXPECT_TRUE (textes.contient (utf8 (attendu))) << attendu;

    // Runs after the check on the French texts, because an empty collection would contain no
    // English either. Failures are added without stopping, so one run reports every offending text
    // with its place.
    for (const auto& [ou, texte] : textes.vus)
        if (const auto anglais = anglaisDans (texte))
            ADD_FAILURE() << ou << " : « " << texte << " » contient « " << *anglais << " »";
}

// Looks at what Tab reaches in two windows, then at what focus does to the picture of three
// controls. The list of components comes from the framework's own traverser, so no key has to be
// simulated.
TEST (Autonome, LeClavierNeVaQuOuLOnLAttend)
{
    Autonome a;

    // In the main window, Tab reaches none of the window's own buttons: a
    // Return meant for the plug-in window must not open a dialog.
    const auto traverseur = a.fenetre->createKeyboardFocusTraverser();
    for (auto* c : traverseur->getAllComponents (a.fenetre.get()))
        EXPECT_EQ (dynamic_cast<juce::Button*> (c), nullptr) << c->getName() << " " << c->getTitle();

    // In the audio settings, every control is reached in turn, and shows it.
    a.fenetre->ouvrirReglagesAudio();
    auto* dialogue = a.fenetre->dialogueAudio.getComponent();
    ASSERT_NE (dialogue, nullptr);
    auto* reglages = premier<ReglagesAudio> (*dialogue);
    ASSERT_NE (reglages, nullptr);

    // The traverser is a temporary that dies at the end of this statement; the list it returns
    // holds plain pointers to the dialog's controls, valid as long as the dialog is open.
    const auto atteints = dialogue->createKeyboardFocusTraverser()->getAllComponents (dialogue);
    int visibles = 0;
    for (juce::Component* c : std::initializer_list<juce::Component*> { &reglages->type, &reglages->sortie, &reglages->entree,
                                                                       &reglages->canauxSortie, &reglages->canauxEntree,
                                                                       &reglages->frequence, &reglages->tampon,
                                                                       &reglages->couperEntree, &reglages->tester })
    {
        // A control the panel hides for this device cannot be reached by Tab and is skipped. The
        // count after the loop keeps this from emptying the test: at least 7 of the 9 must have
        // been visible.
        if (! c->isVisible())
            continue;

        ++visibles;
        EXPECT_TRUE (std::find (atteints.begin(), atteints.end(), c) != atteints.end()) << visibles;
    }
    EXPECT_GE (visibles, 7);

    for (juce::Component* c : std::initializer_list<juce::Component*> { &reglages->couperEntree, &reglages->tester, &reglages->tampon })
    {
        // Each control is drawn with the focus and without it, and the two pictures must differ by
        // more than 20 pixels, so that a keyboard user can see where they are.
        SCOPED_TRACE (c->getName().toStdString());
        // The X server gives its focus to the window a moment later.
        for (int essai = 0; essai < 50 && ! c->hasKeyboardFocus (false); ++essai)
        {
            dialogue->toFront (true);
            essais::attendre (20);
            c->grabKeyboardFocus();
        }
        // Stops here if the focus never came within about a second (50 tries of 20 ms): the two
        // pictures would then show the same state and the comparison would mean nothing.
        ASSERT_TRUE (c->hasKeyboardFocus (false));
        const auto avecFocus = essais::rendu (*c);

        c->giveAwayKeyboardFocus();
        essais::attendre (20);
        const auto sansFocus = essais::rendu (*c);
        EXPECT_GT (essais::pixelsDifferents (avecFocus, sansFocus), 20);
    }
}

// Reads the size limits back from the X server, as a window manager would, rather than asking the
// framework what it believes it set.
TEST (Autonome, LeGestionnaireDeFenetresVoitLesLimites)
{
    Autonome a;
    auto& f = *a.fenetre;
    // What the window adds around the plug-in window. Limits known for the inside become limits of
    // the whole by adding it: with edges taking 10 pixels across, the least width would be 770.
    const auto bord = f.getContentComponentBorder();

    // As the window first shows, painted once: the framework writes its
    // hints again at its first paint.
    essais::attendre (200);
    const auto auDebut = essais::lireIndicesX (f.getWindowHandle());
    ASSERT_TRUE (auDebut.has_value());
    EXPECT_TRUE (auDebut->minimum && auDebut->maximum);
    EXPECT_EQ (auDebut->largeurMin, 760 + bord.getLeftAndRight());

    // The plug-in window goes from 760 × 500 to 1400 × 900; the window adds
    // its title bar and edges, and the strip while the input is muted.
    for (const bool coupee : { true, false })
    {
        SCOPED_TRACE (coupee ? "entrée coupée" : "entrée ouverte");
        // The change reaches its listeners through the message loop; the strip appears or leaves
        // during the short wait, and the limits must move by its height.
        a.hote->entreeCoupee = coupee;
        essais::attendre (20);
        const int bandeau = coupee ? Bandeau::HAUTEUR : 0;
        const juce::Rectangle<int> minimum (760 + bord.getLeftAndRight(), 500 + bord.getTopAndBottom() + bandeau);
        const juce::Rectangle<int> maximum (1400 + bord.getLeftAndRight(), 900 + bord.getTopAndBottom() + bandeau);

        // The framework writes the hints anew at each resize: they must hold at both ends.
        for (const auto taille : { minimum, maximum })
        {
            f.setSize (taille.getWidth(), taille.getHeight());
            essais::attendre (50);
            // If the window did not take the size asked for, the hints read next would not be
            // those of this end of the range.
            ASSERT_EQ (f.getBounds().getWidth(), taille.getWidth());

            const auto indices = essais::lireIndicesX (f.getWindowHandle());
            ASSERT_TRUE (indices.has_value());
            EXPECT_TRUE (indices->minimum && indices->maximum);
            EXPECT_EQ (juce::Rectangle<int> (indices->largeurMin, indices->hauteurMin), minimum);
            EXPECT_EQ (juce::Rectangle<int> (indices->largeurMax, indices->hauteurMax), maximum);
        }
    }

    // A window manager that ignores the hints still never cuts the plug-in window.
    f.setSize (800, 600);
    essais::attendre (30);
    // 300 × 220 is below the least size both ways, and the request comes from outside the
    // framework, so the plug-in window must hold its 760 × 500 even though the window around it
    // was told to be smaller.
    essais::redimensionnerDuDehors (f.getWindowHandle(), 300, 220);
    essais::attendre (200);
    EXPECT_GE (f.editeur()->getWidth(), 760);
    EXPECT_GE (f.editeur()->getHeight(), 500);
}

// Each case has one obstacle, or none for the last, and a full Auto run must end with the message
// for that obstacle. The two cases without an input share a message, because the user's remedy is
// the same.
TEST (Autonome, AutoDitPourquoiIlNEntendRien)
{
    const auto rienEntendu = "Auto : je n'ai rien entendu : lance la lecture d'un passage où ta piste joue, puis clique sur Auto.";

    struct Cas
    {
        const char* nom;
        std::vector<Carte> cartes;
        bool coupee;
        double niveau;              // of the input, while Auto listens
        const char* message;        // when it fails
    };

    // The first three cases play at 0.3 wherever there is a card, so silence is not what tells
    // them apart: the missing or muted input must be named rather than "rien entendu". Only the
    // fourth plays at 0.0 through an open input.
    const Cas cas[] {
        { "aucune carte", {}, false, 0.3, "Auto : aucune entrée audio : choisis-en une dans Options." },
        { "une carte sans entrée", { { "Sortie seule", 0, 2 } }, false, 0.3, "Auto : aucune entrée audio : choisis-en une dans Options." },
        { "l'entrée coupée", CARTE_STEREO, true, 0.3, "Auto : l'entrée est coupée : active-la dans Options." },
        { "une carte muette", CARTE_STEREO, false, 0.0, rienEntendu },
        { "une carte qui joue", CARTE_STEREO, false, 0.3, nullptr },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        Autonome a (c.cartes);
        // Set in every case, even to false: with nothing in its settings the host starts with the
        // input muted, and a case meant to be heard would fail for the wrong reason.
        a.hote->entreeCoupee = c.coupee;
        essais::attendre (20);     // the audio callback learns it from the message thread
        auto& reglage = a.processeur().reglageAuto;
        a.auto_ (c.niveau);

        if (c.message != nullptr)
        {
            EXPECT_EQ (reglage.etat.load(), Auto::echec);
            EXPECT_EQ (reglage.lireMessage(), utf8 (c.message));
        }
        else
        {
            // The message is printed on failure, since it says why Auto gave up.
            EXPECT_EQ (reglage.etat.load(), Auto::applique) << reglage.lireMessage();
        }
    }
}

// Here Auto keeps its real clock and auto_() is not used: the input is cut in the middle of the
// listening, which that method would run through to its end.
TEST (Autonome, CouperLEntreeEnCoursDEcoute)
{
    Autonome a;
    a.hote->entreeCoupee = false;
    essais::attendre (20);
    auto& reglage = a.processeur().reglageAuto;
    // auto_() does this for the other tests; launching by hand, the parameters must be given
    // first.
    reglage.arbre = &a.processeur().parametres;
    auto* carte = essais::PeripheriqueEssai::courant;
    ASSERT_NE (carte, nullptr);
    const auto bruit = essais::bruitParBande (48000, 0.5, { 1, 1, 1, 1 }, { 0.3, 0.3, 0.3, 0.3 });

    reglage.lancer();
    carte->jouer (bruit);
    // Half a second of sound is not enough to end the listening. Both checks make sure the cut
    // below falls during a run that has already recorded something.
    EXPECT_EQ (reglage.etat.load(), Auto::ecoute);
    EXPECT_GT (reglage.ecrits(), 0);

    // The processor then hears silence, and Auto says why at its next look.
    a.hote->entreeCoupee = true;
    essais::attendre (20);
    const auto sortie = carte->jouer (bruit);
    // Exactly zero, not merely quiet: the loud noise goes in and none of it may come out.
    EXPECT_EQ (sortie.getMagnitude (0, 0, sortie.getNumSamples()), 0.0f);
    // Auto looks at the input from time to time, so the failure is not immediate; 400 ms leaves
    // room for that look.
    essais::attendre (400);
    EXPECT_EQ (reglage.etat.load(), Auto::echec);
    EXPECT_EQ (reglage.lireMessage(), utf8 ("Auto : l'entrée est coupée : active-la dans Options."));

    // Open again, the input is heard.
    a.hote->entreeCoupee = false;
    essais::attendre (20);
    EXPECT_GT (carte->jouer (bruit).getMagnitude (0, 0, bruit.getNumSamples()), 0.01f);
}

// Each case writes a file, loads it into a fresh Standalone and compares all the parameters, not
// just those named. A refused file must leave every value as it was; an accepted one may change
// only what `apres` lists.
TEST (Autonome, ChargerUnEtat)
{
    const auto dossier = dossierEssai ("orvanel-autonome-chargement");
    const auto titre = utf8 ("Impossible de charger cet état");
    const auto rienChange = utf8 ("\nLes réglages n'ont pas changé.");

    // A valid state, from an instance set otherwise.
    juce::MemoryBlock valide;
    {
        OrvanelProcessor autre;
        for (const auto& [id, v] : { std::pair { "coupe2", 2500.0f }, { "mono1", 40.0f }, { "elargir3", 75.0f } })
            autre.parametres.getParameter (id)->setValueNotifyingHost (autre.parametres.getParameter (id)->convertTo0to1 (v));
        valide = etatDe (autre);
    }

    // Keeps the first two thirds of the bytes: the header is intact but the text it announces is
    // cut short, which is why this file is called damaged and not foreign.
    auto coupe = valide;
    coupe.setSize (valide.getSize() * 2 / 3);
    juce::MemoryBlock hasard (300);
    // The fixed seed gives the same 300 bytes at each run, so a failure can be reproduced.
    juce::Random (7).fillBitsRandomly (hasard.getData(), hasard.getSize());

    struct Cas
    {
        const char* nom;
        std::function<juce::File (const juce::File&)> creer;   // makes the file, given where
        const char* fin;                                          // of the message, after the file's name; none when it loads
        std::vector<std::pair<const char*, float>> apres;         // the values it loads
    };

    // Returns a function that makes the file when its case runs. The block is captured by value
    // because the ones passed in the table are temporaries. Deleting first matters since
    // appendData() adds to what is there; with an empty block, create() leaves a file of zero
    // bytes.
    const auto ecrire = [] (juce::MemoryBlock b)
    {
        return [b] (const juce::File& f)
        {
            f.deleteFile();
            f.create();
            f.appendData (b.getData(), b.getSize());
            return f;
        };
    };
    const auto texte = [] (const char* t) { return [t] (const juce::File& f) { f.replaceWithText (utf8 (t)); return f; }; };

    // Two cases mark the line between refusing and loading: when "abc" is the only value the file
    // is refused, but beside a readable "mono1" it is skipped, "coupe2" stays at 1000 and "mono1"
    // becomes 7. The block that is too big has 2 << 20 bytes, 2 097 152 zeros.
    const Cas cas[] {
        { "octets au hasard", ecrire (hasard), " n'est pas un état d'Orvanel.", {} },
        { "fichier vide", ecrire ({}), " est vide.", {} },
        { "état coupé", ecrire (coupe), " est un état d'Orvanel abîmé ou incomplet.", {} },
        { "texte", texte ("réglages : large"), " n'est pas un état d'Orvanel.", {} },
        { "XML d'Orvanel sans en-tête", texte ("<ORVANEL><PARAM id=\"coupe2\" value=\"2000\"/></ORVANEL>"), " n'est pas un état d'Orvanel.", {} },
        { "état d'un autre plug-in", ecrire (etatAutour ("<AUTRE><PARAM id=\"coupe2\" value=\"2000\"/></AUTRE>")),
          " n'est pas un état d'Orvanel.", {} },
        { "que des valeurs illisibles", ecrire (etatAutour ("<ORVANEL><PARAM id=\"coupe2\" value=\"abc\"/></ORVANEL>")),
          " ne contient aucun réglage d'Orvanel.", {} },
        { "trop grand", [] (const juce::File& f) { juce::MemoryBlock b (2 << 20, true); f.replaceWithData (b.getData(), b.getSize()); return f; },
          " n'est pas un état d'Orvanel.", {} },
        { "value=\"abc\"", ecrire (etatAutour ("<ORVANEL><PARAM id=\"coupe2\" value=\"abc\"/><PARAM id=\"mono1\" value=\"7\"/></ORVANEL>")),
          nullptr, { { "mono1", 7.0f } } },
        { "valide", ecrire (valide), nullptr, { { "coupe2", 2500.0f }, { "mono1", 40.0f }, { "elargir3", 75.0f } } },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        Autonome a;
        // Known starting values that differ from those in the files, so that a load and a refusal
        // cannot give the same result: "coupe2" must end at 2500 after the valid state and at 1000
        // after a refused one.
        a.regler ("coupe2", 1000.0f);
        a.regler ("mono1", 20.0f);

        // The expected list is the present value of each parameter in the order of ids(), with the
        // case's own values written over it. An id in `apres` must be in that list, since its
        // index is used directly.
        std::vector<float> attendu;
        for (const auto& id : orvanel::parametres::ids())
            attendu.push_back (a.valeur (id.toRawUTF8()));
        for (const auto& [id, v] : c.apres)
            attendu[(size_t) orvanel::parametres::ids().indexOf (id)] = v;

        // The file is named after its case, keeping only plain lowercase letters: "état coupé"
        // gives "tatcoup.etat". The names stay distinct and usable on any file system.
        const auto fichier = c.creer (dossier.getChildFile (utf8 (c.nom).retainCharacters ("abcdefghijklmnopqrstuvwxyz") + ".etat"));
        a.fenetre->charger (fichier);
        const auto avis = avisAffiche();

        if (c.fin == nullptr)
        {
            EXPECT_FALSE (avis.has_value()) << avis->message;
        }
        else
        {
            ASSERT_TRUE (avis.has_value());
            EXPECT_EQ (avis->titre, titre);
            // The whole message is compared, path included. The spaces inside the quotation marks
            // are no-break ones, as French typography asks, so an ordinary space would fail here.
            EXPECT_EQ (avis->message, utf8 ("Le fichier «\u00a0") + fichier.getFullPathName() + utf8 ("\u00a0»") + utf8 (c.fin) + rienChange);
        }

        std::vector<float> apres;
        for (const auto& id : orvanel::parametres::ids())
            apres.push_back (a.valeur (id.toRawUTF8()));
        EXPECT_EQ (apres, attendu);
    }

    // What cannot be read at all says why.
    for (const auto& [fichier, raison] : { std::pair { dossier.getChildFile ("absent.etat"), "fichier introuvable" },
                                           std::pair { dossier, "c'est un dossier" } })
    {
        Autonome a;
        a.fenetre->charger (fichier);
        const auto avis = avisAffiche();
        ASSERT_TRUE (avis.has_value());
        EXPECT_EQ (avis->message, utf8 ("Impossible de lire «\u00a0") + fichier.getFullPathName() + utf8 ("\u00a0» : ") + utf8 (raison) + "." + rienChange);
    }
}

// Saves, changes the values, loads and expects the saved ones back, then tries two places where no
// file can be written: under a folder that does not exist, and onto a folder.
TEST (Autonome, EnregistrerUnEtat)
{
    const auto dossier = dossierEssai ("orvanel-autonome-enregistrement");
    const auto fichier = dossier.getChildFile ("mix.etat");

    Autonome a;
    a.regler ("coupe2", 2500.0f);
    a.regler ("elargir2", 60.0f);
    a.fenetre->enregistrer (fichier);
    EXPECT_FALSE (avisAffiche().has_value());

    // Moves both values away from the saved ones; otherwise a load that did nothing would pass.
    a.regler ("coupe2", 1000.0f);
    a.regler ("elargir2", 0.0f);
    a.fenetre->charger (fichier);
    EXPECT_FALSE (avisAffiche().has_value());
    EXPECT_EQ (a.valeur ("coupe2"), 2500.0f);
    EXPECT_EQ (a.valeur ("elargir2"), 60.0f);

    // A place it cannot be written: the user is told, and an earlier file stays whole.
    for (const auto& cible : { dossier.getChildFile ("absent").getChildFile ("mix.etat"), dossier })
    {
        SCOPED_TRACE (cible.getFullPathName());
        a.fenetre->enregistrer (cible);
        const auto avis = avisAffiche();
        ASSERT_TRUE (avis.has_value());
        EXPECT_EQ (avis->titre, utf8 ("Impossible d'enregistrer l'état"));
        // Only the beginning is compared, up to the path and the colon, because the reason after
        // it depends on which place failed.
        EXPECT_TRUE (avis->message.startsWith (utf8 ("L'état n'a pas été enregistré : impossible d'écrire «\u00a0") + cible.getFullPathName() + utf8 ("\u00a0» : ")))
            << avis->message;
        // The next turn must read its own box and not this one.
        Autonome::fermerLesDialogues();
    }

    // The single entry is mix.etat: the failed attempts neither created the "absent" folder nor
    // left a partial file behind.
    EXPECT_EQ (dossier.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

// Restoring the defaults must act on the living processor and not replace it. Its address and its
// link identity are noted beforehand, then compared after the menu command.
TEST (Autonome, LesReglagesParDefautGardentLInstance)
{
    Autonome a;
    auto* avant = &a.processeur();
    const auto id = a.processeur().membre.id;
    a.regler ("coupe2", 2500.0f);
    a.regler ("elargir4", 80.0f);

    a.fenetre->choisir (Fenetre::parDefaut);

    // The same processor, seen by the link as the same instance, now at its defaults.
    EXPECT_EQ (&a.processeur(), avant);
    EXPECT_EQ (a.processeur().membre.id, id);

    // Both values are positions from 0 to 1, so they compare directly for any kind of parameter;
    // the loop covers them all, not just the two moved above.
    for (auto* p : a.processeur().getParameters())
        EXPECT_EQ (p->getValue(), p->getDefaultValue()) << p->getName (40);
}

// Both ways of replacing the settings must also clear what Auto kept for its undo. The value seen
// right after the replacement is noted, then annuler() is called and must not change it.
TEST (Autonome, RemplacerLesReglagesOublieLAnnulationDeLAuto)
{
    const auto fichier = dossierEssai ("orvanel-autonome-oubli").getChildFile ("etat");

    struct Cas
    {
        const char* nom;
        std::function<void (Autonome&)> remplacer;
    };

    const Cas cas[] {
        { "réglages par défaut", [] (Autonome& a) { a.fenetre->choisir (Fenetre::parDefaut); } },
        { "état chargé", [&fichier] (Autonome& a) { a.fenetre->charger (fichier); } },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        Autonome a;
        // Three values of "coupe2" follow one another: 2000 goes into the file, 3000 is in place
        // when Auto starts, then Auto sets its own. After loading, 2000 is expected to stay; an
        // undo still alive would bring back 3000.
        a.regler ("coupe2", 2000.0f);
        a.fenetre->enregistrer (fichier);
        a.regler ("coupe2", 3000.0f);
        // The host starts muted when its settings say nothing, and Auto fails on a muted input;
        // without this the run would never reach `applique`.
        a.hote->entreeCoupee = false;
        essais::attendre (20);
        a.auto_ (0.3);
        ASSERT_EQ (a.processeur().reglageAuto.etat.load(), Auto::applique);

        c.remplacer (a);
        const auto apres = a.valeur ("coupe2");

        // The Auto button is back at rest: "undo" would put back 3000 Hz over what the user chose since.
        EXPECT_EQ (a.processeur().reglageAuto.etat.load(), Auto::repos);
        a.processeur().reglageAuto.annuler();
        EXPECT_EQ (a.valeur ("coupe2"), apres);
    }
}

// The input opens only for a clear "no": 0 or false, whatever the case and with spaces around it.
// An absent, empty or unreadable value leaves it muted, the choice that cannot start a feedback
// loop.
TEST (Autonome, UnReglageIllisibleLaisseLEntreeCoupee)
{
    struct Cas { const char* valeur; bool coupee; };
    const Cas cas[] { { nullptr, true }, { "", true }, { "abc", true }, { "yes", true }, { "true", true }, { "1", true },
                      { "0", false }, { "false", false }, { " FALSE ", false } };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.valeur != nullptr ? c.valeur : "(absent)");
        juce::PropertySet reglages;
        // A null value means the key is not written at all, which is a different case from writing
        // an empty text.
        if (c.valeur != nullptr)
            reglages.setValue ("shouldMuteInput", c.valeur);

        // The settings are filled before the host is built, and no window is needed: the muting is
        // decided by the host alone.
        Hote hote (std::make_unique<OrvanelProcessor>(), &reglages);
        hote.peripheriques.addAudioDeviceType (std::make_unique<essais::TypeEssai> (CARTE_STEREO));
        hote.demarrer();
        EXPECT_EQ ((bool) hote.entreeCoupee.getValue(), c.coupee);
    }
}

// Every case runs twice, as the very first block and after an ordinary one, since a callback may
// remember pointers from one block to the next. In the second round, such a memory would show as a
// write into `avant`.
TEST (Autonome, LeRappelAudioSupporteLesPilotesMaladroits)
{
    // What a driver may hand over: fewer channels than it announced, none
    // at all, null ones, more frames than its buffer size; as a first block
    // and after a normal one. A channel left out is never written, nor is
    // an earlier block's buffer.
    struct Cas
    {
        const char* nom;
        int entrees, sorties;       // how many channels the block gives
        bool nulles;                // the given ones are null pointers
        int facteur;                // frames, in buffer sizes
    };

    const Cas cas[] {
        { "une sortie sur deux", 2, 1, false, 1 },
        { "aucun canal", 0, 0, false, 1 },
        { "canaux nuls", 2, 2, true, 1 },
        { "quatre tampons d'un coup", 2, 2, false, 4 },
        { "plus de canaux qu'annoncé", 4, 4, false, 1 },
    };

    for (const bool premier : { true, false })
    {
        for (const auto& c : cas)
        {
            SCOPED_TRACE (std::string (c.nom) + (premier ? ", premier bloc" : ", après un bloc"));
            Autonome a;
            a.hote->entreeCoupee = false;
            a.regler ("elargir3", 50.0f);
            essais::attendre (20);
            auto* carte = essais::PeripheriqueEssai::courant;
            ASSERT_NE (carte, nullptr);
            // With a buffer of 512 frames, the case of four buffers asks for 2048 at once. The
            // noise lasts 0.1 s, or 4800 frames, so there is enough of it for that block.
            const int n = c.facteur * carte->getCurrentBufferSizeSamples();
            const auto bruit = essais::bruitParBande (48000, 0.1, { 0.5, 0.5, 0.5, 0.5 }, { 0.3, 0.3, 0.3, 0.3 });

            // An earlier block's outputs, kept alive with a mark in them.
            juce::AudioBuffer<float> avant (2, n);
            avant.clear();
            if (! premier)
                carte->appeler (bruit, 2, avant);
            // The earlier block's sound is wiped and a 7 is put at each end: the first sample of
            // one channel and the last of the other. The full copy taken next is what every sample
            // is compared with.
            avant.applyGain (0.0f);
            avant.setSample (0, 0, 7.0f);
            avant.setSample (1, n - 1, 7.0f);
            const juce::AudioBuffer<float> marque (avant);

            // Four channels are kept even when the block hands over fewer, so those left out,
            // still at zero, can be inspected afterwards.
            juce::AudioBuffer<float> sorties (4, n);
            sorties.clear();
            carte->appeler (bruit, c.entrees, sorties, c.sorties, c.nulles);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ (avant.getSample (ch, i), marque.getSample (ch, i));

            for (int ch = 0; ch < 4; ++ch)
                for (int i = 0; i < n; ++i)
                    ASSERT_TRUE (std::isfinite (sorties.getSample (ch, i)));

            // The channels beyond what it announced are silence.
            EXPECT_EQ (sorties.getMagnitude (2, 0, n) + sorties.getMagnitude (3, 0, n), 0.0f);
            // With no channel or null ones there is nowhere for sound to go, and silence in
            // `sorties` is then the right result.
            if (c.sorties > 0 && ! c.nulles)
            {
                EXPECT_GT (sorties.getMagnitude (0, 0, n), 0.01f);
            }

            // And it plays on as before.
            EXPECT_GT (carte->jouer (bruit).getMagnitude (0, 0, 512), 0.01f);
        }
    }
}

// Saves a picture of each window for a person to look at. Nothing is compared with a reference;
// the checks only make sure that each window did open before it is drawn.
TEST (Autonome, Captures)
{
    const auto dossier = dossierEssai ("orvanel-autonome-captures");
    dossier.getChildFile ("voix.etat").replaceWithText ("x");

    Autonome a;
    a.reglages.setValue ("lastStateFile", dossier.getChildFile ("voix.etat").getFullPathName());
    essais::attendre (100);
    essais::enregistrerCapture (essais::rendu (*a.fenetre), "autonome");

    a.fenetre->boutonOptions.triggerClick();
    // The framework does not expose the class of its menu windows, so surLeBureau() cannot look
    // for it; the window is recognised by the name "menu" instead. The return type is written out
    // because the two returns would otherwise disagree.
    auto* const menu = attendreQue ([]() -> juce::Component*
    {
        auto& bureau = juce::Desktop::getInstance();
        for (int i = 0; i < bureau.getNumComponents(); ++i)
            if (bureau.getComponent (i)->getName() == "menu")
                return bureau.getComponent (i);
        return nullptr;
    });
    ASSERT_NE (menu, nullptr);
    essais::enregistrerCapture (essais::rendu (*menu), "autonome-menu");
    Autonome::fermerLesDialogues();

    a.fenetre->ouvrirReglagesAudio();
    essais::attendre (50);
    ASSERT_NE (a.fenetre->dialogueAudio.getComponent(), nullptr);
    essais::enregistrerCapture (essais::rendu (*a.fenetre->dialogueAudio), "autonome-reglages");
    delete a.fenetre->dialogueAudio.getComponent();

    a.fenetre->demanderChargement();
    auto* const chargement = attendreQue (surLeBureau<juce::FileChooserDialogBox>);
    ASSERT_NE (chargement, nullptr);
    essais::enregistrerCapture (essais::rendu (*chargement), "autonome-chargement");
    Autonome::fermerLesDialogues();

    // The file holds only "x", so loading it brings up the failure message that the last picture
    // shows.
    a.fenetre->charger (dossier.getChildFile ("voix.etat"));
    ASSERT_NE (surLeBureau<juce::AlertWindow>(), nullptr);
    essais::enregistrerCapture (essais::rendu (*surLeBureau<juce::AlertWindow>()), "autonome-echec");
}
