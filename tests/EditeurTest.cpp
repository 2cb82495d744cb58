/*
 * Builds a real processor and its editor, then checks the window from outside: bounds at several
 * sizes, stacking order, keyboard focus, texts and painted pixels. Most tests go through Banc,
 * change a parameter, a size or a state, let the editor catch up by a wait or a direct
 * timerCallback(), then read its members or a rendered image. Calling timerCallback() by hand
 * makes "one tick" exact, without depending on the real timer. Pixel checks count colours near a
 * palette entry, so they depend on the zones the layout tests pin down.
 */
#include "editor/BoutonAuto.h"
#include "editor/BoutonEcoute.h"
#include "editor/Carte.h"
#include "editor/ComparateurAB.h"
#include "editor/Curseur.h"
#include "editor/Image.h"
#include "editor/MenuPreReglages.h"
#include "support/Disposition.h"
#include "support/Editeur.h"
#include "support/Signaux.h"
#include "support/Texte.h"

#include <gtest/gtest.h>

#include <functional>
#include <typeinfo>

namespace
{
    using essais::utf8;

    // Owns a prepared processor and the editor made from it. The processor is declared first, so
    // it is built before the editor and destroyed after it; swapping the two members would break
    // that order. Tests dereference the editor without checking, so createEditor() must return an
    // OrvanelEditor: for another type the cast gives null.
    struct Banc
    {
        Banc()
        {
            p.prepareToPlay (48000, 512);
            editeur.reset (dynamic_cast<OrvanelEditor*> (p.createEditor()));
        }

        // The editor goes while the processor it was created from is still whole.
        ~Banc() { editeur.reset(); }

        OrvanelProcessor p;
        std::unique_ptr<OrvanelEditor> editeur;
    };

    /** Pixels of `zone` whose colour is within a small distance of `couleur`. */
    int compter (const juce::Image& image, juce::Rectangle<int> zone, juce::Colour couleur)
    {
        int n = 0;
        for (int y = zone.getY(); y < zone.getBottom(); ++y)
            for (int x = zone.getX(); x < zone.getRight(); ++x)
            {
                const auto c = essais::pixel (image, x, y);
                // The distance is the sum of the three channel differences, alpha left out, and
                // the bound is strict: differences of 10, 15 and 14 make 39 and count, 13, 13 and
                // 14 make 40 and do not. The margin lets some antialiased text pixels count too.
                if (std::abs (c.getRed() - couleur.getRed()) + std::abs (c.getGreen() - couleur.getGreen())
                    + std::abs (c.getBlue() - couleur.getBlue()) < 40)
                    ++n;
            }
        return n;
    }
}

