// The window's listening buttons: what a click, a Ctrl-click, a quick or a
// long press asks the processor to play, what the window lights and says,
// and that none of it is a setting.

#include "editor/BoutonEcoute.h"
#include "editor/Curseur.h"
#include "editor/Image.h"
#include "support/Disposition.h"
#include "support/Ecoutes.h"
#include "support/Editeur.h"
#include "support/Gestes.h"
#include "support/Signaux.h"
#include "support/Texte.h"

#include <gtest/gtest.h>

#include <optional>
#include <typeinfo>

namespace
{
    using essais::utf8;
    using orvanel::Ecoute;
    using Signal = Ecoute::Signal;
    using essais::decrire;
    using Bouton = OrvanelEditor::BoutonEcoute;

    // A processor prepared at 48 kHz in blocks of 512, with one window open on it. The
    // table-driven tests build a new one per case, so neither the listening mode nor a lit button
    // carries over from the case before.
    struct Banc
    {
        Banc()
        {
            p.prepareToPlay (48000, 512);
            // createEditor hands over a raw pointer that the caller owns; the unique_ptr takes it,
            // and the cast gives access to the buttons and zones of the concrete window.
            editeur.reset (dynamic_cast<OrvanelEditor*> (p.createEditor()));
        }

        // The window goes before the processor it was created from. Declaring `p` ahead of
        // `editeur` gives the same order, since members are destroyed in reverse. A test may
        // already have closed the window: resetting an empty pointer does nothing.
        ~Banc() { editeur.reset(); }

        // `n` counts bands from 0 at the lowest, and matches bit `n` of Ecoute::solo: solo (3) is
        // the button for 0b1000.
        Bouton& solo (int n) { return *editeur->boutonsSolo[(size_t) n]; }

        /** A left press on `b` and its release `ms` later, at `lache` (its middle by default). */
        void presser (Bouton& b, int ms, juce::ModifierKeys touches = {}, std::optional<juce::Point<int>> lache = {})
        {
            // The length of the press exists only in the events' time stamps: the release is dated
            // `debut` + `ms`, and nothing sleeps, so a 450 ms hold costs the test no time.
            const auto debut = juce::Time::getCurrentTime();
            const auto milieu = b.getLocalBounds().getCentre().toFloat();
            // The left button is added to the caller's keys, so a Ctrl-click carries both flags.
            // The release carries them too, as JUCE keeps the button just let go in a mouseUp's
            // modifiers.
            const auto mods = touches.withFlags (juce::ModifierKeys::leftButtonModifier);
            const auto evenement = [&] (juce::Point<float> ou, juce::Time quand)
            {
                // Both events share the press position and the press time; the place and the date
                // of the event itself are what differ between them.
                return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), ou, mods,
                                         juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                         juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                         juce::MouseInputSource::defaultTiltY, &b, &b, quand, milieu, debut, 1, false);
            };

            b.mouseDown (evenement (milieu, debut));
            // Read between the two handlers, because the release may already end what the press
            // began.
            pendant = p.ecoute.lire();
            // `lache` is in the button's own coordinates: a negative value, or one past its width
            // or height, is a release outside it.
            b.mouseUp (evenement (lache ? lache->toFloat() : milieu, debut + juce::RelativeTime::milliseconds (ms)));
        }

        OrvanelProcessor p;
        std::unique_ptr<OrvanelEditor> editeur;
        Ecoute pendant;   // what was heard while the last press was held
    };

    // Shorthand for the tables: bit n of `solo` is band n, so ecoute (0b1010) solos bands 1 and 3,
    // and ecoute (0) is the normal output.
    Ecoute ecoute (std::uint8_t solo, Signal signal = Signal::tout, bool mono = false)
    {
        Ecoute e;
        e.solo = solo;
        e.signal = signal;
        e.mono = mono;
        return e;
    }

    /** Pixels of `zone` within a small distance of `couleur`. */
    int compter (const juce::Image& image, juce::Rectangle<int> zone, juce::Colour couleur)
    {
        int n = 0;
        for (int y = zone.getY(); y < zone.getBottom(); ++y)
            for (int x = zone.getX(); x < zone.getRight(); ++x)
            {
                const auto c = essais::pixel (image, x, y);
                // The sum is compared before the ?: applies, so each pixel adds 1 or 0. The three
                // channel differences are added together: 13 off on each gives 39 and counts, 14
                // on each gives 42 and does not.
                n += std::abs (c.getRed() - couleur.getRed()) + std::abs (c.getGreen() - couleur.getGreen())
                     + std::abs (c.getBlue() - couleur.getBlue()) < 40 ? 1 : 0;
            }
        return n;
    }
}

