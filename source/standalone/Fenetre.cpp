/*
 * Joins the plug-in's editor, the muted-input strip and the title bar in one window whose size can
 * change from either side. A resize of the editor travels up through Contenu to the window, and a
 * resize of the window travels down through Contenu to the editor, with a flag that stops one from
 * setting off the other. The muted value shared with the host drives the strip first, then the
 * size limits. Menu choices act on the host, or pass its processor to the state file functions and
 * show the text they return if it is not empty. The host must outlive the window.
 */
#include "Fenetre.h"
#include "FichiersEtat.h"
#include "LimitesFenetre.h"
#include "ReglagesAudio.h"

namespace orvanel::autonome
{
namespace
{
    // Accented literals pass through here because juce::String's constructor from a plain char
    // pointer expects ASCII.
    juce::String utf8 (const char* texte) { return juce::String::fromUTF8 (texte); }

    const char* const CLE_X = "windowX";
    const char* const CLE_Y = "windowY";
    const char* const CLE_DERNIER_FICHIER = "lastStateFile";
}

//==============================================================================
/** The strip and the plug-in's window, one above the other. Follows the
    plug-in window when it resizes itself (its corner), and gives it the
    room the window gives, within its limits. */
class Fenetre::Contenu final : public juce::Component,
                               private juce::ComponentListener
{
public:
    // The unique_ptr owns whatever createEditorIfNeeded returns, and that may be null, so the
    // editor is checked before each use. The strip is added hidden, so the first ajuster counts
    // the editor's height alone.
    Contenu (Fenetre& f, OrvanelProcessor& p)
        : processeur (p), bandeau ([&f] { f.ouvrirReglagesAudio(); }),
          editeur (p.createEditorIfNeeded())
    {
        setOpaque (true);
        addChildComponent (bandeau);

        if (editeur != nullptr)
        {
            addAndMakeVisible (*editeur);
            editeur->addComponentListener (this);
        }

        ajuster();
    }

    ~Contenu() override
    {
        if (editeur != nullptr)
        {
            // An editor must be reported through editorBeingDeleted before its own destructor
            // runs, and that happens right after this body, when the members go.
            editeur->removeComponentListener (this);
            processeur.editorBeingDeleted (editeur.get());
        }
    }

    void montrerBandeau (bool montrer)
    {
        // Visibility comes first because ajuster reads it. With an editor 500 high, showing the
        // strip makes the content 530 high; resized then gives 30 to the strip and 500 back to the
        // editor.
        bandeau.setVisible (montrer);
        ajuster();
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    }

    void resized() override
    {
        // Setting the editor's bounds below calls componentMovedOrResized at once. The flag has
        // that call ignored; otherwise ajuster would resize the content in the middle of its own
        // layout. The setter puts the flag back on the early return too.
        const juce::ScopedValueSetter<bool> garde (enPlacement, true);
        auto r = getLocalBounds();

        if (bandeau.isVisible())
            bandeau.setBounds (r.removeFromTop (Bandeau::HAUTEUR));

        if (editeur == nullptr)
            return;

        // A window manager that ignores the limits gets the plug-in window
        // at the nearest size it can show, never one that cuts it.
        auto largeur = r.getWidth(), hauteur = r.getHeight();

        if (auto* c = editeur->getConstrainer())
        {
            // With limits of 400 to 800, a width of 1000 gives the editor 800, and the other 200
            // show the background that paint fills in.
            largeur = juce::jlimit (c->getMinimumWidth(), c->getMaximumWidth(), largeur);
            hauteur = juce::jlimit (c->getMinimumHeight(), c->getMaximumHeight(), hauteur);
        }

        editeur->setBounds (r.getX(), r.getY(), largeur, hauteur);
    }

    OrvanelProcessor& processeur;
    Bandeau bandeau;
    std::unique_ptr<juce::AudioProcessorEditor> editeur;

private:
    void componentMovedOrResized (juce::Component&, bool, bool redimensionne) override
    {
        // A move alone changes nothing here, and a size that resized is handing out must not come
        // back as a request.
        if (redimensionne && ! enPlacement)
            ajuster();
    }

    /** Takes the size of the plug-in window and the strip; the window follows. */
    void ajuster()
    {
        if (editeur != nullptr)
            setSize (editeur->getWidth(), editeur->getHeight() + (bandeau.isVisible() ? Bandeau::HAUTEUR : 0));
    }

    bool enPlacement = false;
};

//==============================================================================
Fenetre::Fenetre (Hote& h, juce::PropertySet* r, std::function<void()> q)
    : juce::DocumentWindow ("Orvanel",
                            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton),
      boutonOptions ("Options"),
      hote (h), reglages (r), quitter (std::move (q))
{
    // The same two buttons as above, but this call runs lookAndFeelChanged again. The base
    // constructor could not reach this class's override; now it does, and the buttons get their
    // French names.
    setTitleBarButtonsRequired (juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, false);

    // In the title bar, beside the window's own buttons (not in the content).
    boutonOptions.setTooltip (utf8 ("Réglages audio, états enregistrés, réglages par défaut"));
    boutonOptions.setWantsKeyboardFocus (false);
    boutonOptions.setTriggeredOnMouseDown (true);
    boutonOptions.onClick = [this]
    {
        // The call returns at once and the choice may arrive after the window has gone, hence the
        // SafePointer. A menu dismissed without a choice gives 0, which is why Element starts at
        // 1.
        menuOptions().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&boutonOptions),
                                     [fenetre = juce::Component::SafePointer<Fenetre> (this)] (int element)
                                     {
                                         if (fenetre != nullptr && element != 0)
                                             fenetre->choisir (element);
                                     });
    };
    // Component's version is named outright because ResizableWindow's own asserts in debug builds,
    // to keep children in the content component.
    juce::Component::addAndMakeVisible (boutonOptions);

    // Already sized when setContentOwned receives it: the true passed there fits the window around
    // the content, now and each time the content changes size.
    contenu = new Contenu (*this, hote.processeur());
    // Shares the host's value, so a change made on either side is seen by both. The listener hears
    // later changes only, so the strip's first state is set directly.
    entreeCoupee.referTo (hote.entreeCoupee);
    entreeCoupee.addListener (this);
    contenu->montrerBandeau ((bool) entreeCoupee.getValue());

    setConstrainer (&limites);
    setResizable (true, false);
    setContentOwned (contenu, true);
    // Comes after the content has given the window its size, since that size becomes the fixed
    // limit when the editor has no constrainer.
    actualiserLimites();

    // Where it was last time, kept on the screen; else in the middle of it.
    const auto& ecrans = juce::Desktop::getInstance().getDisplays();
    // -100000 marks a key that was not stored; if either is missing, the window is centred.
    const int x = reglages != nullptr ? reglages->getIntValue (CLE_X, -100000) : -100000;
    const int y = reglages != nullptr ? reglages->getIntValue (CLE_Y, -100000) : -100000;

    if (x != -100000 && y != -100000 && ecrans.getDisplayForRect ({ x, y, getWidth(), getHeight() }) != nullptr)
    {
        const auto zone = ecrans.getDisplayForRect ({ x, y, getWidth(), getHeight() })->userArea;
        // On an area from 0 to 1920, a window 600 wide saved at x = 1800 moves to 1320. One 2000
        // wide would give an upper bound of -80; jmax raises it to 0, so the range stays valid and
        // the left edge stays in view.
        setTopLeftPosition (juce::jlimit (zone.getX(), juce::jmax (zone.getX(), zone.getRight() - getWidth()), x),
                            juce::jlimit (zone.getY(), juce::jmax (zone.getY(), zone.getBottom() - getHeight()), y));
    }
    else
    {
        centreWithSize (getWidth(), getHeight());
    }
}

