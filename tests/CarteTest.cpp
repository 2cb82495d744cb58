#include "editor/Carte.h"
#include "support/Editeur.h"
#include "support/Gestes.h"
#include "support/Texte.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
    using essais::utf8;

    /** A band map alone at the editor's default size, on its own processor. */
    struct Banc
    {
        Banc (int w = 637, int h = 305)
        {
            carte.setSize (w, h);
            carte.montrerMenu = [this] (juce::PopupMenu m) { menus.push_back (std::move (m)); };
            for (auto* parametre : p.getParameters())
                parametre->addListener (&gestes);
        }

        ~Banc()
        {
            for (auto* parametre : p.getParameters())
                parametre->removeListener (&gestes);
        }

        void regler (const char* id, float valeur)
        {
            auto* parametre = p.parametres.getParameter (id);
            parametre->setValueNotifyingHost (parametre->convertTo0to1 (valeur));
        }

        float valeur (const char* id) { return p.parametres.getRawParameterValue (id)->load(); }

        juce::Point<int> surLimite (int i, int decalage = 0)
        {
            return { (int) std::lround (carte.positionDe (carte.limitesAffichees()[(size_t) i])) + decalage, 100 };
        }

        void glisser (int i, int x)
        {
            carte.mouseDown (essais::souris (carte, surLimite (i)));
            ASSERT_EQ (carte.parametreSaisi, carte.parametreDe (i));
            carte.mouseDrag (essais::souris (carte, { x, 100 }));
            carte.mouseUp (essais::souris (carte, { x, 100 }));
        }

        /** A click without a move on the tag of the shown limit `i`. */
        void cliquerEtiquette (int i)
        {
            const auto centre = carte.cadresEtiquettes()[(size_t) i].getCentre().roundToInt();
            carte.mouseDown (essais::souris (carte, centre));
            carte.mouseUp (essais::souris (carte, centre));
        }

        void tourner (juce::Point<int> ou, float delta, juce::ModifierKeys touches = {}, bool doux = false)
        {
            juce::MouseWheelDetails roue { 0.0f, delta, false, doux, false };
            carte.mouseWheelMove (essais::souris (carte, ou, 1, touches), roue);
        }

        OrvanelProcessor p;
        OrvanelEditor::Carte carte { p };
        essais::Gestes gestes;
        std::vector<juce::PopupMenu> menus;
    };
}

TEST (Carte, GeometrieALaTailleParDefaut)
{
    Banc banc;
    const auto& c = banc.carte;
    EXPECT_FLOAT_EQ (c.limites[0], 120.0f);
    EXPECT_FLOAT_EQ (c.limites[2], 5000.0f);

    const std::pair<float, float> positions[] { { 120.0f, 170.0f }, { 800.0f, 339.5f }, { 5000.0f, 503.2f },
                                                { 100.0f, 153.75f }, { 20.0f, 10.0f }, { 5.0f, 10.0f }, { 30000.0f, 627.0f } };
    for (const auto& [hz, x] : positions)
        EXPECT_NEAR (c.positionDe (hz), x, 0.1f) << hz;
}

TEST (Carte, SaisieAuPlusPresA9Pixels)
{
    Banc banc;
    auto& c = banc.carte;

    // Within 9 px of the exact position, above and below; the active area runs
    // from the top edge to 10 px under the plot.
    const float xf = c.positionDe (c.limitesAffichees()[1]);
    const int dedansD = (int) std::floor (xf + 9.0f), dedansG = (int) std::ceil (xf - 9.0f), x1 = (int) std::lround (xf);

    struct Cas { juce::Point<int> p; int attendu; };
    const Cas cas[] {
        { { x1, 100 }, 1 }, { { dedansD, 100 }, 1 }, { { dedansG, 100 }, 1 },
        { { dedansD + 1, 100 }, -1 }, { { dedansG - 1, 100 }, -1 },
        { { x1, 0 }, 1 }, { { x1, 290 }, 1 }, { { x1, 291 }, -1 }, { { x1, -1 }, -1 },
        { banc.surLimite (0), 0 }, { banc.surLimite (2, 3), 2 }, { { 9, 100 }, -1 }, { { 40, 100 }, -1 },
    };

    for (const auto& k : cas)
        EXPECT_EQ (c.sous (k.p), k.attendu) << k.p.toString();

    // On a small map two limits lie within 9 px of the same point: the nearer
    // one is grabbed, and on equal distances the higher one.
    Banc petit (120, 305);
    petit.carte.limites[0] = 1000.0f;
    petit.carte.limites[1] = 1500.0f;
    const auto l = petit.carte.limitesAffichees();
    const float xa = petit.carte.positionDe (l[0]), xb = petit.carte.positionDe (l[1]);
    ASSERT_LT (xb - xa, 9.0f);

    for (int x = (int) std::ceil (xb - 9.0f); x <= (int) std::floor (xa + 9.0f); ++x)
    {
        const float da = std::abs ((float) x - xa), db = std::abs ((float) x - xb);
        EXPECT_EQ (petit.carte.sous ({ x, 100 }), db <= da ? 1 : 0) << x;
    }
}