//==============================================================================
TEST (EcouteFenetre, ClicsSurLesSolos)
{
    const auto ctrl = juce::ModifierKeys::commandModifier;   // Cmd on macOS, Ctrl elsewhere

    // A plain click on band n leaves the mask 1 << n, or 0 if the mask was exactly that: 0b1010
    // clicked on band 1 gives 0b0010, not 0. With Ctrl the bit is flipped and the others stay:
    // 0b1001 on band 0 gives 0b1000.
    struct Cas { const char* nom; Ecoute avant; int bande; juce::ModifierKeys touches; Ecoute apres; };
    const Cas cas[] {
        { "un clic : la bande seule", ecoute (0), 1, {}, ecoute (0b0010) },
        { "un clic sur la seule : plus de solo", ecoute (0b0010), 1, {}, ecoute (0) },
        { "un clic sur une autre : elle seule", ecoute (0b0010), 3, {}, ecoute (0b1000) },
        { "un clic sur l'une de plusieurs : elle seule", ecoute (0b1010), 1, {}, ecoute (0b0010) },
        { "Ctrl-clic : ajoutée", ecoute (0b0001), 3, ctrl, ecoute (0b1001) },
        { "Ctrl-clic sans solo : elle seule", ecoute (0), 2, ctrl, ecoute (0b0100) },
        { "Ctrl-clic sur une soloïsée : retirée", ecoute (0b1001), 0, ctrl, ecoute (0b1000) },
        { "Ctrl-clic sur la dernière : plus de solo", ecoute (0b1000), 3, ctrl, ecoute (0) },
        { "le signal et le mono restent", ecoute (0, Signal::cotesSeuls, true), 0, {}, ecoute (0b0001, Signal::cotesSeuls, true) },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        Banc banc;
        banc.p.ecoute.poser (c.avant);
        banc.presser (banc.solo (c.bande), 80, c.touches);
        EXPECT_EQ (banc.p.ecoute.lire(), c.apres) << decrire (banc.p.ecoute.lire());

        // Lit at once, from what the processor reads back.
        for (int n = 0; n < 4; ++n)
            EXPECT_EQ (banc.solo (n).allume, (c.apres.solo >> n & 1) != 0) << n;
    }

    // A press dragged off the button, or another mouse button, asks for nothing.
    Banc banc;
    auto& s = banc.solo (2);
    // 10 pixels past the right edge. The press is as short as the clicks above that do act, so the
    // place of the release alone is what cancels it.
    banc.presser (s, 80, {}, juce::Point<int> (s.getWidth() + 10, 0));
    EXPECT_EQ (banc.p.ecoute.lire(), ecoute (0));

    const auto droit = essais::souris (s, s.getLocalBounds().getCentre(), 1, juce::ModifierKeys::rightButtonModifier);
    s.mouseDown (droit);
    s.mouseUp (droit);
    EXPECT_EQ (banc.p.ecoute.lire(), ecoute (0));
}