//==============================================================================
TEST (Editeur, DispositionAuxTroisTailles)
{
    using R = juce::Rectangle<int>;
    using F = juce::Rectangle<float>;
    struct Cas
    {
        // Expected bounds are literals, not recomputed with the editor's own formulas, so an error
        // in those formulas cannot hide here.
        int w, h;
        R entete, bouton, avis, image, carte;   // image: the stereo image over the listening modes' buttons
        int colonnes[4], largeurColonne, yTitre, yElargir, yMono;
        F ombreCarte, ombreImage, ombreBouton;
    };

    // At 900 px, margins of 16 leave 868; a quarter, 217, goes to the stereo column and a gap of
    // 14 leaves 637 for the map. Three gaps of 12 leave 601 for four columns, rounded down to 150,
    // hence a step of 162. At 1400 a quarter would be 342, but the column stops at 260. The round
    // shadow is centred on the map's height, not the image zone's: 66 + (305 - 217) / 2 = 110.
    const Cas cas[] {
        { 900, 560, { 16, 16, 868, 40 }, { 706, 21, 178, 30 }, { 16, 507, 868, 22 }, { 667, 66, 217, 373 }, { 16, 66, 637, 305 },
          { 16, 178, 340, 502 }, 150, 383, 415, 463,
          { 16.5f, 66.5f, 636, 304 }, { 667, 110, 217, 217 }, { 706.5f, 21.5f, 177, 29 } },
        { 760, 500, { 16, 16, 728, 40 }, { 566, 21, 178, 30 }, { 16, 447, 728, 22 }, { 562, 66, 182, 313 }, { 16, 66, 532, 245 },
          { 16, 152, 288, 424 }, 124, 323, 355, 403,
          { 16.5f, 66.5f, 531, 244 }, { 562, 97.5f, 182, 182 }, { 566.5f, 21.5f, 177, 29 } },
        { 1400, 900, { 16, 16, 1368, 40 }, { 1206, 21, 178, 30 }, { 16, 847, 1368, 22 }, { 1124, 66, 260, 713 }, { 16, 66, 1094, 645 },
          { 16, 292, 568, 844 }, 264, 723, 755, 803,
          { 16.5f, 66.5f, 1093, 644 }, { 1124, 258.5f, 260, 260 }, { 1206.5f, 21.5f, 177, 29 } },
    };

    Banc banc;
    auto& e = *banc.editeur;
    // Read before any setSize, so this is the size the window opens at.
    EXPECT_EQ (e.getWidth(), 900);
    EXPECT_EQ (e.getHeight(), 560);

    for (const auto& c : cas)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        e.setSize (c.w, c.h);

        EXPECT_EQ (e.zoneEntete, c.entete);
        EXPECT_EQ (e.boutonAuto->getBounds(), c.bouton);
        EXPECT_EQ (e.zoneAvis, c.avis);
        EXPECT_EQ (e.zoneImage, c.image);
        EXPECT_EQ (e.imageStereo->getBounds(), c.image);
        EXPECT_EQ (e.zoneCarte, c.carte);
        // The buttons' strip ends level with the lower sliders: at 900 x 560, 439 + 10 + 54 = 503,
        // and 463 + 40 = 503.
        EXPECT_EQ (e.zoneEcoute, R (c.image.getX(), c.image.getBottom() + 10, c.image.getWidth(), 54));
        EXPECT_EQ (e.carte->getBounds(), c.carte);

        for (size_t n = 0; n < 4; ++n)
        {
            EXPECT_EQ (e.zonesTitres[n], R (c.colonnes[n], c.yTitre, c.largeurColonne, 32));
            EXPECT_EQ (e.curseursElargir[n]->getBounds(), R (c.colonnes[n], c.yElargir, c.largeurColonne, 40));
            EXPECT_EQ (e.curseursMono[n]->getBounds(), R (c.colonnes[n], c.yMono, c.largeurColonne, 40));
        }

        // Fatal on purpose: the loop below indexes three shadows, in the order map, image, button.
        ASSERT_EQ (e.decor->ombres.size(), 3u);
        const F attendues[] { c.ombreCarte, c.ombreImage, c.ombreBouton };
        const float rayons[] { 10.0f, 10.0f, 15.0f };

        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ (e.decor->ombres[i].zone, attendues[i]) << i;
            EXPECT_EQ (e.decor->ombres[i].rayon, rayons[i]) << i;
        }
    }

    // The stereo column is a quarter of the inner width down to 752 px, then 180.
    for (const auto& [largeur, colonne] : { std::pair { 752, 180 }, { 751, 180 }, { 700, 180 }, { 1100, 260 } })
    {
        // Widths under the constrainer's minimum of 760 are reached because setSize does not go
        // through it. 752 gives 720 / 4 = 180 exactly, 700 would give 167 and is held at 180, and
        // 1100 would give 267 and is capped at 260.
        e.setSize (largeur, 560);
        EXPECT_EQ (e.zoneImage.getWidth(), colonne) << largeur;
    }
}