TEST (Carte, SurvolEtCurseur)
{
    Banc banc;
    auto& c = banc.carte;

    c.mouseMove (essais::souris (c, banc.surLimite (2, 4)));
    EXPECT_EQ (c.survol, 2);
    EXPECT_EQ (c.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::LeftRightResizeCursor));

    c.mouseMove (essais::souris (c, { 30, 100 }));
    EXPECT_EQ (c.survol, -1);
    EXPECT_EQ (c.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));

    c.mouseMove (essais::souris (c, banc.surLimite (0)));
    c.mouseExit (essais::souris (c, { -5, 100 }));
    EXPECT_EQ (c.survol, -1);
}

TEST (Carte, GlisserResteDansLesBornes)
{
    Banc banc;

    // The middle limit stops at 1.5 times the lower one, the top at 16 kHz.
    banc.glisser (1, 0);
    EXPECT_NEAR (banc.valeur ("coupe2"), 180.0f, 0.5f);
    EXPECT_EQ (banc.gestes.debuts, 1);
    EXPECT_EQ (banc.gestes.fins, 1);
    EXPECT_EQ (banc.carte.parametreSaisi, -1);

    banc.glisser (2, 2000);
    EXPECT_NEAR (banc.valeur ("coupe3"), 16000.0f, 1.0f);

    // The lowest stops at the bottom of its range, and below the middle one by 1.5.
    banc.glisser (0, -50);
    EXPECT_NEAR (banc.valeur ("coupe1"), 30.0f, 0.1f);
    banc.glisser (0, 600);
    EXPECT_NEAR (banc.valeur ("coupe1"), banc.valeur ("coupe2") / 1.5f, 0.5f);

    // A drag sets the frequency under the mouse.
    Banc autre;
    autre.glisser (1, (int) std::lround (autre.carte.positionDe (1000.0f)));
    EXPECT_NEAR (autre.valeur ("coupe2"), 1000.0f, 15.0f);

    // A press away from every limit drags nothing.
    Banc rien;
    rien.carte.mouseDown (essais::souris (rien.carte, { 40, 100 }));
    rien.carte.mouseDrag (essais::souris (rien.carte, { 300, 100 }));
    rien.carte.mouseUp (essais::souris (rien.carte, { 300, 100 }));
    EXPECT_EQ (rien.gestes.debuts, 0);
    EXPECT_FLOAT_EQ (rien.valeur ("coupe1"), 120.0f);
    EXPECT_FLOAT_EQ (rien.valeur ("coupe2"), 800.0f);
}

TEST (Carte, LimitesDansLeDesordreMontreesTriees)
{
    Banc banc;
    banc.regler ("coupe1", 1500.0f);
    banc.regler ("coupe2", 400.0f);
    essais::attendre (20);

    const auto l = banc.carte.limitesAffichees();
    EXPECT_FLOAT_EQ (l[0], 400.0f);
    EXPECT_FLOAT_EQ (l[1], 1500.0f);

    // The handle under the mouse follows it: the lowest shown limit is
    // coupe2's, so the drag writes coupe2, in one complete gesture.
    const int avant = banc.gestes.debuts;
    banc.glisser (0, (int) std::lround (banc.carte.positionDe (300.0f)));
    EXPECT_NEAR (banc.valeur ("coupe2"), 300.0f, 5.0f);
    EXPECT_FLOAT_EQ (banc.valeur ("coupe1"), 1500.0f);
    EXPECT_NEAR (banc.carte.limitesAffichees()[0], 300.0f, 5.0f);
    EXPECT_EQ (banc.gestes.debuts, avant + 1);
    EXPECT_EQ (banc.gestes.fins, avant + 1);

    // The middle one is coupe1's; a double-click puts it back at the
    // middle limit's place.
    banc.glisser (1, (int) std::lround (banc.carte.positionDe (1000.0f)));
    EXPECT_NEAR (banc.valeur ("coupe1"), 1000.0f, 15.0f);
    EXPECT_NEAR (banc.valeur ("coupe2"), 300.0f, 5.0f);
    banc.carte.mouseDoubleClick (essais::souris (banc.carte, banc.surLimite (1), 2));
    EXPECT_FLOAT_EQ (banc.valeur ("coupe1"), 120.0f);
    EXPECT_EQ (banc.carte.parametreDe (0), 0);
}

