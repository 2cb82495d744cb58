/*
 * Drives a labelled slider control with synthetic mouse, wheel and key events and checks the
 * result in the parameter, the gestures it reports and the rendered pixels. The bench struct ties
 * a real processor's parameter to one control, listens to that parameter and keeps the popup menus
 * the slider asks for. Tests set a starting value through the parameter, wait so that the slider
 * catches up, then act on the slider and read the parameter back. Gesture counts accumulate over a
 * bench's life, so they are compared with a count taken just before the action.
 */
#include "editor/Curseur.h"
#include "support/Editeur.h"
#include "support/Gestes.h"
#include "support/Texte.h"

#include <gtest/gtest.h>

namespace
{
    using essais::utf8;

    struct Banc
    {
        // In the initialisers and the body, id is the constructor's argument, not the member of
        // the same name. That matters because the member is declared after curseur and is not
        // built yet when curseur receives its id.
        explicit Banc (const char* id = "elargir1", bool elargir = true)
            : curseur (p.parametres, id, elargir ? utf8 ("Élargir") : "Mono",
                       elargir ? &Palette::elargirBase : &Palette::monoBase,
                       elargir ? &Palette::elargirVif : &Palette::monoVif,
                       elargir ? &OrvanelEditor::Curseur::texteElargir : &OrvanelEditor::Curseur::texteMono),
              id (id)
        {
            curseur.setSize (150, 40);
            // Replaces the slider's way of showing a menu, so the menu lands in menus, where a
            // test can inspect its items and run their actions without a window.
            curseur.glissiere.montrerMenu = [this] (juce::PopupMenu m) { menus.push_back (std::move (m)); };
            p.parametres.getParameter (id)->addListener (&gestes);
        }

        // Runs before the members are destroyed, so the parameter never keeps a pointer to a dead
        // gestes.
        ~Banc() { p.parametres.getParameter (id)->removeListener (&gestes); }

        void regler (float v)
        {
            auto* parametre = p.parametres.getParameter (id);
            // setValueNotifyingHost takes a normalised value, so 35 is first converted to its
            // place between 0 and 1. It opens no gesture by itself, which keeps this setup out of
            // the counts.
            parametre->setValueNotifyingHost (parametre->convertTo0to1 (v));
        }

        // Reads the parameter in its own units (60 for 60 %), directly and not through the slider,
        // so it needs no wait after an action.
        float valeur() { return p.parametres.getRawParameterValue (id)->load(); }

        /** The brightest pixel and the ink count of the value, at the right of the label row. */
        std::pair<float, int> encreDeLaValeur()
        {
            const auto image = essais::rendu (curseur);
            float clair = 0.0f;
            int encre = 0;

            // The window is the right-hand 60 pixels of the 17-pixel row above the slider. A pixel
            // counts as ink above 0.3 brightness, so a thin or faint edge may be left out of the
            // count.
            for (int y = 0; y < 17; ++y)
                for (int x = 90; x < 150; ++x)
                {
                    const float b = essais::pixel (image, x, y).getBrightness();
                    clair = std::max (clair, b);
                    encre += b > 0.3f ? 1 : 0;
                }

            return { clair, encre };
        }

        // Sends one vertical wheel event in the slider's own coordinates; a positive delta raises
        // the value.
        void tourner (float delta, juce::ModifierKeys touches = {})
        {
            auto& g = curseur.glissiere;
            g.mouseWheelMove (essais::souris (g, { 75, 11 }, 1, touches), { 0.0f, delta, false, false, false });
        }

        // Declaration order matters: curseur is built on p.parametres, so p must come first, and
        // reverse destruction then removes the control before the processor it refers to.
        OrvanelProcessor p;
        OrvanelEditor::Curseur curseur;
        juce::String id;
        essais::Gestes gestes;
        std::vector<juce::PopupMenu> menus;
    };
}