TEST (Editeur, LimitesEtTaillesPermises)
{
    Banc banc;
    auto& e = *banc.editeur;
    auto* contraintes = e.getConstrainer();
    ASSERT_NE (contraintes, nullptr);
    EXPECT_EQ (contraintes->getMinimumWidth(), 760);
    EXPECT_EQ (contraintes->getMaximumWidth(), 1400);
    EXPECT_EQ (contraintes->getMinimumHeight(), 500);
    EXPECT_EQ (contraintes->getMaximumHeight(), 900);
    EXPECT_TRUE (e.isResizable());
    EXPECT_TRUE (e.isTimerRunning());
    // 33 ms is about 30 ticks a second, which the once-a-second poll counts on.
    EXPECT_EQ (e.getTimerInterval(), 33);

    // Children in stacking order, the tooltip window above them all.
    std::vector<juce::Component*> attendus { e.carte.get(), e.imageStereo.get() };
    for (size_t n = 0; n < 4; ++n)
    {
        attendus.push_back (e.curseursElargir[n].get());
        attendus.push_back (e.curseursMono[n].get());
    }
    attendus.push_back (e.boutonAuto.get());
    for (auto& solo : e.boutonsSolo)
        attendus.push_back (solo.get());
    for (auto* mode : { e.boutonCotes.get(), e.boutonMilieu.get(), e.boutonMonoEcoute.get() })
        attendus.push_back (mode);
    attendus.push_back (e.menuPreReglages.get());
    attendus.push_back (e.comparateurAB.get());

    std::vector<juce::Component*> enfants;
    // The corner grip is JUCE's own child and the tooltip window is checked apart, so both are
    // left out of the comparison.
    for (auto* enfant : e.getChildren())
        if (enfant != &e.infoBulles && dynamic_cast<juce::ResizableCornerComponent*> (enfant) == nullptr)
            enfants.push_back (enfant);
    // Compares pointers in order, so a missing, extra or misplaced child fails alike.
    EXPECT_EQ (enfants, attendus);
    EXPECT_TRUE (e.infoBulles.isAlwaysOnTop());
    EXPECT_GT (e.getIndexOfChildComponent (&e.infoBulles), e.getIndexOfChildComponent (e.comparateurAB.get()));

    EXPECT_EQ (e.apparence.findColour (juce::TooltipWindow::backgroundColourId), CLAIR.bulle);
    EXPECT_EQ (e.apparence.findColour (juce::TooltipWindow::textColourId), CLAIR.texte);
    EXPECT_EQ (e.apparence.findColour (juce::TooltipWindow::outlineColourId), CLAIR.bordure);
    EXPECT_EQ (&e.infoBulles.getLookAndFeel(), &e.apparence);
}

TEST (Editeur, SeulsLesChampsPrennentLeClavier)
{
    // The host keeps its shortcuts: nothing in the window asks for the
    // keyboard but the fields for typing, which are hidden until opened.
    Banc banc;
    std::vector<juce::String> demandeurs;
    int champs = 0;

    // A std::function because the lambda calls itself by name, which a plain auto lambda could not
    // do.
    std::function<void (juce::Component&)> parcourir = [&] (juce::Component& c)
    {
        if (dynamic_cast<orvanel::ChampValeur*> (&c) != nullptr)
        {
            ++champs;
            EXPECT_FALSE (c.isVisible());
            // Stops here, so neither the field nor its inner components are counted among those
            // asking for the keyboard.
            return;
        }

        if (c.getWantsKeyboardFocus())
            demandeurs.push_back (typeid (c).name());

        for (auto* enfant : c.getChildren())
            parcourir (*enfant);
    };

    parcourir (*banc.editeur);
    // front() on an empty vector would be undefined, but the message is evaluated only when the
    // check fails, that is when there is a name to show.
    EXPECT_TRUE (demandeurs.empty()) << demandeurs.front();
    EXPECT_EQ (champs, 1 + 8);   // the map's and each slider's
}

TEST (Editeur, PlagesDesBandes)
{
    const juce::String attendues[] { utf8 ("jusqu'à 120 Hz"), utf8 ("120 Hz – 800 Hz"),
                                     utf8 ("800 Hz – 5,0 kHz"), utf8 ("à partir de 5,0 kHz") };
    // Three limits make four ranges, the outer two open-ended. Values from 1000 Hz up read in kHz
    // with a decimal comma.
    EXPECT_EQ (OrvanelEditor::textesPlages ({ 120.0f, 800.0f, 5000.0f }), juce::StringArray (attendues, 4));

    // Limits out of order are shown sorted; limits too close are spread for display.
    Banc banc;
    auto& p = banc.p;
    // setValueNotifyingHost takes a value from 0 to 1, so the frequency goes through the
    // parameter's own range first.
    p.parametres.getParameter ("coupe1")->setValueNotifyingHost (p.parametres.getParameterRange ("coupe1").convertTo0to1 (1500.0f));
    p.parametres.getParameter ("coupe2")->setValueNotifyingHost (p.parametres.getParameterRange ("coupe2").convertTo0to1 (400.0f));
    essais::attendre (50);
    const auto plages = OrvanelEditor::textesPlages (banc.editeur->carte->limitesAffichees());
    EXPECT_EQ (plages[0], utf8 ("jusqu'à 400 Hz"));
    EXPECT_EQ (plages[1], utf8 ("400 Hz – 1,5 kHz"));

    p.parametres.getParameter ("coupe1")->setValueNotifyingHost (p.parametres.getParameterRange ("coupe1").convertTo0to1 (1000.0f));
    p.parametres.getParameter ("coupe2")->setValueNotifyingHost (p.parametres.getParameterRange ("coupe2").convertTo0to1 (1200.0f));
    essais::attendre (50);
    // 1000 and 1200 Hz are too close: the second limit is shown at 1.5 kHz, where the third band's
    // text then starts.
    EXPECT_EQ (OrvanelEditor::textesPlages (banc.editeur->carte->limitesAffichees())[2], utf8 ("1,5 kHz – 5,0 kHz"));
}