TEST (Carte, TroisDoubleClicsRemettentLesLimitesCroisees)
{
    // Crossed by a saved state or the link: each double-click gives the
    // parameter under the handle its own default, so a double-click on each
    // of the three handles restores 120, 800 and 5000 Hz (before, each took
    // the default of the place it stood in: 120, 800, 2000).
    Banc banc;
    banc.regler ("coupe1", 2000.0f);
    banc.regler ("coupe2", 100.0f);
    banc.regler ("coupe3", 500.0f);
    essais::attendre (20);

    // Each handle once, found where it stands now.
    for (int k = 0; k < 3; ++k)
    {
        int i = 0;
        while (i < 3 && banc.carte.parametreDe (i) != k)
            ++i;

        ASSERT_LT (i, 3) << "aucune poignée ne tient la limite " << k;

        banc.carte.mouseDoubleClick (essais::souris (banc.carte, banc.surLimite (i), 2));
        essais::attendre (20);
    }

    EXPECT_FLOAT_EQ (banc.valeur ("coupe1"), 120.0f);
    EXPECT_FLOAT_EQ (banc.valeur ("coupe2"), 800.0f);
    EXPECT_FLOAT_EQ (banc.valeur ("coupe3"), 5000.0f);
}

TEST (Carte, SeulLeBoutonGaucheEdite)
{
    // Right: the value menu and nothing else; middle: nothing at all.
    Banc banc;
    essais::attendre (20);
    const int avant = banc.gestes.debuts;
    using M = juce::ModifierKeys;

    for (const auto touches : { M (M::rightButtonModifier), M (M::middleButtonModifier) })
    {
        const auto x = (int) std::lround (banc.carte.positionDe (2000.0f));
        banc.carte.mouseDown (essais::souris (banc.carte, banc.surLimite (1), 1, touches));
        banc.carte.mouseDrag (essais::souris (banc.carte, { x, 100 }, 1, touches));
        banc.carte.mouseUp (essais::souris (banc.carte, { x, 100 }, 1, touches));
        banc.carte.mouseDoubleClick (essais::souris (banc.carte, banc.surLimite (0, 3), 2, touches));
    }

    essais::attendre (20);
    EXPECT_EQ (banc.gestes.debuts, avant);
    EXPECT_FLOAT_EQ (banc.valeur ("coupe1"), 120.0f);
    EXPECT_FLOAT_EQ (banc.valeur ("coupe2"), 800.0f);
    EXPECT_FALSE (banc.carte.champ.ouvert());

    ASSERT_EQ (banc.menus.size(), 1u);
    std::vector<juce::String> textes;
    for (juce::PopupMenu::MenuItemIterator it (banc.menus[0]); it.next();)
        textes.push_back (it.getItem().text);
    EXPECT_EQ (textes, (std::vector<juce::String> { utf8 ("Valeur par défaut"), utf8 ("Saisir une valeur…") }));
}

TEST (Carte, MenuDuBoutonDroit)
{
    // On a limit moved away, and crossed: the menu acts on the parameter
    // under the handle, the reset in one gesture, the other item types.
    Banc banc;
    banc.regler ("coupe3", 400.0f);
    essais::attendre (20);
    ASSERT_EQ (banc.carte.parametreDe (1), 2);

    const auto droit = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    const auto element = [&] (int n)
    {
        juce::PopupMenu::MenuItemIterator it (banc.menus.back());
        for (int i = 0; i <= n; ++i)
            it.next();
        return it.getItem().action;
    };

    banc.carte.mouseDown (essais::souris (banc.carte, banc.surLimite (1), 1, droit));
    const int avant = banc.gestes.debuts;
    element (0)();
    EXPECT_FLOAT_EQ (banc.valeur ("coupe3"), 5000.0f);
    EXPECT_FLOAT_EQ (banc.valeur ("coupe2"), 800.0f);
    EXPECT_EQ (banc.gestes.debuts, avant + 1);
    EXPECT_EQ (banc.gestes.fins, avant + 1);

    banc.carte.mouseDown (essais::souris (banc.carte, banc.surLimite (1), 1, droit));
    element (1)();
    EXPECT_TRUE (banc.carte.champ.ouvert());
    EXPECT_EQ (banc.carte.champ.getText(), utf8 ("800 Hz"));
}