Fenetre::~Fenetre()
{
    entreeCoupee.removeListener (this);

    if (reglages != nullptr)
    {
        // The application saves its properties after destroying the window, so values set here
        // still reach the file.
        reglages->setValue (CLE_X, getX());
        reglages->setValue (CLE_Y, getY());
    }

    // The audio settings speak to the host, which may go right after the window.
    if (auto* d = dialogueAudio.getComponent())
        delete d;

    // Destroying the chooser drops its callback, which captures this. The content is then deleted
    // while the members of this class still exist, rather than later by the base class.
    selecteur.reset();
    clearContentComponent();
}

juce::AudioProcessorEditor* Fenetre::editeur() const noexcept    { return contenu->editeur.get(); }
Bandeau& Fenetre::bandeau() noexcept                             { return contenu->bandeau; }

void Fenetre::closeButtonPressed()
{
    hote.sauverReglages();

    if (quitter)
        quitter();
}

void Fenetre::paint (juce::Graphics& g)
{
    juce::DocumentWindow::paint (g);

    // A new peer's first paint comes after the framework has set its bounds
    // once more, with hints that have no limits.
    if (auto* pair = getPeer(); pair != nullptr && pair->getUniqueID() != pairInforme)
    {
        // Remembering the id limits this to one extra call per peer; later paints skip it.
        pairInforme = pair->getUniqueID();
        publierLimites (*this, limites);
    }
}