TEST (EcouteFenetre, ClicRapideVerrouilleAppuiLongMomentane)
{
    // The values index `boutons` below: cotes 0, milieu 1, mono 2. Keep both in the same order,
    // and the enum unscoped so that it converts to an index.
    enum Role { cotes, milieu, mono };
    // A press turns its mode on at once, which `pendant` checks. The release then decides: the
    // mode stays if the press was short and the mode was off before, and ends otherwise. Sides
    // already lit and clicked for 90 ms are thus still heard during the press, and off after it.
    struct Cas { const char* nom; Role role; Ecoute avant; int ms; Ecoute pendant, apres; };
    const Cas cas[] {
        { "clic : les côtés restent", cotes, ecoute (0), 90, ecoute (0, Signal::cotesSeuls), ecoute (0, Signal::cotesSeuls) },
        { "clic sur les côtés allumés : éteints", cotes, ecoute (0, Signal::cotesSeuls), 90, ecoute (0, Signal::cotesSeuls), ecoute (0) },
        { "appui long : le temps de l'appui", cotes, ecoute (0), 450, ecoute (0, Signal::cotesSeuls), ecoute (0) },
        { "les côtés remplacent le milieu", cotes, ecoute (0, Signal::milieuSeul), 90, ecoute (0, Signal::cotesSeuls), ecoute (0, Signal::cotesSeuls) },
        { "le milieu tenu sur les côtés : plus rien après", milieu, ecoute (0, Signal::cotesSeuls), 450, ecoute (0, Signal::milieuSeul), ecoute (0) },
        { "clic : le mono reste", mono, ecoute (0), 90, ecoute (0, Signal::tout, true), ecoute (0, Signal::tout, true) },
        { "clic sur le mono allumé : éteint", mono, ecoute (0, Signal::tout, true), 90, ecoute (0, Signal::tout, true), ecoute (0) },
        { "mono allumé tenu : éteint au lâcher", mono, ecoute (0, Signal::tout, true), 450, ecoute (0, Signal::tout, true), ecoute (0) },
        { "le mono laisse le solo et le signal", mono, ecoute (0b0100, Signal::milieuSeul), 90,
          ecoute (0b0100, Signal::milieuSeul, true), ecoute (0b0100, Signal::milieuSeul, true) },
        { "le milieu éteint laisse le mono", milieu, ecoute (0, Signal::milieuSeul, true), 90, ecoute (0, Signal::milieuSeul, true), ecoute (0, Signal::tout, true) },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        Banc banc;
        auto& e = *banc.editeur;
        Bouton* const boutons[] { e.boutonCotes.get(), e.boutonMilieu.get(), e.boutonMonoEcoute.get() };
        banc.p.ecoute.poser (c.avant);
        banc.presser (*boutons[c.role], c.ms);
        EXPECT_EQ (banc.pendant, c.pendant) << decrire (banc.pendant);
        EXPECT_EQ (banc.p.ecoute.lire(), c.apres) << decrire (banc.p.ecoute.lire());
        // No tick is run between the release and these checks: the lights must follow the click
        // itself.
        EXPECT_EQ (e.boutonCotes->allume, c.apres.signal == Signal::cotesSeuls);
        EXPECT_EQ (e.boutonMilieu->allume, c.apres.signal == Signal::milieuSeul);
        EXPECT_EQ (e.boutonMonoEcoute->allume, c.apres.mono);
    }

    // Held, then let go off the button: off all the same.
    Banc banc;
    auto& m = *banc.editeur->boutonMonoEcoute;
    // Unlike a solo, which acts on release and can be cancelled by dragging off, this mode has
    // been playing since the press. A release that was ignored outside the button would leave it
    // on.
    banc.presser (m, 450, {}, juce::Point<int> (-30, -30));
    EXPECT_TRUE (banc.pendant.mono);
    EXPECT_FALSE (banc.p.ecoute.lire().mono);
}

TEST (EcouteFenetre, LumieresSuiventLEcouteAuTic)
{
    // Set from outside: nothing changes on screen before the tick, and the
    // tick lights exactly what the processor holds, then puts it out again.
    Banc banc;
    auto& e = *banc.editeur;
    const auto citron = SOMBRE.accentCitron;
    // A button counts as lit when more than half its area is in the lit colour, so a coloured
    // label or outline is not enough: a 40 by 16 button needs at least 321 of its 640 pixels.
    const auto allumes = [&] (const juce::Image& image, Bouton& b) { return compter (image, b.getBounds(), citron) > b.getWidth() * b.getHeight() / 2; };

    // Goes straight to the processor, past the buttons, so the window has had no click to react
    // to.
    banc.p.ecoute.poser (ecoute (0b1000, Signal::cotesSeuls, true));
    auto image = essais::rendu (e);
    EXPECT_FALSE (allumes (image, banc.solo (3)));
    EXPECT_FALSE (allumes (image, *e.boutonCotes));

    // The tick is called by hand, so the test does not depend on when a timer fires.
    e.timerCallback();
    image = essais::rendu (e);
    for (int n = 0; n < 4; ++n)
        EXPECT_EQ (allumes (image, banc.solo (n)), n == 3) << n;
    EXPECT_TRUE (allumes (image, *e.boutonCotes));
    EXPECT_FALSE (allumes (image, *e.boutonMilieu));
    EXPECT_TRUE (allumes (image, *e.boutonMonoEcoute));

    // The whole mode is replaced: solo and mono are back at their defaults here, so their lights
    // must go out as well as the sides'.
    banc.p.ecoute.poser (ecoute (0, Signal::milieuSeul));
    e.timerCallback();
    image = essais::rendu (e);
    EXPECT_FALSE (allumes (image, banc.solo (3)));
    EXPECT_FALSE (allumes (image, *e.boutonCotes));
    EXPECT_TRUE (allumes (image, *e.boutonMilieu));
    EXPECT_FALSE (allumes (image, *e.boutonMonoEcoute));
}