TEST (Curseur, TextesDesValeurs)
{
    using C = OrvanelEditor::Curseur;
    struct Cas { double v; const char* elargir; const char* mono; };
    // The cases that separate the two formats: 0.5 rounds up to 1, a negative value shows as 0 in
    // the first but keeps its sign in the second, and only 100 turns into words in the second.
    const Cas cas[] {
        { 0, "0 %", "0 %" }, { 35, "+35 %", "35 %" }, { 99, "+99 %", "99 %" }, { 100, "+100 %", "mono pur" },
        { 0.5, "+1 %", "1 %" }, { -3, "0 %", "-3 %" }, { 45, "+45 %", "45 %" },
    };

    for (const auto& c : cas)
    {
        EXPECT_EQ (C::texteElargir (c.v), utf8 (c.elargir)) << c.v;
        EXPECT_EQ (C::texteMono (c.v), utf8 (c.mono)) << c.v;
    }
}

TEST (Curseur, GlissiereLieeAuParametre)
{
    Banc banc;
    auto& g = banc.curseur.glissiere;
    // The control is 150 by 40: 17 pixels go to the label row and the remaining 23 to the slider.
    EXPECT_EQ (g.getBounds(), juce::Rectangle<int> (0, 17, 150, 23));
    EXPECT_EQ (g.getMinimum(), 0.0);
    EXPECT_EQ (g.getMaximum(), 100.0);
    EXPECT_EQ (g.getInterval(), 1.0);
    EXPECT_EQ (g.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_EQ (&g.getLookAndFeel(), &sansDessin());

    // The host moves the parameter: the slider follows.
    banc.regler (35.0f);
    essais::attendre (20);
    EXPECT_EQ (g.getValue(), 35.0);

    // Thumb radius 8: the active track runs from 8 to w - 8.
    EXPECT_FLOAT_EQ (g.getPositionOfValue (0.0), 8.0f);
    EXPECT_FLOAT_EQ (g.getPositionOfValue (100.0), 142.0f);
}

TEST (Curseur, DoubleClicEtAltClicRemettentAZero)
{
    Banc banc;
    auto& g = banc.curseur.glissiere;

    for (const bool alt : { false, true })
    {
        SCOPED_TRACE (alt ? "alt-clic" : "double-clic");
        // Set again on each pass; otherwise the zero left by the double-click would let the
        // Alt-click pass without doing anything.
        banc.regler (60.0f);
        essais::attendre (20);
        ASSERT_EQ (g.getValue(), 60.0);

        if (alt)
        {
            const auto touches = juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier);
            // x = 75 is the middle of the track, where an ordinary click would give about 50, so a
            // result of 0 can only come from the reset.
            g.mouseDown (essais::souris (g, { 75, 11 }, 1, touches));
            g.mouseUp (essais::souris (g, { 75, 11 }, 1, touches));
        }
        else
        {
            g.mouseDoubleClick (essais::souris (g, { 75, 11 }, 2));
        }

        EXPECT_EQ (banc.valeur(), 0.0f);
        EXPECT_EQ (OrvanelEditor::Curseur::texteElargir (g.getValue()), "0 %");
    }
}

TEST (Curseur, InfoBulleSurLaGlissiereSeulement)
{
    Banc banc;
    banc.curseur.setTooltip ("conseil");
    EXPECT_EQ (banc.curseur.getTooltip(), "");
    EXPECT_EQ (banc.curseur.glissiere.getTooltip(), "conseil");

    // What the tooltip window finds under the mouse.
    banc.curseur.setVisible (true);
    const auto sous = [&] (juce::Point<int> p) -> juce::String
    {
        auto* c = banc.curseur.getComponentAt (p);
        auto* client = dynamic_cast<juce::TooltipClient*> (c);
        return client != nullptr ? client->getTooltip() : juce::String();
    };

    EXPECT_EQ (banc.curseur.getComponentAt (20, 8), &banc.curseur);
    EXPECT_EQ (sous ({ 20, 8 }), "");
    EXPECT_EQ (sous ({ 75, 28 }), "conseil");
}