void Fenetre::resized()
{
    juce::DocumentWindow::resized();
    // A title bar of 26 gives a button 18 high; one under 8 gives 0 instead of a negative height.
    boutonOptions.setBounds (8, 6, 70, juce::jmax (0, getTitleBarHeight() - 8));

    // The framework has just written its own hints, without limits.
    publierLimites (*this, limites);
}

void Fenetre::moved()
{
    juce::DocumentWindow::moved();
    publierLimites (*this, limites);
}

void Fenetre::lookAndFeelChanged()
{
    juce::DocumentWindow::lookAndFeelChanged();
    traduireBoutonsDeTitre();
}

void Fenetre::traduireBoutonsDeTitre()
{
    // The framework makes them anew at each change of look, named in English
    // (what a screen reader says) and taking the keyboard.
    const std::pair<juce::Button*, const char*> boutons[] { { getCloseButton(), "Fermer" },
                                                            { getMinimiseButton(), "Réduire" },
                                                            { getMaximiseButton(), "Agrandir" } };

    for (const auto& [bouton, nom] : boutons)
    {
        // The maximise button is null here, as the constructor asks only for minimise and close.
        if (bouton == nullptr)
            continue;

        bouton->setButtonText (utf8 (nom));
        bouton->setTitle (utf8 (nom));
        bouton->setWantsKeyboardFocus (false);
    }
}

void Fenetre::valueChanged (juce::Value&)
{
    // The strip changes first: actualiserLimites reads its visibility, and without a constrainer
    // the window's new size as well.
    contenu->montrerBandeau ((bool) entreeCoupee.getValue());
    actualiserLimites();
}

void Fenetre::actualiserLimites()
{
    const auto bord = getContentComponentBorder();
    const int bandeauVisible = contenu->bandeau.isVisible() ? Bandeau::HAUTEUR : 0;

    // The editor's limits cover the editor alone, so what surrounds it is added. A minimum height
    // of 300 with borders of 27 in total and the strip of 30 gives 357.
    if (auto* c = editeur() != nullptr ? editeur()->getConstrainer() : nullptr)
        limites.setSizeLimits (c->getMinimumWidth() + bord.getLeftAndRight(),
                               c->getMinimumHeight() + bord.getTopAndBottom() + bandeauVisible,
                               c->getMaximumWidth() + bord.getLeftAndRight(),
                               c->getMaximumHeight() + bord.getTopAndBottom() + bandeauVisible);
    else
        limites.setSizeLimits (getWidth(), getHeight(), getWidth(), getHeight());

    publierLimites (*this, limites);
}

