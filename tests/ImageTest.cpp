/*
 * Checks the stereo image display: its layout, its mono compatibility verdicts and bar, the peak
 * follower that scales the plot, and the direction the cloud of points takes. The drawing tests
 * write straight into the processor's engine in place of real audio, call suivre() to bring the
 * display up to date, then render it and look at pixels or at crete. The display keeps crete from
 * one tick to the next, so the order of signals and ticks within a test matters.
 */
#include "editor/Image.h"
#include "support/Editeur.h"
#include "support/Texte.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
    using essais::utf8;

    /** The display alone at the editor's default column size. */
    struct Banc
    {
        Banc() { image.setSize (217, 437); }

        /** Fills the whole output ring with the pairs of `f` (i from 0 to 2047). */
        void anneau (const std::function<std::pair<float, float> (int)>& f)
        {
            auto& m = p.moteur;
            for (int i = 0; i < orvanel::Moteur::TAILLE_POINTS; ++i)
            {
                const auto [l, r] = f (i);
                m.pointsGauche[(size_t) i] = l;
                m.pointsDroite[(size_t) i] = r;
            }
            // Stored after the loop with release order, so a thread that acquires this index also
            // sees the points written before it.
            m.dernierPoint.store (100, std::memory_order_release);
        }

        /** The points of the cloud after a tick of the window: pixels where
            the lime accent shows on the card. */
        std::vector<juce::Point<int>> nuage()
        {
            image.suivre();
            const auto rendu = essais::rendu (image);
            std::vector<juce::Point<int>> points;
            // Scans the 217 by 217 square that starts at y = 76, top row first, so the first point
            // returned is the topmost one.
            for (int y = 76; y < 76 + 217; ++y)
                for (int x = 0; x < 217; ++x)
                {
                    const auto c = essais::pixel (rendu, x, y);
                    // Greys have equal channels and fail both margins, so they are never counted
                    // as points.
                    if (c.getGreen() > c.getRed() + 12 && c.getGreen() > c.getBlue() + 30)
                        points.push_back ({ x, y });
                }
            return points;
        }

        // Must stay declared before the image, which is built from it and destroyed first.
        OrvanelProcessor p;
        OrvanelEditor::Image image { p };
    };

    // Climbs from -1 at i = 0 through 0 at i = 100 to 0.99 at i = 199, then restarts; the peak
    // magnitude is therefore exactly 1.
    float rampe (int i) { return (float) (i % 200) / 100.0f - 1.0f; }
}

TEST (ImageStereo, GeometrieALaTailleParDefaut)
{
    const OrvanelEditor::Image::Geometrie g ({ 0, 0, 217, 437 });
    EXPECT_EQ (g.cote, 217.0f);
    EXPECT_EQ (g.x0, 0.0f);
    EXPECT_EQ (g.y0, 76.0f);
    EXPECT_EQ (g.trace, 189.0f);
    EXPECT_EQ (g.cx, 108.5f);
    // The square's top plus half its side: 76 + 108.5.
    EXPECT_EQ (g.cy, 184.5f);
    EXPECT_EQ (g.hauteurMesure, 58);

    // Too low for a square: everything collapses without failing.
    const OrvanelEditor::Image::Geometrie basse ({ 0, 0, 217, 50 });
    EXPECT_EQ (basse.cote, 0.0f);
    EXPECT_EQ (basse.trace, 0.0f);
    // The usual 58 is cut to the height available.
    EXPECT_EQ (basse.hauteurMesure, 50);
    OrvanelProcessor p;
    OrvanelEditor::Image petite { p };
    petite.setSize (217, 50);
    essais::rendu (petite);
}

TEST (ImageStereo, VerdictsEtValeur)
{
    using I = OrvanelEditor::Image;
    // The colour is a pointer to a palette member, so the check is on which entry is chosen, not
    // on one theme's shade.
    struct Cas { float c; const char* texte; juce::Colour Palette::* couleur; };
    const Cas cas[] {
        { -0.01f, "hors phase : ça s'annule en mono", &Palette::danger },
        { 0.0f, "très large : vérifie en mono", &Palette::alerte },
        { 0.249f, "très large : vérifie en mono", &Palette::alerte },
        { 0.25f, "tient bien en mono", &Palette::valide },
        { 1.0f, "tient bien en mono", &Palette::valide },
    };

    for (const auto& k : cas)
    {
        const auto v = I::juger (k.c);
        EXPECT_EQ (utf8 (v.texte), utf8 (k.texte)) << k.c;
        EXPECT_EQ (v.couleur, k.couleur) << k.c;
    }

    const std::pair<float, const char*> valeurs[] { { 0.85f, "+0,85" }, { -0.4f, "-0,40" }, { 1.0f, "+1,00" }, { 0.0f, "+0,00" } };
    for (const auto& [c, texte] : valeurs)
        EXPECT_EQ (I::texteCorrelation (c), texte) << c;
}