TEST (EcouteFenetre, TextesDuBandeau)
{
    // The parts come in a fixed order: bands, signal, mono. "seul" goes with a single band,
    // several are joined by " + ", and all four are left out like none at all. Sides in mono are
    // silence because left and right are then S and -S, which cancel when summed.
    struct Cas { Ecoute e; const char* texte; };
    const Cas cas[] {
        { ecoute (0), "" },
        { ecoute (0b0001), "Écoute : Grave seul" },
        { ecoute (0b0100), "Écoute : Haut-médium seul" },
        { ecoute (0b1001), "Écoute : Grave + Aigu" },
        { ecoute (0b0111), "Écoute : Grave + Bas-médium + Haut-médium" },
        { ecoute (0b1111), "" },                                   // every band soloed: the normal output
        { ecoute (0, Signal::cotesSeuls), "Écoute : côtés seuls" },
        { ecoute (0, Signal::milieuSeul), "Écoute : milieu seul" },
        { ecoute (0, Signal::tout, true), "Écoute : mono" },
        { ecoute (0b1000, Signal::tout, true), "Écoute : Aigu seul, en mono" },
        { ecoute (0b0011, Signal::milieuSeul), "Écoute : Grave + Bas-médium, milieu seul" },
        { ecoute (0b1111, Signal::tout, true), "Écoute : mono" },
        { ecoute (0b0010, Signal::cotesSeuls, true), "Écoute : Bas-médium seul, côtés seuls, en mono (silence)" },
    };

    // The text depends on the mode passed in alone, so no processor or window is needed. The
    // expected strings go through utf8 because juce::String's plain char pointer constructor is
    // meant for ASCII, and these have accents.
    for (const auto& c : cas)
        EXPECT_EQ (OrvanelEditor::texteEcoute (c.e), utf8 (c.texte)) << c.texte;
}

TEST (EcouteFenetre, BandeauGardeLeMessageDeLAuto)
{
    // The listening takes the note's place on the left, in the lit colour;
    // Auto's message keeps the right; the note comes back when it ends.
    Banc banc;
    auto& e = *banc.editeur;
    // The left third and the right half leave a gap between them: in a zone 600 wide, 0 to 200 and
    // 300 to 600. Text that ends a little past the third is counted on neither side.
    const auto gauche = e.zoneAvis.withWidth (e.zoneAvis.getWidth() / 3);
    const auto droite = e.zoneAvis.withTrimmedLeft (e.zoneAvis.getWidth() / 2);
    // The palette, not the processor, which is banc.p in this test.
    const auto& p = SOMBRE;

    // With no lit colour on the left at rest, what is counted there later can be put down to the
    // listening text.
    const auto sans = essais::rendu (e);
    EXPECT_EQ (compter (sans, gauche, p.accentCitron), 0);

    // Auto's failure and the listening are set before the same tick, so both messages compete for
    // the strip in one picture.
    banc.p.reglageAuto.echouer ("essai");
    banc.p.ecoute.poser (ecoute (0b0001, Signal::tout, true));
    e.timerCallback();
    auto image = essais::rendu (e);
    EXPECT_GT (compter (image, gauche, p.accentCitron), 20);
    EXPECT_GT (compter (image, droite, p.erreur), 20);
    // The listening text, here a solo plus mono, must not run into the half kept for Auto.
    EXPECT_EQ (compter (image, droite, p.accentCitron), 0);

    // A mono track: its warning gives way to the listening while it lasts.
    banc.p.reglageAuto.arreter();
    ASSERT_TRUE (banc.p.setBusesLayout (essais::disposition (juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono())));
    e.timerCallback();
    image = essais::rendu (e);
    // No warning found proves little alone; the check after the mode ends finds it with the same
    // layout, which shows that it was really held back here.
    EXPECT_EQ (compter (image, gauche, p.alerte), 0);
    EXPECT_GT (compter (image, gauche, p.accentCitron), 20);

    banc.p.ecoute.poser ({});
    e.timerCallback();
    image = essais::rendu (e);
    EXPECT_GT (compter (image, gauche, p.alerte), 20);
    EXPECT_EQ (compter (image, gauche, p.accentCitron), 0);
}