TEST (Carte, GlisseeLieeASonParametre)
{
    // The dragged parameter, and it alone, is written from mouse-down to
    // mouse-up, whatever moves the others or itself between two mouse
    // events; it stops 1.5 times from where the others are at each move,
    // and the highlight follows it.
    Banc banc;
    essais::attendre (20);
    auto& c = banc.carte;
    const int x3330 = (int) std::lround (c.positionDe (3330.0f)), x = x3330 + 40;

    c.mouseDown (essais::souris (c, banc.surLimite (1)));
    c.mouseDrag (essais::souris (c, { x, 100 }));
    EXPECT_NEAR (banc.valeur ("coupe2"), 5000.0f / 1.5f, 5.0f);

    // The host or the link moves the dragged parameter past the top limit
    // (to its own top, 8 kHz).
    banc.regler ("coupe2", 16000.0f);
    essais::attendre (20);
    c.suivre();
    EXPECT_EQ (c.affiche().saisie, 2);

    c.mouseDrag (essais::souris (c, { x + 3, 100 }));
    c.mouseDrag (essais::souris (c, { x + 6, 100 }));
    EXPECT_NEAR (banc.valeur ("coupe2"), 7500.0f, 5.0f);

    // And moves a neighbour across the dragged one.
    banc.regler ("coupe3", 9000.0f);
    essais::attendre (20);
    c.mouseDrag (essais::souris (c, { 600, 100 }));
    c.mouseUp (essais::souris (c, { 600, 100 }));

    EXPECT_FLOAT_EQ (banc.valeur ("coupe1"), 120.0f);
    EXPECT_FLOAT_EQ (banc.valeur ("coupe3"), 9000.0f);
    EXPECT_NEAR (banc.valeur ("coupe2"), 6000.0f, 5.0f);   // under 9000 / 1.5
    EXPECT_EQ (banc.gestes.debuts, banc.gestes.fins);
    EXPECT_EQ (c.parametreSaisi, -1);

    c.suivre();
    EXPECT_EQ (c.affiche().saisie, -1);
}

TEST (Carte, MoletteEtGlisseFine)
{
    Banc banc;
    essais::attendre (20);
    auto& c = banc.carte;
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    const float cran = 50.0f / 256.0f;
    const auto octavesDe = [&] (const char* id, float depart) { return std::log2 (banc.valeur (id) / depart); };

    struct Cas { const char* nom; std::function<void()> tourner; double attendues; };
    const auto ici = banc.surLimite (1);
    const Cas cas[] {
        { "un cran", [&] { banc.tourner (ici, cran); }, 1.0 / 24.0 },
        { "trois crans vers le bas", [&] { for (int i = 0; i < 3; ++i) banc.tourner (ici, -cran); }, -3.0 / 24.0 },
        { "un cran de Windows", [&] { banc.tourner (ici, 60.0f / 256.0f); }, 1.0 / 24.0 },
        { "dix crans fins", [&] { for (int i = 0; i < 10; ++i) banc.tourner (ici, cran, shift); }, 1.0 / 24.0 },
        { "un cran fin", [&] { banc.tourner (ici, cran, shift); }, 1.0 / 240.0 },
        { "un pavé tactile, un demi-cran", [&] { banc.tourner (ici, cran / 2.0f, {}, true); }, 0.5 / 24.0 },
    };

    for (const auto& k : cas)
    {
        SCOPED_TRACE (k.nom);
        banc.regler ("coupe2", 800.0f);
        essais::attendre (20);
        const int avant = banc.gestes.debuts;

        k.tourner();
        EXPECT_NEAR (octavesDe ("coupe2", 800.0f), k.attendues, 0.002);
        EXPECT_FLOAT_EQ (banc.valeur ("coupe1"), 120.0f);

        // One gesture for the burst, closed once the wheel rests.
        EXPECT_EQ (banc.gestes.debuts, avant + 1);
        EXPECT_EQ (banc.gestes.fins, avant);
        essais::attendre (orvanel::RafaleMolette::PAUSE_MS + 150);
        EXPECT_EQ (banc.gestes.fins, avant + 1);
    }

    // Away from a handle the wheel does nothing here.
    const int avant = banc.gestes.debuts;
    banc.tourner ({ 40, 100 }, cran);
    EXPECT_EQ (banc.gestes.debuts, avant);

    // A burst stops at a neighbour like a drag.
    for (int i = 0; i < 200; ++i)
        banc.tourner (banc.surLimite (1), cran);
    EXPECT_NEAR (banc.valeur ("coupe2"), 5000.0f / 1.5f, 5.0f);
    c.mouseDown (essais::souris (c, { 40, 100 }));   // a click ends the burst at once
    c.mouseUp (essais::souris (c, { 40, 100 }));
    EXPECT_EQ (banc.gestes.debuts, banc.gestes.fins);

    // Shift-drag: ten times less far than the same move without it, from
    // where the limit stood (no jump to the mouse), in one gesture.
    for (const bool fin : { false, true })
    {
        banc.regler ("coupe2", 800.0f);
        essais::attendre (20);
        const auto depart = banc.surLimite (1, 4);
        const auto touches = fin ? juce::ModifierKeys (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::leftButtonModifier)
                                 : juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        const int debuts = banc.gestes.debuts;
        c.mouseDown (essais::souris (c, depart, 1, touches));
        c.mouseDrag (essais::souris (c, depart + juce::Point<int> (60, 0), 1, touches));
        c.mouseUp (essais::souris (c, depart + juce::Point<int> (60, 0), 1, touches));

        // The axis: 20 Hz to 20 kHz over the plot's 617 px.
        const auto sous = [] (int x) { return 20.0 * std::pow (1000.0, (x - 10) / 617.0); };
        const double voulu = std::log2 (sous (depart.x + 60) / (fin ? sous (depart.x) : 800.0));
        EXPECT_NEAR (octavesDe ("coupe2", 800.0f), fin ? voulu / 10.0 : voulu, 0.01) << fin;
        EXPECT_EQ (banc.gestes.debuts, debuts + 1);
        EXPECT_EQ (banc.gestes.fins, debuts + 1);
    }
}