TEST (Editeur, BandeauDAvisSuitLeReglageEtLaPiste)
{
    Banc banc;
    auto& e = *banc.editeur;
    const auto& decor = SOMBRE;
    // The right half and left third leave a sixth of the strip between them unread, so text
    // slightly over its share is not taken for the other side's.
    const auto droite = e.zoneAvis.withTrimmedLeft (e.zoneAvis.getWidth() / 2);
    const auto gauche = e.zoneAvis.withWidth (e.zoneAvis.getWidth() / 3);

    // No status: the long stereo note alone, nothing in the right half.
    auto image = essais::rendu (e);
    // These zero counts are the baseline that gives the later "more than 20" its meaning.
    EXPECT_EQ (compter (image, droite, decor.erreur), 0);
    EXPECT_EQ (compter (image, droite, decor.accentCitron), 0);

    // A failure's text arrives within one tick, drawn in the error colour.
    banc.p.reglageAuto.echouer ("essai");
    e.timerCallback();
    EXPECT_EQ (e.messageAffiche, utf8 ("Auto : essai."));
    image = essais::rendu (e);
    EXPECT_GT (compter (image, droite, decor.erreur), 20);

    // Any other status is drawn in the lime accent.
    banc.p.reglageAuto.arbre = &banc.p.parametres;
    // The parameter tree is set before the launch, and stopping at once leaves a status that is
    // not a failure.
    banc.p.reglageAuto.lancer();
    banc.p.reglageAuto.arreter();
    e.timerCallback();
    image = essais::rendu (e);
    EXPECT_EQ (compter (image, droite, decor.erreur), 0);
    EXPECT_GT (compter (image, droite, decor.accentCitron), 20);

    // A mono track: the note turns to the warning colour within a tick, and back.
    EXPECT_EQ (compter (image, gauche, decor.alerte), 0);
    ASSERT_TRUE (banc.p.setBusesLayout (essais::disposition (juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono())));
    e.timerCallback();
    EXPECT_FALSE (e.stereo);
    EXPECT_GT (compter (essais::rendu (e), gauche, decor.alerte), 20);

    ASSERT_TRUE (banc.p.setBusesLayout (essais::disposition (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo())));
    e.timerCallback();
    EXPECT_TRUE (e.stereo);
}

TEST (Editeur, ModeSombreInterrogeUneFoisParSeconde)
{
    Banc banc;
    auto& e = *banc.editeur;
    int appels = 0;
    // Replaces whatever callback was there, so a detected change is only counted.
    e.suivi.rappel = [&] (bool) { ++appels; };

    // The flag the system does not report: the poll finds it on the 30th tick.
    const bool systeme = juce::Desktop::getInstance().isDarkModeActive();
    // Set to the opposite of the system's answer, so the poll has a change to find on a light or a
    // dark machine.
    e.suivi.sombre = ! systeme;
    e.compteur = 0;

    for (int i = 0; i < 29; ++i)
        e.timerCallback();
    EXPECT_EQ (appels, 0);

    e.timerCallback();
    EXPECT_EQ (appels, 1);
    EXPECT_EQ (e.suivi.sombre, systeme);
    EXPECT_EQ (e.compteur, 0);
    EXPECT_EQ (paletteActuelle, &CLAIR);
}