TEST (EcouteFenetre, FermerLaFenetreFinitLEcoute)
{
    Banc banc;
    // A solo and a signal are separate fields and add up, so closing the window has two things to
    // undo.
    banc.presser (banc.solo (0), 80);
    banc.presser (*banc.editeur->boutonCotes, 80);
    ASSERT_FALSE (banc.p.ecoute.lire().neutre());

    banc.editeur.reset();
    EXPECT_EQ (banc.p.ecoute.lire(), ecoute (0));

    // Even with a momentary mode still held when the window goes.
    banc.editeur.reset (dynamic_cast<OrvanelEditor*> (banc.p.createEditor()));
    auto& mono = *banc.editeur->boutonMonoEcoute;
    // Pressed and never released: the window closes with the button still down.
    mono.mouseDown (essais::souris (mono, mono.getLocalBounds().getCentre()));
    ASSERT_TRUE (banc.p.ecoute.lire().mono);
    // `mono` refers to a button that dies with the window; from here on, read the processor only.
    banc.editeur.reset();
    EXPECT_EQ (banc.p.ecoute.lire(), ecoute (0));
}

TEST (EcouteFenetre, LaDerniereFenetreFermeeFinitLEcoute)
{
    // A host may open a second window on the same instance: closing one
    // leaves the other's solo and its band bars as they are.
    Banc banc;
    // Declared after `banc`, so if an assertion ends the test early this window is still destroyed
    // before the processor.
    std::unique_ptr<OrvanelEditor> autre (dynamic_cast<OrvanelEditor*> (banc.p.createEditor()));
    ASSERT_NE (autre, nullptr);
    banc.presser (banc.solo (1), 80);
    ASSERT_FALSE (banc.p.ecoute.lire().neutre());

    // The window closed first is not the one that was clicked; the other still needs the solo and
    // the band measurements.
    autre.reset();
    EXPECT_FALSE (banc.p.ecoute.lire().neutre());
    EXPECT_TRUE (banc.p.moteur.mesurerBandes.load());

    banc.editeur.reset();
    EXPECT_TRUE (banc.p.ecoute.lire().neutre());
    EXPECT_FALSE (banc.p.moteur.mesurerBandes.load());
}

TEST (EcouteFenetre, NiGesteNiEtatSauve)
{
    // Listening is not a setting: the host sees no gesture and no change,
    // and the saved state is the same byte for byte.
    Banc banc;
    // JUCE parameters keep raw pointers to their listeners, and `gestes` is destroyed before
    // `banc`: it has to be removed from each parameter before the test ends.
    essais::Gestes gestes;
    for (auto* parametre : banc.p.getParameters())
        parametre->addListener (&gestes);

    juce::MemoryBlock sans, avec;
    // Taken with the window already open, so that the comparison covers the presses and not the
    // opening.
    banc.p.getStateInformation (sans);

    banc.presser (banc.solo (1), 80);
    banc.presser (banc.solo (3), 80, juce::ModifierKeys::commandModifier);
    banc.presser (*banc.editeur->boutonMilieu, 80);
    banc.presser (*banc.editeur->boutonMonoEcoute, 80);
    // Band 1 gives 0b0010, Ctrl on band 3 makes it 0b1010, then come the middle and mono. Were the
    // presses to do nothing, the equal states below would prove nothing, hence the ASSERT.
    ASSERT_EQ (banc.p.ecoute.lire(), ecoute (0b1010, Signal::milieuSeul, true));
    banc.editeur->timerCallback();
    essais::attendre (20);
    banc.p.getStateInformation (avec);

    for (auto* parametre : banc.p.getParameters())
        parametre->removeListener (&gestes);

    EXPECT_EQ (gestes.debuts.load(), 0);
    EXPECT_EQ (gestes.fins.load(), 0);
    // The comparison covers size and content; the sizes are printed because the blocks are binary.
    EXPECT_TRUE (avec == sans) << avec.getSize() << " / " << sans.getSize();
}