//==============================================================================
juce::PopupMenu Fenetre::menuOptions() const
{
    juce::PopupMenu menu;
    menu.addItem (reglagesAudio, utf8 ("Réglages audio…"));
    menu.addSeparator();
    menu.addItem (enregistrement, utf8 ("Enregistrer l'état…"));
    menu.addItem (chargement, utf8 ("Charger un état…"));
    menu.addSeparator();
    menu.addItem (parDefaut, utf8 ("Revenir aux réglages par défaut"));
    return menu;
}

void Fenetre::choisir (int element)
{
    switch (element)
    {
        case reglagesAudio:     ouvrirReglagesAudio(); break;
        case enregistrement:    demanderEnregistrement(); break;
        case chargement:        demanderChargement(); break;
        case parDefaut:         hote.remettreParDefaut(); break;
        default:                break;
    }
}

void Fenetre::ouvrirReglagesAudio()
{
    // The dialog deletes itself when dismissed, which clears the SafePointer. A pointer that is
    // still set means an open dialog, brought forward instead of making a second.
    if (auto* d = dialogueAudio.getComponent())
    {
        d->toFront (true);
        return;
    }

    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned (new ReglagesAudio (hote));
    options.dialogTitle = utf8 ("Réglages audio");
    options.dialogBackgroundColour = findColour (juce::ResizableWindow::backgroundColourId);
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.componentToCentreAround = this;
    dialogueAudio = options.launchAsync();
}

juce::File Fenetre::dernierFichier() const
{
    // A missing or empty path makes a File equal to juce::File(), and the chooser then starts in
    // the documents folder.
    const juce::File dernier (reglages != nullptr ? reglages->getValue (CLE_DERNIER_FICHIER) : juce::String());
    return dernier != juce::File() ? dernier : juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

void Fenetre::retenir (const juce::File& fichier)
{
    if (reglages != nullptr)
        reglages->setValue (CLE_DERNIER_FICHIER, fichier.getFullPathName());
}

void Fenetre::demanderEnregistrement()
{
    // The chooser is still working after this method returns, so a member holds it. A new request
    // replaces the old chooser and its callback.
    selecteur = std::make_unique<juce::FileChooser> (utf8 ("Enregistrer l'état d'Orvanel"), dernierFichier(), "*", dialoguesDuSysteme);
    selecteur->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                | juce::FileBrowserComponent::warnAboutOverwriting,
                            [this] (const juce::FileChooser& choix)
                            {
                                // Cancelling gives an empty File. Otherwise the path is remembered
                                // before the write, so the next chooser starts there even if
                                // saving fails.
                                if (choix.getResult() == juce::File())
                                    return;

                                retenir (choix.getResult());
                                enregistrer (choix.getResult());
                            });
}

void Fenetre::demanderChargement()
{
    selecteur = std::make_unique<juce::FileChooser> (utf8 ("Charger un état d'Orvanel"), dernierFichier(), "*", dialoguesDuSysteme);
    selecteur->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                            [this] (const juce::FileChooser& choix)
                            {
                                if (choix.getResult() == juce::File())
                                    return;

                                retenir (choix.getResult());
                                charger (choix.getResult());
                            });
}

void Fenetre::charger (const juce::File& fichier)
{
    // An empty message means the state was loaded.
    if (const auto message = chargerEtat (hote.processeur(), fichier); message.isNotEmpty())
        avertir (utf8 ("Impossible de charger cet état"), message);
}

void Fenetre::enregistrer (const juce::File& fichier)
{
    if (const auto message = enregistrerEtat (hote.processeur(), fichier); message.isNotEmpty())
        avertir (utf8 ("Impossible d'enregistrer l'état"), message);
}

void Fenetre::avertir (const juce::String& titre, const juce::String& message)
{
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::NoIcon)
                                      .withTitle (titre)
                                      .withMessage (message)
                                      .withButton ("OK")
                                      .withAssociatedComponent (this),
                                  nullptr);
}
}