TEST (Carte, FrequenceTapee)
{
    // Through the field a click on the middle tag opens, with coupe2 at 800
    // between 120 and 5000: accepted texts in one gesture each, kept where a
    // drag would stop; refused ones change nothing and say so.
    struct Cas { const char* texte; float attendue; };   // 0: refused
    const Cas cas[] {
        { "250", 250.0f }, { "1,2 k", 1200.0f }, { "1.2 kHz", 1200.0f }, { "1200 Hz", 1200.0f },
        { "2,5 kHz", 2500.0f }, { " 3 000 Hz ", 3000.0f }, { "5,0 kHz", 5000.0f / 1.5f }, { "50", 180.0f },
        { "", 0.0f }, { "abc", 0.0f }, { "-5", 0.0f }, { "1,2 kilo", 0.0f }, { "k", 0.0f }, { "nan", 0.0f },
    };

    for (const auto& k : cas)
    {
        SCOPED_TRACE (k.texte);
        Banc banc;
        essais::attendre (20);
        auto& champ = banc.carte.champ;

        banc.cliquerEtiquette (1);
        ASSERT_TRUE (champ.ouvert());
        EXPECT_EQ (champ.getText(), utf8 ("800 Hz"));
        EXPECT_EQ (banc.gestes.debuts, 0);   // the click told the host nothing

        champ.selectAll();
        champ.insertTextAtCaret (utf8 (k.texte));
        champ.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        essais::attendre (20);

        if (k.attendue > 0.0f)
        {
            EXPECT_NEAR (banc.valeur ("coupe2"), k.attendue, 5.0f);   // the parameter keeps 10 Hz steps up there
            EXPECT_FALSE (champ.ouvert());
            EXPECT_EQ (banc.gestes.debuts, 1);
            EXPECT_EQ (banc.gestes.fins, 1);
        }
        else
        {
            EXPECT_FLOAT_EQ (banc.valeur ("coupe2"), 800.0f);
            EXPECT_TRUE (champ.ouvert());
            EXPECT_TRUE (champ.refuse());
            EXPECT_EQ (champ.getText(), utf8 ("pas une fréquence"));
            EXPECT_EQ (banc.gestes.debuts, 0);
        }

        EXPECT_FLOAT_EQ (banc.valeur ("coupe1"), 120.0f);
        EXPECT_FLOAT_EQ (banc.valeur ("coupe3"), 5000.0f);
    }

    // Escape, and a click elsewhere, close it without a change.
    Banc banc;
    auto& champ = banc.carte.champ;
    for (const bool echap : { true, false })
    {
        banc.cliquerEtiquette (2);
        ASSERT_TRUE (champ.ouvert());
        EXPECT_EQ (champ.getText(), utf8 ("5,0 kHz"));
        champ.selectAll();
        champ.insertTextAtCaret ("300");

        if (echap)
            champ.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        else
            banc.carte.mouseDown (essais::souris (banc.carte, { 40, 100 }));

        essais::attendre (20);
        EXPECT_FALSE (champ.ouvert()) << echap;
        EXPECT_FLOAT_EQ (banc.valeur ("coupe3"), 5000.0f);
        EXPECT_EQ (banc.gestes.debuts, 0);
    }
}

TEST (Carte, DoubleClicRemetLaLimiteEnUnGeste)
{
    Banc banc;
    banc.regler ("coupe1", 300.0f);
    essais::attendre (20);
    const int avant = banc.gestes.debuts;

    banc.carte.mouseDoubleClick (essais::souris (banc.carte, banc.surLimite (0), 2));
    EXPECT_FLOAT_EQ (banc.valeur ("coupe1"), 120.0f);
    EXPECT_EQ (banc.gestes.debuts, avant + 1);
    EXPECT_EQ (banc.gestes.fins, avant + 1);

    // Already there, or nothing under the mouse: no gesture at all.
    banc.carte.mouseDoubleClick (essais::souris (banc.carte, banc.surLimite (0), 2));
    banc.carte.mouseDoubleClick (essais::souris (banc.carte, { 30, 100 }, 2));
    EXPECT_EQ (banc.gestes.debuts, avant + 1);

    // Alt-click does the same, and drags nothing after it.
    banc.regler ("coupe3", 9000.0f);
    essais::attendre (20);
    const auto alt = juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier);
    banc.carte.mouseDown (essais::souris (banc.carte, banc.surLimite (2), 1, alt));
    banc.carte.mouseDrag (essais::souris (banc.carte, { 600, 100 }, 1, alt));
    banc.carte.mouseUp (essais::souris (banc.carte, { 600, 100 }, 1, alt));
    EXPECT_FLOAT_EQ (banc.valeur ("coupe3"), 5000.0f);
    EXPECT_EQ (banc.gestes.debuts, banc.gestes.fins);
}

