// Loads the built plug-in files through JUCE's own hosting, as a host would:
// VST3 from its bundle, LV2 by URI from a private ~/.lv2. Their window is
// also shown on the X display and clicked with the real pointer.

#include "support/DossierTemporaire.h"
#include "support/Editeur.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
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

    //==============================================================================
    /** Where the listening buttons fall in the plug-in's window at its own
        900 × 560, as OrvanelEditor::resized lays them out. The plug-in is
        another module with its own copy of JUCE: its layout cannot be asked,
        so its arithmetic is followed here. Inside the 16-pixel margin the
        header (40) and its gap (10) go at the top, the bottom margin (15),
        the notice strip (22) and its gap (4) at the bottom: the controls
        live in x 16 to 884, y 66 to 503. */
    namespace place
    {
        // The image column on the right, a quarter of 868 (217, under the
        // cap of 260): x 667 to 884. Its last 54 pixels, y 449 to 503, hold
        // the modes: a row of two halves of (217 - 8) / 2 = 104, 24 high
        // ("Côtés seuls" from x 667, "Milieu seul" from x 780), then 6
        // pixels, then "Écouter en mono" across the column.
        const juce::Point<int> cotes { 667 + 104 / 2, 449 + 24 / 2 };

        /** The centre of the low band's solo. The bands' row is the last 120
            of the 637 left of the image (868 - 217 - 14), y 383 to 503, in
            four columns of (637 - 36) / 4 = 150, the first from x 16. The
            20 × 17 solo sits at the top of its column, 8 pixels after
            "Grave" in the system's bold sans-serif at 13.5, which the host
            measures just as the plug-in does: 39 pixels in DejaVu Sans Bold,
            so the S spans x 63 to 83, y 383 to 400. */
        juce::Point<int> soloGrave()
        {
            const juce::Font police (juce::Font::getDefaultSansSerifFontName(), 13.5f, juce::Font::bold);
            const int nom = (int) std::ceil (police.getStringWidthFloat ("Grave"));
            return { 16 + juce::jmin (nom + 8, 130) + 20 / 2, 383 + 17 / 2 };
        }
    }

    /** While it lives, the server's errors are let pass instead of ending the
        process, as Xlib's own handler would: windows come and go under the
        host's while the test walks through them, and one that has just gone
        answers BadWindow. */
    class ErreursTolerees
    {
    public:
        explicit ErreursTolerees (Display* e) : ecran (e), avant (XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; })) {}

        ~ErreursTolerees()
        {
            XSync (ecran, False);
            XSetErrorHandler (avant);
        }

    private:
        Display* const ecran;
        const XErrorHandler avant;
    };

    /** The hosted editor shown on the desktop as a host shows it, and the real
        pointer: XTest moves it and presses its button on the X server, so a
        click reaches the plug-in through its own window and its own event
        loop, which the host's message loop runs. */
    class FenetreAffichee
    {
    public:
        explicit FenetreAffichee (juce::AudioPluginInstance& plugin)
            : editeur (plugin.createEditorIfNeeded())
        {
            if (ecran == nullptr || editeur == nullptr)
                return;

            // Low on the left of the screen: the controls clicked stay clear
            // of a window another test program centres on the same display.
            editeur->setTopLeftPosition (0, juce::jmax (0, DisplayHeight (ecran, DefaultScreen (ecran)) - editeur->getHeight()));
            editeur->addToDesktop (0);
            editeur->setVisible (true);

            // The plug-in's window is the deepest of the windows that some
            // JUCE made under the host's (they carry _NET_WM_PID; the holders
            // that XEmbed puts between them do not), once the server shows it.
            for (int essai = 0; essai < 50 && fenetre == 0; ++essai)
            {
                juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
                XSync (ecran, False);

                if (auto* pair = editeur->getPeer())
                {
                    const ErreursTolerees tolerees (ecran);
                    hote = (::Window) reinterpret_cast<std::uintptr_t> (pair->getNativeHandle());
                    fenetre = plusProfonde (hote).first;
                }
            }
        }

        ~FenetreAffichee()
        {
            fermer();

            // The pointer left in a corner, over no other program's window.
            if (ecran != nullptr)
            {
                const int n = DefaultScreen (ecran);
                XTestFakeMotionEvent (ecran, n, DisplayWidth (ecran, n) - 1, DisplayHeight (ecran, n) - 1, CurrentTime);
                XCloseDisplay (ecran);
            }
        }

        void fermer()
        {
            editeur.reset();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
            hote = fenetre = 0;
        }

        /** The plug-in window's size on the server. */
        juce::Rectangle<int> taille() const
        {
            XWindowAttributes a {};
            XGetWindowAttributes (ecran, fenetre, &a);
            return { a.width, a.height };
        }

        /** A left click at `ou` in the plug-in's window, the message loop
            running while the button is down and after. The host's window is
            raised first, until the pointer is over the plug-in's and no
            other program's window is in the way. */
        void cliquer (juce::Point<int> ou)
        {
            const auto p = versEcran (ou);
            bool dessus = false;

            for (int essai = 0; essai < 20 && ! dessus; ++essai)
            {
                XRaiseWindow (ecran, hote);
                XTestFakeMotionEvent (ecran, -1, p.x, p.y, CurrentTime);
                XSync (ecran, False);
                juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
                const ErreursTolerees tolerees (ecran);
                dessus = sousLePointeur() == fenetre;
            }

            ASSERT_TRUE (dessus) << "une autre fenêtre couvre " << p.x << ", " << p.y;
            XTestFakeButtonEvent (ecran, 1, True, CurrentTime);
            XSync (ecran, False);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (40);
            XTestFakeButtonEvent (ecran, 1, False, CurrentTime);
            XSync (ecran, False);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (60);
        }

        /** What the screen shows of the plug-in's window, into the build's
            screenshots folder as `nom`.png. */
        void capturer (const juce::String& nom) const
        {
            const auto origine = versEcran ({});
            const auto t = taille();
            XImage* image = XGetImage (ecran, DefaultRootWindow (ecran), origine.x, origine.y, (unsigned) t.getWidth(),
                                       (unsigned) t.getHeight(), AllPlanes, ZPixmap);
            ASSERT_NE (image, nullptr);

            juce::Image png (juce::Image::RGB, t.getWidth(), t.getHeight(), false);
            const auto composante = [] (unsigned long pixel, unsigned long masque)
            {
                int decalage = 0;
                while (masque != 0 && (masque & 1) == 0) { masque >>= 1; ++decalage; }
                return (juce::uint8) (((pixel >> decalage) & masque) * 255 / juce::jmax (masque, 1ul));
            };

            for (int y = 0; y < t.getHeight(); ++y)
                for (int x = 0; x < t.getWidth(); ++x)
                {
                    const auto pixel = XGetPixel (image, x, y);
                    png.setPixelAt (x, y, juce::Colour (composante (pixel, image->red_mask), composante (pixel, image->green_mask),
                                                        composante (pixel, image->blue_mask)));
                }

            XDestroyImage (image);
            essais::enregistrerCapture (png, nom);
        }

        std::unique_ptr<juce::AudioProcessorEditor> editeur;
        Display* const ecran = XOpenDisplay (nullptr);
        ::Window hote = 0, fenetre = 0;   // the host editor's own window, and the plug-in's under it

    private:
        /** The deepest window under `w` that a JUCE peer owns, and its depth. */
        std::pair<::Window, int> plusProfonde (::Window w, int profondeur = 0) const
        {
            std::pair<::Window, int> trouvee { 0, -1 };
            ::Window racine = 0, parent = 0, *enfants = nullptr;
            unsigned int nombre = 0;

            if (XQueryTree (ecran, w, &racine, &parent, &enfants, &nombre) == 0)
                return trouvee;

            for (unsigned int i = 0; i < nombre; ++i)
            {
                XWindowAttributes a {};
                if (XGetWindowAttributes (ecran, enfants[i], &a) == 0 || a.map_state != IsViewable)
                    continue;

                auto f = plusProfonde (enfants[i], profondeur + 1);

                if (f.first == 0 && porteUnPid (enfants[i]))
                    f = { enfants[i], profondeur + 1 };

                if (f.second > trouvee.second)
                    trouvee = f;
            }

            if (enfants != nullptr)
                XFree (enfants);

            return trouvee;
        }

        bool porteUnPid (::Window w) const
        {
            Atom type = 0;
            int format = 0;
            unsigned long nombre = 0, reste = 0;
            unsigned char* donnees = nullptr;
            const auto pid = XInternAtom (ecran, "_NET_WM_PID", True);

            if (pid == None
                || XGetWindowProperty (ecran, w, pid, 0, 1, False, XA_CARDINAL, &type, &format, &nombre, &reste, &donnees) != Success)
                return false;

            if (donnees != nullptr)
                XFree (donnees);

            return nombre == 1;
        }

        /** The deepest window under the pointer, as the server gives it its events. */
        ::Window sousLePointeur() const
        {
            ::Window w = DefaultRootWindow (ecran), racine = 0, enfant = 0;
            int x = 0, y = 0, xw = 0, yw = 0;
            unsigned int touches = 0;

            while (XQueryPointer (ecran, w, &racine, &enfant, &x, &y, &xw, &yw, &touches) && enfant != None)
                w = enfant;

            return w;
        }

        juce::Point<int> versEcran (juce::Point<int> p) const
        {
            int x = 0, y = 0;
            ::Window enfant = 0;
            XTranslateCoordinates (ecran, fenetre, DefaultRootWindow (ecran), p.x, p.y, &x, &y, &enfant);
            return { x, y };
        }
    };

    /** Two signals played block after block, each continuing where it left:
        an 8 kHz tone, wider on the left and out of phase (in the top band,
        with a side of its own), and noise the same on both channels. */
    class Lecture
    {
    public:
        enum class Son { aigu, monoCompatible };

        explicit Lecture (juce::AudioPluginInstance& p) : plugin (p) {}

        /** Plays the next block of `son` through the plug-in: `entree` is what
            went in, `sortie` what came out. */
        void jouer (Son son)
        {
            for (int i = 0; i < 512; ++i, ++position)
            {
                if (son == Son::aigu)
                {
                    const double phase = juce::MathConstants<double>::twoPi * 8000.0 * (double) position / 48000.0;
                    entree.setSample (0, i, (float) (0.5 * std::sin (phase)));
                    entree.setSample (1, i, (float) (0.3 * std::sin (phase + 1.1)));
                }
                else
                {
                    const float x = aleatoire.nextFloat() - 0.5f;
                    entree.setSample (0, i, x);
                    entree.setSample (1, i, x);
                }
            }

            sortie.makeCopyOf (entree);
            juce::MidiBuffer midi;
            plugin.processBlock (sortie, midi);
        }

        /** Plays `son`, running the message loop between blocks, until
            `attendu` holds of a block: a click reaches the plug-in when its
            event loop has run. False if it never does within three seconds. */
        bool jouerJusqua (Son son, const std::function<bool (const Lecture&)>& attendu)
        {
            for (int bloc = 0; bloc < 150; ++bloc)
            {
                jouer (son);

                if (attendu (*this))
                    return true;

                juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
            }

            return false;
        }

        /** The output is the input, bit for bit. */
        bool intacte() const
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    if (sortie.getSample (c, i) != entree.getSample (c, i))
                        return false;

            return true;
        }

        /** The largest sample of the output. */
        float crete() const { return juce::jmax (sortie.getMagnitude (0, 0, 512), sortie.getMagnitude (1, 0, 512)); }

        juce::AudioPluginInstance& plugin;
        juce::AudioBuffer<float> entree { 2, 512 }, sortie { 2, 512 };

    private:
        juce::Random aleatoire { 11 };
        std::int64_t position = 0;
    };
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