TEST (Curseur, CouleurEtGraisseDeLaValeur)
{
    // At 0 the value is muted, above 0 in the full text colour.
    Banc elargir;
    const auto [discret, encreZero] = elargir.encreDeLaValeur();
    elargir.regler (35.0f);
    essais::attendre (20);
    const auto [plein, encre35] = elargir.encreDeLaValeur();
    EXPECT_GT (plein, discret + 0.2f);

    // At 100 in bold: more ink than the same text in regular weight.
    elargir.regler (100.0f);
    essais::attendre (20);
    const auto [clair100, encre100] = elargir.encreDeLaValeur();

    juce::Image maigre (juce::Image::ARGB, 150, 17, true);
    {
        // The block ends the Graphics object, so the drawing is complete before the pixels are
        // read.
        juce::Graphics g (maigre);
        g.setColour (SOMBRE.texte);
        g.setFont (chasse (11.0f, false));
        g.drawText ("+100 %", 0, 0, 150, 17, juce::Justification::centredRight, false);
    }
    // Same window and threshold as encreDeLaValeur, and the same text, so that the weight of the
    // font is what the two counts compare.
    int encreMaigre = 0;
    for (int y = 0; y < 17; ++y)
        for (int x = 90; x < 150; ++x)
            encreMaigre += essais::pixel (maigre, x, y).getBrightness() > 0.3f ? 1 : 0;

    EXPECT_GT (encre100, encreMaigre + 5);
    EXPECT_GT (encreZero, 0);
    EXPECT_GT (encre35, 0);
    EXPECT_GT (clair100, discret);
}

TEST (Curseur, RempliJusquAuPouce)
{
    Banc banc;
    const auto vide = essais::rendu (banc.curseur);
    // Centre line of the slider in the control's coordinates: 17 + 11 = 28, by integer division.
    const int cy = 17 + 23 / 2;

    // At 0: the thumb at x = 8, a bare track beyond it.
    EXPECT_GT (essais::pixel (vide, 8, cy).getBrightness(), 0.8f);
    const auto piste = essais::pixel (vide, 60, cy);
    EXPECT_EQ (piste, SOMBRE.trait);

    // At 100 the fill reaches the end in the lively colour, under the thumb at w - 8.
    banc.regler (100.0f);
    essais::attendre (20);
    const auto plein = essais::rendu (banc.curseur);
    EXPECT_GT (essais::pixel (plein, 142, cy).getBrightness(), 0.8f);
    // With its centre at 142 and a radius of 8 the thumb begins at 134, so 133 is the last pixel
    // of fill before it. The green values are promoted to int before the subtraction, so a
    // negative difference does not wrap.
    const auto fin = essais::pixel (plein, 133, cy);
    EXPECT_LT (std::abs (fin.getGreen() - SOMBRE.elargirVif.getGreen()), 30);
    const auto debut = essais::pixel (plein, 6, cy);
    EXPECT_LT (std::abs (debut.getGreen() - SOMBRE.elargirBase.getGreen()), 30);
}

TEST (Curseur, BoutonsDroitEtMilieu)
{
    // Neither moves the value; the right one opens the value menu, whose
    // first item resets in one gesture and second opens the field.
    Banc banc;
    banc.regler (60.0f);
    essais::attendre (20);
    auto& g = banc.curseur.glissiere;
    const int avant = banc.gestes.debuts;
    using M = juce::ModifierKeys;

    // Each button goes through a whole press, drag and double-click across 110 pixels, which would
    // change the value if the slider followed it. One menu in total means the middle button opens
    // none and the right one opens no second menu on its double-click.
    for (const auto touches : { M (M::rightButtonModifier), M (M::middleButtonModifier) })
    {
        g.mouseDown (essais::souris (g, { 20, 11 }, 1, touches));
        g.mouseDrag (essais::souris (g, { 130, 11 }, 1, touches));
        g.mouseUp (essais::souris (g, { 130, 11 }, 1, touches));
        g.mouseDoubleClick (essais::souris (g, { 130, 11 }, 2, touches));
    }

    EXPECT_EQ (banc.valeur(), 60.0f);
    EXPECT_EQ (banc.gestes.debuts, avant);
    ASSERT_EQ (banc.menus.size(), 1u);

    juce::PopupMenu::MenuItemIterator it (banc.menus[0]);
    ASSERT_TRUE (it.next());
    EXPECT_EQ (it.getItem().text, utf8 ("Valeur par défaut"));
    it.getItem().action();
    EXPECT_EQ (banc.valeur(), 0.0f);
    EXPECT_EQ (banc.gestes.debuts, avant + 1);
    EXPECT_EQ (banc.gestes.fins, avant + 1);

    ASSERT_TRUE (it.next());
    EXPECT_EQ (it.getItem().text, utf8 ("Saisir une valeur…"));
    it.getItem().action();
    EXPECT_TRUE (banc.curseur.champ.ouvert());
}