TEST (ImageStereo, BarreDeCompatibilite)
{
    Banc banc;
    const int y = 407;   // the middle of the bar row, 401 to 413
    const auto& p = SOMBRE;

    struct Cas { float c; bool gauche, droite; juce::Colour couleur; };
    for (const auto& k : { Cas { -1.0f, true, false, p.danger }, Cas { 0.0f, false, false, p.alerte }, Cas { 1.0f, false, true, p.valide } })
    {
        SCOPED_TRACE (k.c);
        banc.p.moteur.correlation = k.c;
        banc.image.suivre();
        const auto rendu = essais::rendu (banc.image);
        const auto rempli = [&] (int x)
        {
            // Filled means close to the expected red and green, yet different from the bar's top
            // row in the same column. The columns tested, 54 and 162, sit near a quarter and three
            // quarters of the width.
            const auto c = essais::pixel (rendu, x, y);
            return std::abs (c.getGreen() - k.couleur.getGreen()) + std::abs (c.getRed() - k.couleur.getRed()) < 80
                   && c != essais::pixel (rendu, x, 401);
        };

        EXPECT_EQ (rempli (54), k.gauche);
        EXPECT_EQ (rempli (162), k.droite);

        // The needle at (1 + c) / 2 of the width, in the text colour.
        const int aiguille = juce::jlimit (1, 215, (int) ((1.0f + k.c) / 2.0f * 217.0f));
        // For c = -1, 0 and 1 the column is 0, 108 and 217 before clamping; the limits turn the
        // outer two into 1 and 215, inside the image.
        EXPECT_GT (essais::pixel (rendu, aiguille, y).getBrightness(), 0.75f);

        // Rows: title above, a gap, the bar, a gap, the verdict.
        EXPECT_EQ (essais::pixel (rendu, 108, 398), juce::Colours::black);
        EXPECT_NE (essais::pixel (rendu, 108, 410), juce::Colours::black);
    }
}

TEST (ImageStereo, SuiveurDeCrete)
{
    Banc banc;
    EXPECT_EQ (banc.image.crete, 0.1f);

    banc.anneau ([] (int i) { const float v = i % 2 ? 1.0f : -1.0f; return std::pair { v, v }; });
    banc.image.suivre();
    EXPECT_EQ (banc.image.crete, 1.0f);  // at once

    // 20 dB quieter: the plot is full again after about 28 ticks.
    banc.anneau ([] (int i) { const float v = i % 2 ? 0.1f : -0.1f; return std::pair { v, v }; });
    int tics = 0;
    // The comparison is strict, so the loop also ends if the follower settles exactly on the new
    // peak; the cap of 100 stops a follower that never falls.
    while (banc.image.crete > 0.1f && tics < 100)
    {
        banc.image.suivre();
        ++tics;
    }
    // If each tick multiplies the peak by a constant, 28 ticks for a tenfold drop puts that factor
    // between about 0.918 and 0.921.
    EXPECT_EQ (tics, 28);

    // Silence: down towards the floor, never below it.
    banc.anneau ([] (int) { return std::pair { 0.0f, 0.0f }; });
    // From 0.1 to the floor is 60 dB, about 84 ticks at the pace above, so 200 leaves ample
    // margin.
    for (int i = 0; i < 200; ++i)
        banc.image.suivre();
    EXPECT_FLOAT_EQ (banc.image.crete, 0.0001f);
}

TEST (ImageStereo, DirectionsDuNuage)
{
    // Centre and half of the 189 pixel plot, as in the geometry test.
    const float cx = 108.5f, cy = 184.5f, r = 94.5f;

    struct Cas
    {
        const char* nom;
        std::function<std::pair<float, float> (int)> signal;
        std::function<bool (float dx, float dy)> surLaDroite;
        float portee;   // of the loudest point, from the centre
    };

    const Cas cas[] {
        { "mono", [] (int i) { return std::pair { rampe (i), rampe (i) }; },
          [] (float dx, float) { return std::abs (dx) <= 1.5f; }, 0.92f * r },
        { "gauche seule", [] (int i) { return std::pair { rampe (i), 0.0f }; },
          [] (float dx, float dy) { return std::abs (dx - dy) <= 2.5f; }, 0.92f * r / 1.4142f },
        { "droite seule", [] (int i) { return std::pair { 0.0f, rampe (i) }; },
          [] (float dx, float dy) { return std::abs (dx + dy) <= 2.5f; }, 0.92f * r / 1.4142f },
        { "opposition", [] (int i) { return std::pair { rampe (i), -rampe (i) }; },
          [] (float, float dy) { return std::abs (dy) <= 1.5f; }, 0.92f * r },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        // A new bench for each case, so no peak carries over from the previous signal.
        Banc banc;
        banc.anneau (c.signal);
        const auto points = banc.nuage();
        // Without this, an empty cloud would pass the direction checks below unseen.
        ASSERT_GT (points.size(), 40u);

        float etendue = 0.0f;
        for (const auto& pt : points)
        {
            // Half a pixel is added to measure from pixel centres: column 108 gives dx = 0. Since
            // y grows downwards, a negative dy is above the centre.
            const float dx = (float) pt.x + 0.5f - cx, dy = (float) pt.y + 0.5f - cy;
            EXPECT_TRUE (c.surLaDroite (dx, dy)) << pt.toString();
            etendue = std::max (etendue, std::hypot (dx, dy));
        }

        // At the peak, mono and opposite phase reach 0.92 R; one channel alone 1/1.4142 of it.
        EXPECT_NEAR (etendue, c.portee, 3.0f);
    }

    // Left only: positive samples up and to the left, towards "G".
    Banc gauche;
    gauche.anneau ([] (int) { return std::pair { 0.5f, 0.0f }; });
    const auto points = gauche.nuage();
    ASSERT_FALSE (points.empty());
    // A steady 0.5 is its own peak, so the point should lie about 61 pixels out, some 43 left and
    // 43 up, well past the 20 required.
    EXPECT_LT ((float) points.front().x, cx - 20.0f);
    EXPECT_LT ((float) points.front().y, cy - 20.0f);
}