//==============================================================================
TEST (Editeur, FondRefaitAuRedimensionnementSeulement)
{
    Banc banc;
    auto& e = *banc.editeur;
    essais::rendu (e);
    // Copying a juce::Image shares its pixels and == compares that shared data, not colours.
    // Holding this copy also keeps the old pixels alive, so a rebuilt cache cannot pass for the
    // same one.
    const auto premier = e.decor->cache;
    ASSERT_TRUE (premier.isValid());
    EXPECT_EQ (premier.getWidth(), 900);
    ASSERT_TRUE (e.decor->image.isValid());
    EXPECT_EQ (e.decor->image.getWidth(), 1800);

    essais::rendu (e);
    EXPECT_EQ (e.decor->cache, premier);

    e.setSize (1000, 600);
    // Resizing only drops the cache; the next paint rebuilds it.
    EXPECT_FALSE (e.decor->cache.isValid());
    essais::rendu (e);
    EXPECT_NE (e.decor->cache, premier);
    EXPECT_EQ (e.decor->cache.getWidth(), 1000);

    // Twice the pixel density: rendered at the physical size.
    juce::Image double_ (juce::Image::ARGB, 2000, 1200, true);
    {
        juce::Graphics g (double_);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        // The logical size is still 1000 x 600: the scale of 2 alone must trigger the rebuild, at
        // 2000 x 1200.
        e.decor->dessiner (g, 1000, 600);
    }
    EXPECT_EQ (e.decor->cache.getWidth(), 2000);
    EXPECT_EQ (e.decor->cache.getHeight(), 1200);
}

//==============================================================================
TEST (Editeur, Captures)
{
    // A mix-like signal: a mono low end, wider towards the top, some bands set.
    Banc banc;
    for (const auto& [id, valeur] : { std::pair { "mono1", 100.0f }, { "elargir3", 60.0f }, { "elargir4", 25.0f }, { "mono2", 30.0f } })
    {
        auto* parametre = banc.p.parametres.getParameter (id);
        parametre->setValueNotifyingHost (parametre->convertTo0to1 (valeur));
    }
    essais::attendre (20);
    // Side over mid rises from 0.03 / 0.9, about 0.03, in the lowest band to 0.15 / 0.25 = 0.6 in
    // the highest.
    essais::jouer (banc.p, essais::bruitParBande (48000, 1.0, { 0.9, 0.6, 0.4, 0.25 }, { 0.03, 0.1, 0.15, 0.15 }));

    juce::Image image900;

    for (const auto& [w, h] : { std::pair { 900, 560 }, { 1400, 900 }, { 760, 500 } })
    {
        banc.editeur->setSize (w, h);

        // The header's controls side by side after the logo, at every width.
        const auto& e = *banc.editeur;
        EXPECT_GE (e.menuPreReglages->getX(), e.zoneEntete.getX() + 135) << w;
        EXPECT_LE (e.menuPreReglages->getRight() + 10, e.comparateurAB->getX()) << w;
        EXPECT_LE (e.comparateurAB->getRight() + 16, e.boutonAuto->getX()) << w;

        juce::Image image;
        for (int i = 0; i < 3; ++i)
        {
            banc.editeur->timerCallback();
            image = essais::rendu (*banc.editeur);
        }

        EXPECT_EQ (image.getWidth(), w);
        // Kept as the picture with its fields closed, for the pixel comparison at the end.
        if (w == 900)
            image900 = image;
        essais::enregistrerCapture (image, "editeur-" + juce::String (w) + "x" + juce::String (h));
    }

    // The fields for typing: a limit's over its tag, a slider's over its
    // value, one of them refusing what was typed.
    banc.editeur->setSize (900, 560);
    // The loop ended at 760 x 500; back at 900 x 560, coordinates match those of image900.
    auto& carte = *banc.editeur->carte;
    auto& curseur = *banc.editeur->curseursElargir[2];
    carte.saisir (1);
    curseur.saisir();
    // Selecting everything first makes the typed word replace the current value instead of joining
    // it.
    curseur.champ.selectAll();
    curseur.champ.insertTextAtCaret ("beaucoup");
    curseur.champ.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    essais::attendre (20);

    ASSERT_TRUE (carte.champ.ouvert());
    ASSERT_TRUE (curseur.champ.refuse());
    const auto champs = essais::rendu (*banc.editeur);
    // The field's bounds are relative to the map, so the map's position is added to reach window
    // coordinates.
    const auto ouvert = carte.champ.getBounds() + carte.getPosition();
    EXPECT_TRUE (carte.getLocalBounds().contains (carte.champ.getBounds()));
    // One pixel below the field's top edge, at mid-width: it must differ from the closed picture,
    // which proves the field is painted and not merely flagged open.
    EXPECT_NE (essais::pixel (champs, ouvert.getCentreX(), ouvert.getY() + 1), essais::pixel (image900, ouvert.getCentreX(), ouvert.getY() + 1));
    essais::enregistrerCapture (champs, "editeur-champs");
}