TEST (Curseur, MoletteEtGlisseFine)
{
    Banc banc;
    const float cran = 50.0f / 256.0f;
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);

    // One step of the range per hundred per notch; ten fine notches make one.
    struct Cas { const char* nom; int crans; bool fin; float attendue; };
    // Starting from 40, nine fine notches add up to 0.9 and leave the value alone, the tenth
    // completes a step to 41, and 80 full notches would reach 120 but stop at 100.
    const Cas cas[] { { "un cran", 1, false, 41.0f }, { "cinq vers le bas", -5, false, 35.0f },
                      { "neuf crans fins", 9, true, 40.0f }, { "dix crans fins", 10, true, 41.0f },
                      { "au plafond", 80, false, 100.0f } };

    for (const auto& k : cas)
    {
        SCOPED_TRACE (k.nom);
        banc.regler (40.0f);
        essais::attendre (20);
        const int avant = banc.gestes.debuts;

        for (int i = 0; i < std::abs (k.crans); ++i)
            banc.tourner (k.crans > 0 ? cran : -cran, k.fin ? shift : juce::ModifierKeys());

        EXPECT_EQ (banc.valeur(), k.attendue);
        EXPECT_EQ (banc.gestes.debuts, avant + 1);   // the burst, whatever it moved
        // The gesture stays open between notches and closes after a pause without any, so the wait
        // must outlast PAUSE_MS; the extra 150 ms is margin. It also keeps one case's burst from
        // running into the next.
        essais::attendre (orvanel::RafaleMolette::PAUSE_MS + 150);
        EXPECT_EQ (banc.gestes.fins, banc.gestes.debuts);
    }

    // Shift-drag: the value stays where it was at the press and moves a
    // tenth as far as the same drag without Shift; the track is 134 px for 100.
    auto& g = banc.curseur.glissiere;
    for (const bool fin : { false, true })
    {
        banc.regler (40.0f);
        essais::attendre (20);
        const auto touches = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | (fin ? juce::ModifierKeys::shiftModifier : 0));
        // The thumb for 40 sits at 8 + 0.4 × 134 = 61.6, rounded to 62, so the press itself leaves
        // the value at 40.
        const int depart = (int) std::lround (g.getPositionOfValue (40.0));
        const int avant = banc.gestes.debuts;

        g.mouseDown (essais::souris (g, { depart, 11 }, 1, touches));
        EXPECT_EQ (banc.valeur(), 40.0f);
        // 67 pixels is half the track: 50 more without Shift, giving 90, and a tenth of that with
        // it, giving 45. The tolerance of 1 below absorbs the rounded start.
        g.mouseDrag (essais::souris (g, { depart + 67, 11 }, 1, touches));
        g.mouseUp (essais::souris (g, { depart + 67, 11 }, 1, touches));

        EXPECT_NEAR (banc.valeur(), fin ? 45.0f : 90.0f, 1.0f) << fin;
        EXPECT_EQ (banc.gestes.debuts, avant + 1);
        EXPECT_EQ (banc.gestes.fins, avant + 1);
    }
}

