/*
 * Checks what the editor draws with: the two palettes, the fonts, the logo's paths, the cached
 * background and the follower of the desktop's dark mode. Drawing tests paint into an off-screen
 * image and read its pixels back, so they need no window. The background is also judged by its own
 * `image` and `cache` members, which tell a reused rendering from a new one. The current palette
 * is a global pointer, so the test that moves it puts it back.
 */
#include "editor/Fond.h"
#include "editor/PluginEditor.h"
#include "editor/Ressources.h"
#include "editor/Suivi.h"

#include <gtest/gtest.h>

TEST (Apparence, PalettesEtPaletteDuDecor)
{
    // A pointer to member lets one loop read the same colour from both palettes.
    struct Cas { const char* nom; juce::Colour Palette::* membre; juce::uint32 sombre, clair; };
    const Cas cas[] {
        { "fond", &Palette::fond, 0xff0a0a0a, 0xfff4f3f8 },
        { "texteDiscret", &Palette::texteDiscret, 0x8ce8e4dc, 0xff6d6a80 },
        { "accentCitron", &Palette::accentCitron, 0xffa3e635, 0xff4d7c0f },
        { "elargirVif", &Palette::elargirVif, 0xffa3e635, 0xff65a30d },
        { "monoBase", &Palette::monoBase, 0xff64748b, 0xff94a3b8 },
        { "logoVert", &Palette::logoVert, 0xff34d399, 0xff059669 },
        { "bulle", &Palette::bulle, 0xff141414, 0xffffffff },
    };

    for (const auto& c : cas)
    {
        EXPECT_EQ ((SOMBRE.*c.membre).getARGB(), c.sombre) << c.nom;
        EXPECT_EQ ((CLAIR.*c.membre).getARGB(), c.clair) << c.nom;
    }

    // Holds only while no earlier test in the process has left the pointer elsewhere.
    EXPECT_EQ (paletteActuelle, &CLAIR);
    EXPECT_EQ (&paletteDecor(), &SOMBRE);

    // The decor keeps the dark palette under either setting, so both are tried.
    paletteActuelle = &SOMBRE;
    EXPECT_EQ (&paletteDecor(), &SOMBRE);
    paletteActuelle = &CLAIR;
}

TEST (Apparence, Polices)
{
    const auto grasse = chasse (11, true), maigre = chasse (11, false);
    EXPECT_EQ (grasse.getTypefaceName(), maigre.getTypefaceName());
    EXPECT_EQ (grasse.getTypefaceStyle(), "Bold");
    EXPECT_EQ (maigre.getTypefaceStyle(), "Regular");
    EXPECT_EQ (grasse.getHeight(), 11.0f);

    // Monospaced: every character as wide as the next.
    EXPECT_EQ (maigre.getStringWidthFloat ("iiii"), maigre.getStringWidthFloat ("MMMM"));

    EXPECT_TRUE (police (13, true).isBold());
    EXPECT_FALSE (police (13, false).isBold());
}

TEST (Apparence, TracesDuLogo)
{
    // In its own units the icon is 91 wide and 80 high.
    const auto icone = lesTraces().icone.getBounds();
    EXPECT_NEAR (icone.getX(), 4.5f, 0.01f);
    EXPECT_NEAR (icone.getRight(), 95.5f, 0.01f);
    EXPECT_NEAR (icone.getY(), 10.0f, 0.01f);
    EXPECT_NEAR (icone.getBottom(), 90.0f, 0.01f);

    // The y axis points down: a top under -766 lies higher than -766.
    const auto mot = lesTraces().mot.getBounds();
    EXPECT_NEAR (mot.getX(), 37.0f, 0.01f);
    EXPECT_LE (mot.getWidth(), 4416.0f);
    EXPECT_LT (mot.getY(), -766.0f);  // ascenders above the cap height
    EXPECT_LT (mot.getBottom(), 20.0f);
}