TEST (Carte, TextesDEtat)
{
    const std::pair<float, const char*> cas[] {
        { 1.0f, "intacte" }, { 2.0f, "plus large ×2" }, { 0.0f, "mono pur" }, { 0.75f, "plus étroite ×0,75" },
        { 1.5f, "plus large ×1,5" }, { 0.5f, "plus étroite ×0,5" }, { 0.004f, "mono pur" }, { 1.004f, "intacte" },
    };

    for (const auto& [f, texte] : cas)
        EXPECT_EQ (OrvanelEditor::Carte::texteEtat (f), utf8 (texte)) << f;

    EXPECT_FLOAT_EQ (orvanel::Moteur::gainCote (50.0f, 50.0f), 0.75f);
}

TEST (Carte, RubansEtTraitsPeints)
{
    Banc banc;
    banc.regler ("elargir4", 100.0f);
    banc.regler ("mono2", 100.0f);
    banc.p.moteur.niveaux[0] = -20.0f;
    banc.p.moteur.largeurs[0] = 1.0f;
    essais::attendre (20);
    banc.carte.suivre();

    const auto image = essais::rendu (banc.carte);
    const auto blanc = CLAIR.panneau;
    const auto milieu = [&] (int k)
    {
        const auto l = banc.carte.limitesAffichees();
        const float g = k == 0 ? 10.0f : banc.carte.positionDe (l[(size_t) k - 1]);
        const float d = k == 3 ? 627.0f : banc.carte.positionDe (l[(size_t) k]);
        return (int) ((g + d) / 2.0f) + 15;  // beside the marks and the texts
    };

    // Widen 100: the ribbon reaches 4 px from the plot's top; untouched: the dashed line.
    EXPECT_NE (essais::pixel (image, milieu (3), 16), blanc);
    EXPECT_EQ (essais::pixel (image, milieu (3), 12), blanc);
    EXPECT_EQ (essais::pixel (image, milieu (2), 60), blanc);
    EXPECT_NE (essais::pixel (image, milieu (2), 100), blanc);

    // Mono 100: three pixels thick around the centre line.
    EXPECT_EQ (essais::pixel (image, milieu (1), 140), blanc);
    EXPECT_NE (essais::pixel (image, milieu (1), 146), blanc);

    // Incoming marks at ratio 1 lie on the dashed lines; silent bands show none.
    const auto centre = [&] (int k) { return milieu (k) - 15; };
    const auto trait = essais::pixel (image, centre (0), 80);
    const auto ruban = essais::pixel (image, centre (0) + 15, 80);
    EXPECT_LT (trait.getBrightness(), ruban.getBrightness() - 0.1f);
    EXPECT_GT (essais::pixel (image, centre (2), 80).getBrightness(), trait.getBrightness() + 0.1f);
}