TEST (Curseur, ValeurTapee)
{
    // A click on the value's text opens the field; accepted texts in one
    // gesture each, within the range; refused ones change nothing and say so.
    struct Cas { const char* texte; float attendue; };   // -1: refused
    // A comma works as decimal separator and 35,5 rounds to 36. Numbers out of range are clamped,
    // but 1e999 is refused rather than clamped to 100, as are empty text and a foreign unit. Since
    // the range starts at 0, -1 cannot clash with an accepted result.
    const Cas cas[] {
        { "35", 35.0f }, { "35 %", 35.0f }, { "35,5", 36.0f }, { "+12", 12.0f }, { " 7 ", 7.0f },
        { "150", 100.0f }, { "-5", 0.0f }, { "", -1.0f }, { "x", -1.0f }, { "35 Hz", -1.0f }, { "1e999", -1.0f },
    };

    for (const auto& k : cas)
    {
        SCOPED_TRACE (k.texte);
        // A new bench per case, so that a field left open by a refused text does not carry over.
        Banc banc;
        banc.regler (60.0f);
        essais::attendre (20);
        const int avant = banc.gestes.debuts;
        auto& champ = banc.curseur.champ;

        const auto sur = banc.curseur.zoneValeur().getCentre();
        banc.curseur.mouseDown (essais::souris (banc.curseur, sur));
        banc.curseur.mouseUp (essais::souris (banc.curseur, sur));
        ASSERT_TRUE (champ.ouvert());
        EXPECT_EQ (champ.getText(), "60");

        // The field opens holding 60, so it must be selected for the inserted text to replace it
        // instead of joining it.
        champ.selectAll();
        champ.insertTextAtCaret (utf8 (k.texte));
        champ.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        essais::attendre (20);

        if (k.attendue >= 0.0f)
        {
            EXPECT_EQ (banc.valeur(), k.attendue);
            EXPECT_FALSE (champ.ouvert());
            EXPECT_EQ (banc.gestes.debuts, avant + 1);
            EXPECT_EQ (banc.gestes.fins, avant + 1);
        }
        else
        {
            EXPECT_EQ (banc.valeur(), 60.0f);
            EXPECT_TRUE (champ.refuse());
            EXPECT_EQ (champ.getText(), "pas un nombre");
            EXPECT_EQ (banc.gestes.debuts, avant);
        }
    }
}

TEST (Curseur, UnSeulGesteOuvertALaFois)
{
    // A second press while held, a double-click, and one whose mouse moves
    // a pixel before its release: gestures balanced, never nested, and the
    // reset holds.
    Banc banc;
    // A second listener beside the bench's own, which follows nesting as well as counts.
    essais::JournalGestes journal;
    banc.p.parametres.getParameter ("elargir1")->addListener (&journal);
    auto& g = banc.curseur.glissiere;

    g.mouseDown (essais::souris (g, { 75, 11 }));
    // Pressed again with no release in between; the single release that follows has to close
    // whatever is open.
    g.mouseDown (essais::souris (g, { 90, 11 }));
    g.mouseUp (essais::souris (g, { 90, 11 }));

    g.mouseDown (essais::souris (g, { 120, 11 }));
    g.mouseUp (essais::souris (g, { 120, 11 }));
    g.mouseDown (essais::souris (g, { 120, 11 }, 2));
    g.mouseDoubleClick (essais::souris (g, { 120, 11 }, 2));
    // Followed as a drag, x = 121 would give about 84, so the value of 0 below shows that the
    // reset survives movement before the release.
    g.mouseDrag (essais::souris (g, { 121, 11 }, 2));
    g.mouseUp (essais::souris (g, { 121, 11 }, 2));

    EXPECT_EQ (banc.valeur(), 0.0f);
    EXPECT_TRUE (journal.equilibres());
    EXPECT_EQ (journal.profondeur, 1);
    // The journal dies before the bench, so it must be detached here. The checks above are EXPECT,
    // not ASSERT, so a failure still reaches this line.
    banc.p.parametres.getParameter ("elargir1")->removeListener (&journal);
}