TEST (Apparence, LogoALaTailleDeLEntete)
{
    // At size 15 the icon is 22.5 px high, the word ends before 135 px.
    juce::Image image (juce::Image::ARGB, 160, 40, true);
    {
        // The context closes with this block, so drawing is finished before the pixels are read.
        juce::Graphics g (image);
        orvanel::dessinerLogo (g, { 10.0f, 20.0f }, 15.0f, juce::Colours::white, juce::Colours::green, juce::Colours::yellow);
    }

    // The image starts transparent, so any alpha counts as ink, faint antialiased edges included.
    juce::Rectangle<int> encre;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                encre = encre.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : encre.getUnion ({ x, y, 1, 1 });

    EXPECT_NEAR (encre.getX(), 10, 1);
    EXPECT_LE (encre.getRight(), 10 + 135);
    // The lower bound proves the word is there: the icon alone, 91 x 22.5 / 80 = 25.6 px wide,
    // would end near 36.
    EXPECT_GE (encre.getRight(), 10 + 100);
    // Centred on y = 20, 22.5 px run from 8.75 to 31.25 and touch rows 8 to 31; the bottom is
    // exclusive, hence 32.
    EXPECT_NEAR (encre.getY(), 20 - 11, 1);
    EXPECT_NEAR (encre.getBottom(), 20 + 12, 1);
}

TEST (Apparence, FondEnCache)
{
    quilmet::decor::Fond fond (decorclair::donnees, decorclair::taille);
    juce::Image cible (juce::Image::ARGB, 300, 200, true);

    {
        juce::Graphics g (cible);
        fond.dessiner (g, 300, 200);
    }

    ASSERT_TRUE (fond.image.isValid());
    EXPECT_EQ (fond.image.getWidth(), 1800);
    EXPECT_EQ (fond.image.getHeight(), 1120);
    ASSERT_TRUE (fond.cache.isValid());
    // The identity of the pixel data, not its content, shows whether the cache was rendered again.
    const auto* premier = fond.cache.getPixelData();

    // A plain repaint reuses the rendered background.
    {
        juce::Graphics g (cible);
        fond.dessiner (g, 300, 200);
    }
    EXPECT_EQ (fond.cache.getPixelData(), premier);

    // New shadows, or a new size, render again.
    fond.poserOmbres ({ { { 20.0f, 20.0f, 100.0f, 80.0f }, 10.0f } });
    // The old rendering is dropped at once; the next draw builds the new one.
    EXPECT_FALSE (fond.cache.isValid());
    {
        juce::Graphics g (cible);
        fond.dessiner (g, 300, 200);
    }
    EXPECT_TRUE (fond.cache.isValid());
    EXPECT_EQ (fond.cache.getWidth(), 300);

    juce::Image grande (juce::Image::ARGB, 400, 200, true);
    {
        juce::Graphics g (grande);
        fond.dessiner (g, 400, 200);
    }
    EXPECT_EQ (fond.cache.getWidth(), 400);

    // Nothing for an empty area.
    juce::Image vide (juce::Image::ARGB, 10, 10, true);
    {
        juce::Graphics g (vide);
        fond.dessiner (g, 0, 10);
    }
    EXPECT_EQ (vide.getPixelAt (5, 5).getAlpha(), 0);
}

TEST (Apparence, ImageIllisibleDonneUnFondUni)
{
    const char pasUneImage[] = "pas une image";
    quilmet::decor::Fond fond (pasUneImage, sizeof (pasUneImage));
    fond.poserOmbres ({ { { 10.0f, 5.0f, 20.0f, 20.0f }, 10.0f } });
    juce::Image cible (juce::Image::ARGB, 120, 60, true);
    {
        juce::Graphics g (cible);
        fond.dessiner (g, 120, 60);
    }

    EXPECT_FALSE (fond.image.isValid());
    // This pixel is 70 px right of the card, which ends at x = 30, so it shows the plain colour
    // alone.
    EXPECT_EQ (cible.getPixelAt (100, 20).getARGB(), 0xff1a1a22);

    // The cards' shadows are still drawn, below each card.
    EXPECT_NE (cible.getPixelAt (20, 30).getARGB(), 0xff1a1a22);
}

TEST (Apparence, SuiviDuModeSombre)
{
    int appels = 0;
    bool dernier = false;
    quilmet::theme::Suivi suivi ([&] (bool b) { ++appels; dernier = b; });

    // The starting state depends on the desktop, so the test works relative to it; repeating the
    // current state must not call back.
    suivi.appliquer (suivi.sombre);
    EXPECT_EQ (appels, 0);

    suivi.appliquer (! suivi.sombre);
    EXPECT_EQ (appels, 1);
    EXPECT_EQ (dernier, suivi.sombre);

    // The desktop's own notification reads the framework's flag.
    suivi.sombre = ! juce::Desktop::getInstance().isDarkModeActive();
    // The state was just set opposite to the desktop's, so this notification has a change to
    // report whatever the machine's setting.
    suivi.darkModeSettingChanged();
    EXPECT_EQ (appels, 2);
}