TEST (Carte, EtiquettesSansChevauchement)
{
    // At the closest the limits may be (1.5 apart), anywhere on the axis, at
    // the smallest and the default window: the tags' backdrops never cover
    // each other and stay inside the map; with room, each sits centred on
    // its limit as before.
    for (const auto& [w, h] : { std::pair { 760, 500 }, { 900, 560 } })
    {
        OrvanelProcessor p;
        std::unique_ptr<OrvanelEditor> editeur (dynamic_cast<OrvanelEditor*> (p.createEditor()));
        editeur->setSize (w, h);
        auto& carte = *editeur->carte;

        for (const float bas : { 30.0f, 400.0f, 1000.0f, 16000.0f / 2.25f })
        {
            SCOPED_TRACE (juce::String (w) + "x" + juce::String (h) + " depuis " + juce::String (bas));
            carte.limites[0] = bas;
            carte.limites[1] = bas * 1.5f;
            carte.limites[2] = bas * 2.25f;
            const auto cadres = carte.cadresEtiquettes();

            for (size_t i = 0; i < 3; ++i)
            {
                EXPECT_GE (cadres[i].getX(), 0.0f);
                EXPECT_LE (cadres[i].getRight(), (float) carte.getWidth());

                if (i > 0)
                {
                    EXPECT_LE (cadres[i - 1].getRight(), cadres[i].getX());
                }
            }
        }

        carte.limites[0] = 120.0f;
        carte.limites[1] = 800.0f;
        carte.limites[2] = 5000.0f;
        const auto cadres = carte.cadresEtiquettes();
        for (size_t i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ (cadres[i].getCentreX(), carte.positionDe (carte.limites[i]));
    }
}

TEST (Carte, DegradeCentreSurChaqueRuban)
{
    // Each ribbon's glow is darkest at its own middle (its strongest colour
    // over the light card), not at the map's left edge. No incoming-stereo
    // marks across it.
    Banc banc;
    for (auto& niveau : banc.p.moteur.niveaux)
        niveau = -100.0f;
    const auto image = essais::rendu (banc.carte);
    const auto l = banc.carte.limitesAffichees();
    const float hp = 305.0f - 20.0f - 14.0f, yMilieu = 10.0f + hp / 2.0f, u = (hp / 2.0f - 4.0f) / 2.0f;
    const int y = juce::roundToInt (yMilieu - u / 2.0f);

    std::vector<int> grille;
    for (const float f : { 100.0f, 1000.0f, 10000.0f })
        grille.push_back (juce::roundToInt (banc.carte.positionDe (f)));

    for (int k = 0; k < 4; ++k)
    {
        SCOPED_TRACE (k);
        const float xG = k == 0 ? 10.0f : banc.carte.positionDe (l[(size_t) k - 1]);
        const float xD = k == 3 ? 10.0f + 617.0f : banc.carte.positionDe (l[(size_t) k]);
        std::vector<std::pair<int, float>> profil;

        for (int x = (int) xG + 6; x < (int) xD - 6; ++x)
            if (std::none_of (grille.begin(), grille.end(), [x] (int g) { return std::abs (x - g) <= 1; }))
                profil.push_back ({ x, essais::pixel (image, x, y).getBrightness() });

        // A glow there is (not one flat fill), and its darkness is centred on the ribbon.
        const auto [bMin, bMax] = std::minmax_element (profil.begin(), profil.end(), [] (auto& a, auto& b) { return a.second < b.second; });
        ASSERT_GT (bMax->second - bMin->second, 0.004f);

        double poids = 0.0, somme = 0.0;
        for (const auto& [x, b] : profil)
        {
            poids += bMax->second - b;
            somme += (bMax->second - b) * x;
        }

        EXPECT_NEAR (somme / poids, (xG + xD) / 2.0f, 2.0f);
    }
}

TEST (Carte, GestesEquilibresQuoiQuIlArrive)
{
    // A second press while a limit is held (a second finger, a pen and a
    // mouse), the map closed in the middle of a drag, with and without
    // Shift, a double-click whose mouse moves a pixel before its release:
    // every gesture that begins ends, none nests, and the reset holds.
    struct Cas { const char* nom; std::function<void (OrvanelEditor::Carte&, std::function<juce::Point<int> (int, int)>)> faire; };
    using M = juce::ModifierKeys;
    const auto souris = [] (OrvanelEditor::Carte& c, juce::Point<int> p, int clics = 1, M m = M (M::leftButtonModifier))
    {
        return essais::souris (c, p, clics, m);
    };

    const Cas cas[] {
        { "seconde pression ailleurs", [&] (auto& c, auto sur)
          {
              c.mouseDown (souris (c, sur (1, 0)));
              c.mouseDrag (souris (c, sur (1, 30)));
              c.mouseDown (souris (c, { 40, 100 }));
              c.mouseDrag (souris (c, { 50, 100 }));
              c.mouseUp (souris (c, { 50, 100 }));
          } },
        { "seconde pression sur une autre limite", [&] (auto& c, auto sur)
          {
              c.mouseDown (souris (c, sur (1, 0)));
              c.mouseDrag (souris (c, sur (1, 30)));
              const auto autre = sur (2, 0);
              c.mouseDown (souris (c, autre));
              c.mouseDrag (souris (c, autre + juce::Point<int> (10, 0)));
              c.mouseUp (souris (c, autre + juce::Point<int> (10, 0)));
          } },
        { "double-clic qui tremble d'un pixel", [&] (auto& c, auto sur)
          {
              const auto ici = sur (1, 0), la = ici + juce::Point<int> (1, 0);
              c.mouseDown (souris (c, ici));
              c.mouseUp (souris (c, ici));
              c.mouseDown (souris (c, ici, 2));
              c.mouseDoubleClick (souris (c, ici, 2));
              c.mouseDrag (souris (c, la, 2));
              c.mouseUp (souris (c, la, 2));
          } },
        { "double-clic après un glissement", [&] (auto& c, auto sur)
          {
              const auto ici = sur (1, 0);
              c.mouseDown (souris (c, ici, 2));
              c.mouseDrag (souris (c, ici + juce::Point<int> (20, 0), 2));
              c.mouseDoubleClick (souris (c, ici + juce::Point<int> (20, 0), 2));
              c.mouseDrag (souris (c, ici + juce::Point<int> (40, 0), 2));
              c.mouseUp (souris (c, ici + juce::Point<int> (40, 0), 2));
          } },
    };

    for (const auto& k : cas)
    {
        SCOPED_TRACE (k.nom);
        OrvanelProcessor p;
        essais::JournalGestes journal;
        for (auto* parametre : p.getParameters())
            parametre->addListener (&journal);

        {
            auto* coupe2 = p.parametres.getParameter ("coupe2");
            coupe2->setValueNotifyingHost (coupe2->convertTo0to1 (2000.0f));
            OrvanelEditor::Carte carte { p };
            carte.setSize (637, 305);
            carte.montrerMenu = [] (juce::PopupMenu) {};
            const auto sur = [&carte] (int i, int dx)
            {
                return juce::Point<int> ((int) std::lround (carte.positionDe (carte.limitesAffichees()[(size_t) i])) + dx, 100);
            };

            k.faire (carte, sur);
            EXPECT_TRUE (journal.equilibres());
            EXPECT_LE (journal.profondeur, 1);

            if (juce::String (k.nom).startsWith ("double"))
            {
                EXPECT_FLOAT_EQ (p.parametres.getRawParameterValue ("coupe2")->load(), 800.0f);
            }
        }

        // Closed in the middle of a drag, plain or fine.
        for (const auto touches : { M (M::leftButtonModifier), M (M::leftButtonModifier | M::shiftModifier) })
        {
            auto carte = std::make_unique<OrvanelEditor::Carte> (p);
            carte->setSize (637, 305);
            const auto ici = juce::Point<int> ((int) std::lround (carte->positionDe (carte->limitesAffichees()[1])), 100);
            carte->mouseDown (essais::souris (*carte, ici, 1, touches));
            carte->mouseDrag (essais::souris (*carte, ici + juce::Point<int> (30, 0), 1, touches));
            carte.reset();
            EXPECT_TRUE (journal.equilibres()) << touches.isShiftDown();
        }

        for (auto* parametre : p.getParameters())
            parametre->removeListener (&journal);
    }
}

TEST (Carte, GlisseDepuisUneEtiquetteSansSaut)
{
    // A tag may stand away from its limit: a drag that starts on it moves
    // the limit by the mouse's move, not to the mouse.
    Banc banc;
    auto& c = banc.carte;
    const auto cadre = c.cadresEtiquettes()[1];
    const juce::Point<int> presse ((int) cadre.getX() + 3, (int) cadre.getCentreY());
    const float avant = banc.valeur ("coupe2");

    c.mouseDown (essais::souris (c, presse));
    c.mouseDrag (essais::souris (c, presse + juce::Point<int> (8, 0)));
    c.mouseUp (essais::souris (c, presse + juce::Point<int> (8, 0)));
    EXPECT_NEAR (c.positionDe (banc.valeur ("coupe2")) - c.positionDe (avant), 8.0f, 1.5f);
    EXPECT_FALSE (c.champ.ouvert());
}

TEST (Carte, BarresDeCorrelationParBande)
{
    // Each band's bar reads its own correlation: filled from the middle to the
    // right for a positive value, to the left for a negative one, in the main
    // meter's colour for that value; a value that is no number reads as rest.
    Banc banc;
    auto& moteur = banc.p.moteur;
    const float valeurs[] { 1.0f, 0.1f, -0.5f, std::numeric_limits<float>::quiet_NaN() };
    for (size_t k = 0; k < 4; ++k)
        moteur.correlationsBandes[k] = valeurs[k];

    // The picture is taken at the tick, not at the paint.
    const auto avant = essais::rendu (banc.carte);
    banc.carte.suivre();
    const auto image = essais::rendu (banc.carte);

    constexpr int D = OrvanelEditor::Carte::DEMI_BARRE;
    struct Attendu { juce::Colour couleur; int gauche, droite; };   // filled columns, from the bar's middle
    const Attendu attendus[] {
        { CLAIR.valide, 1, D - 1 },                  // +1: the right half
        { CLAIR.alerte, 1, D / 10 - 1 },             // +0,1: a tenth of it, very wide: the warning colour
        { CLAIR.danger, -D / 2, -1 },                // -0,5: half of the left half
        { CLAIR.valide, 1, D - 1 },                  // NaN: shown as rest
    };

    int changes = 0;

    for (size_t k = 0; k < 4; ++k)
    {
        SCOPED_TRACE (k);
        const auto barre = banc.carte.barreCorrelation (banc.carte.limitesAffichees(), k);
        ASSERT_FALSE (barre.isEmpty());
        const int xc = barre.getCentreX(), y = barre.getCentreY();
        const auto& a = attendus[k];
        const auto proche = [] (juce::Colour x, juce::Colour y)
        {
            return std::abs (x.getRed() - y.getRed()) + std::abs (x.getGreen() - y.getGreen()) + std::abs (x.getBlue() - y.getBlue()) < 30;
        };

        for (int dx = 1 - D; dx < D - 1; ++dx)
        {
            if (dx == 0)
                continue;   // the zero tick

            const bool plein = dx >= a.gauche && dx <= a.droite;
            EXPECT_EQ (proche (essais::pixel (image, xc + dx, y), a.couleur), plein) << dx;
        }

        changes += essais::pixel (avant, xc - 6, y) != essais::pixel (image, xc - 6, y) ? 1 : 0;
    }

    // Only the negative band's left half changed from the rest picture.
    EXPECT_EQ (changes, 1);
}