TEST_P (PluginHeberge, UnProgrammeChoisiSAppliqueChaqueFois)
{
    // As a user picks from the host's menu: after moving a control, the
    // program shown as current applies again, and so does the one just
    // picked and then retouched. After a reload the host shows the program
    // the values are, or the list's "no program" entry.
    auto plugin = charger();
    ASSERT_NE (plugin, nullptr);
    const bool vst3 = juce::String (GetParam()) == "VST3";
    plugin->prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> tampon (2, 512);
    juce::MidiBuffer midi;
    const auto jouer = [&]
    {
        // LV2 hands values back to the host through the plug-in's run.
        for (int i = 0; i < 3; ++i)
        {
            tampon.clear();
            plugin->processBlock (tampon, midi);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (60);
        }
    };

    juce::StringArray noms;
    for (int i = 0; i < plugin->getNumPrograms(); ++i)
        noms.add (plugin->getProgramName (i));

    const int neutre = noms.indexOf ("Neutre"), voix = noms.indexOf ("Voix au centre");
    ASSERT_GE (neutre, 0);
    ASSERT_GE (voix, 0);

    const auto params = onze (*plugin);
    auto* elargir4 = parametreNomme (params, juce::String::fromUTF8 ("Aigu : élargir"));
    auto* mono2 = parametreNomme (params, juce::String::fromUTF8 ("Bas-médium : mono"));
    ASSERT_NE (elargir4, nullptr);
    ASSERT_NE (mono2, nullptr);

    // Program 0 on a fresh instance is what it shows; a control moved, then 0 picked.
    elargir4->setValueNotifyingHost (0.8f);
    jouer();
    plugin->setCurrentProgram (neutre);
    jouer();
    EXPECT_EQ (elargir4->getValue(), elargir4->getDefaultValue());

    // A program picked, retouched, picked again: its values.
    plugin->setCurrentProgram (voix);
    jouer();
    const float voixMono2 = mono2->getValue();
    EXPECT_GT (voixMono2, 0.0f);
    mono2->setValueNotifyingHost (0.9f);
    jouer();
    plugin->setCurrentProgram (voix);
    jouer();
    EXPECT_NEAR (mono2->getValue(), voixMono2, 1.0e-6f);

    // An LV2 host keeps its own record of the preset it applied last: only
    // a VST3 plug-in tells its host which program it holds.
    if (! vst3)
        return;

    EXPECT_EQ (plugin->getCurrentProgram(), voix);
    mono2->setValueNotifyingHost (0.9f);
    jouer();
    EXPECT_EQ (plugin->getProgramName (plugin->getCurrentProgram()), juce::String::fromUTF8 ("Aucun préréglage"));

    // Reloaded states: one that is a program, one that is none.
    const auto recharger = [&] (int programme)
    {
        auto source = charger();
        source->prepareToPlay (48000.0, 512);
        source->setCurrentProgram (programme);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

        if (programme == neutre)
            parametreNomme (onze (*source), juce::String::fromUTF8 ("Grave : mono"))->setValueNotifyingHost (0.3f);

        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        juce::MemoryBlock etat;
        source->getStateInformation (etat);

        auto recharge = charger();
        recharge->setStateInformation (etat.getData(), (int) etat.getSize());
        juce::MessageManager::getInstance()->runDispatchLoopUntil (150);
        return recharge->getProgramName (recharge->getCurrentProgram());
    };

    EXPECT_EQ (recharger (voix), "Voix au centre");
    EXPECT_EQ (recharger (neutre), juce::String::fromUTF8 ("Aucun préréglage"));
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

TEST_P (PluginHeberge, LesBoutonsDEcouteAuPointeurDansLHote)
{
    // As a user would: the window on the desktop, the real pointer on its
    // buttons, and what the host plays then.
    auto plugin = charger();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);

    using Son = Lecture::Son;
    Lecture lecture (*plugin);
    const auto prefixe = "hote-" + juce::String (GetParam()).toLowerCase() + "-";
    const auto muette = [] (const Lecture& l) { return l.crete() < 1.0e-4f; };
    const auto intacte = [] (const Lecture& l) { return l.intacte(); };

    auto fenetre = std::make_unique<FenetreAffichee> (*plugin);
    ASSERT_NE (fenetre->ecran, nullptr) << "pas d'écran X";
    ASSERT_NE (fenetre->fenetre, 0u) << "aucune fenêtre du plug-in sous celle de l'hôte";
    ASSERT_EQ (fenetre->taille(), juce::Rectangle<int> (900, 560));

    // Nothing clicked yet: the tone passes untouched.
    for (int bloc = 0; bloc < 4; ++bloc)
    {
        lecture.jouer (Son::aigu);
        ASSERT_TRUE (lecture.intacte()) << bloc;
    }

    // The S of the low band: only that band is heard, and the 8 kHz tone,
    // all of it in the top band, fades to almost nothing and stays there.
    fenetre->cliquer (place::soloGrave());
    ASSERT_TRUE (lecture.jouerJusqua (Son::aigu, muette)) << "le solo du grave n'a pas agi : crête " << lecture.crete();
    fenetre->capturer (prefixe + "solo-grave");

    for (int bloc = 0; bloc < 20; ++bloc)
    {
        lecture.jouer (Son::aigu);
        EXPECT_LT (lecture.crete(), 1.0e-4f) << bloc;
    }

    // Clicked again: every band, and the neutral settings' output bit for bit.
    fenetre->cliquer (place::soloGrave());
    ASSERT_TRUE (lecture.jouerJusqua (Son::aigu, intacte)) << "le second clic n'a pas rendu toutes les bandes";

    for (int bloc = 0; bloc < 20; ++bloc)
    {
        lecture.jouer (Son::aigu);
        ASSERT_TRUE (lecture.intacte()) << bloc;
    }

    // Soloed once more, then the window closed: the listening ends with it.
    fenetre->cliquer (place::soloGrave());
    ASSERT_TRUE (lecture.jouerJusqua (Son::aigu, muette));
    fenetre->fermer();
    ASSERT_TRUE (lecture.jouerJusqua (Son::aigu, intacte)) << "le solo survit à la fenêtre";

    for (int bloc = 0; bloc < 20; ++bloc)
    {
        lecture.jouer (Son::aigu);
        ASSERT_TRUE (lecture.intacte()) << bloc;
    }

    // A window opened anew starts with no listening; its "Côtés seuls"
    // plays the side alone, L = (l - r) / 2 and R = -L: the tone's side,
    // and nothing of a signal the same on both channels.
    fenetre = std::make_unique<FenetreAffichee> (*plugin);
    ASSERT_NE (fenetre->fenetre, 0u);

    for (int bloc = 0; bloc < 4; ++bloc)
    {
        lecture.jouer (Son::monoCompatible);
        ASSERT_TRUE (lecture.intacte()) << bloc;
    }

    const auto cote = [] (const Lecture& l)
    {
        for (int i = 0; i < 512; ++i)
        {
            const float s = (l.entree.getSample (0, i) - l.entree.getSample (1, i)) * 0.5f;
            if (std::abs (l.sortie.getSample (0, i) - s) > 1.0e-6f || std::abs (l.sortie.getSample (1, i) + s) > 1.0e-6f)
                return false;
        }
        return true;
    };

    fenetre->cliquer (place::cotes);
    ASSERT_TRUE (lecture.jouerJusqua (Son::aigu, cote)) << "« Côtés seuls » n'a pas agi";
    fenetre->capturer (prefixe + "cotes-seuls");

    for (int bloc = 0; bloc < 20; ++bloc)
    {
        lecture.jouer (Son::monoCompatible);
        ASSERT_EQ (lecture.crete(), 0.0f) << bloc;
    }

    // Clicked again: off, and the signal untouched.
    fenetre->cliquer (place::cotes);
    ASSERT_TRUE (lecture.jouerJusqua (Son::monoCompatible, intacte)) << "« Côtés seuls » reste allumé";

    for (int bloc = 0; bloc < 20; ++bloc)
    {
        lecture.jouer (Son::monoCompatible);
        ASSERT_TRUE (lecture.intacte()) << bloc;
    }

    fenetre.reset();
    plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, PluginHeberge, ::testing::Values ("VST3", "LV2"));