TEST (EcouteFenetre, PlaceAuxTroisTailles)
{
    // At the smallest, the default and the largest size: every listening
    // button inside the window, over no other control, its label at full
    // size; each solo just after its band's name and inside its column.
    Banc banc;
    auto& e = *banc.editeur;

    // The first pair is spelled out so that the list's type can be deduced; the other two convert
    // to it.
    for (const auto& [w, h] : { std::pair { 760, 500 }, { 900, 560 }, { 1400, 900 } })
    {
        SCOPED_TRACE (juce::String (w) + " x " + juce::String (h));
        e.setSize (w, h);

        std::vector<Bouton*> boutons { e.boutonCotes.get(), e.boutonMilieu.get(), e.boutonMonoEcoute.get() };
        for (auto& s : e.boutonsSolo)
            boutons.push_back (s.get());

        for (auto* b : boutons)
        {
            SCOPED_TRACE (b->libelle);
            const auto r = b->getBounds();
            EXPECT_TRUE (e.getLocalBounds().contains (r));
            EXPECT_FALSE (r.intersects (e.zoneAvis));

            for (auto* autre : e.getChildren())
            {
                // Left out are the button itself, the tooltips, hidden children and the resizing
                // corner, which may lie over other components.
                if (autre != b && autre != &e.infoBulles && autre->isVisible() && dynamic_cast<juce::ResizableCornerComponent*> (autre) == nullptr)
                {
                    EXPECT_FALSE (r.intersects (autre->getBounds())) << typeid (*autre).name() << " " << autre->getBounds().toString();
                }
            }

            const bool solo = b->role == Bouton::Role::solo;
            const float largeur = police (solo ? 10.5f : 11.0f, true).getStringWidthFloat (b->libelle);
            // The 8 pixels are the margin for both ends together: a label 30 wide needs a button
            // of at least 38.
            EXPECT_LE (largeur, (float) r.getWidth() - 8.0f);
            EXPECT_GE (r.getHeight(), solo ? 16 : 22);
        }

        for (size_t n = 0; n < 4; ++n)
        {
            const auto titre = e.zonesTitres[n];
            const auto r = e.boutonsSolo[n]->getBounds();
            const float nom = police (13.5f, true).getStringWidthFloat (utf8 (orvanel::NOMS_BANDES[n]));
            // The gap after the name is bounded on both sides: with a title at x = 20 and a name
            // 60.6 wide, the button may start from 85 to 96.
            EXPECT_GE ((float) r.getX(), (float) titre.getX() + nom + 4.0f) << n;
            EXPECT_LE (r.getX(), titre.getX() + (int) nom + 16) << n;
            EXPECT_TRUE (titre.contains (r)) << n;
        }

        // The modes under the stereo image, the image not shrunk below its width.
        EXPECT_GE (e.boutonCotes->getY(), e.imageStereo->getBottom());
        // The width has to remain the tighter limit: an image component 200 wide must be at least
        // 268 tall, even with the buttons taking their row below it.
        EXPECT_LE (e.imageStereo->getWidth(), e.imageStereo->getHeight() - 68);
    }
}

TEST (EcouteFenetre, Captures)
{
    // A solo on the Haut-médium, and the sides alone at the smallest size,
    // over a mix-like signal with bands of their own correlations.
    Banc banc;
    essais::jouer (banc.p, essais::bruitParBande (48000, 1.0, { 0.9, 0.6, 0.4, 0.25 }, { 0.03, 0.1, 0.15, 0.15 }));
    auto& e = *banc.editeur;
    // Written after the signal has been played, since the engine publishes its own measurements
    // while it processes and would overwrite these.
    const float correlations[] { 0.98f, 0.6f, 0.15f, -0.3f };
    for (size_t k = 0; k < 4; ++k)
        banc.p.moteur.correlationsBandes[k] = correlations[k];

    banc.presser (banc.solo (2), 80);
    e.timerCallback();
    EXPECT_EQ (e.ecouteAffichee, ecoute (0b0100));
    essais::enregistrerCapture (essais::rendu (e), "ecoute-solo");

    // A second click on the lone solo takes it off, 0b0100 back to 0, so that the sides are the
    // one mode in the second picture.
    banc.presser (banc.solo (2), 80);
    banc.presser (*e.boutonCotes, 80);
    // The window is resized before the tick and the rendering, so the capture shows the layout at
    // 760 by 500.
    e.setSize (760, 500);
    e.timerCallback();
    EXPECT_EQ (e.ecouteAffichee, ecoute (0, Signal::cotesSeuls));
    essais::enregistrerCapture (essais::rendu (e), "ecoute-cotes");
}
