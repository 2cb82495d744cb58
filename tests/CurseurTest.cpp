#include "editor/Curseur.h"
#include "support/Editeur.h"
#include "support/Texte.h"

#include <gtest/gtest.h>

namespace
{
    using essais::utf8;

    struct Banc
    {
        explicit Banc (const char* id = "elargir1", bool elargir = true)
            : curseur (p.parametres, id, elargir ? utf8 ("Élargir") : "Mono",
                       elargir ? &Palette::elargirBase : &Palette::monoBase,
                       elargir ? &Palette::elargirVif : &Palette::monoVif,
                       elargir ? &OrvanelEditor::Curseur::texteElargir : &OrvanelEditor::Curseur::texteMono),
              id (id)
        {
            curseur.setSize (150, 40);
        }

        void regler (float v)
        {
            auto* parametre = p.parametres.getParameter (id);
            parametre->setValueNotifyingHost (parametre->convertTo0to1 (v));
        }

        float valeur() { return p.parametres.getRawParameterValue (id)->load(); }

        /** The brightest pixel and the ink count of the value, at the right of the label row. */
        std::pair<float, int> encreDeLaValeur()
        {
            const auto image = essais::rendu (curseur);
            float clair = 0.0f;
            int encre = 0;

            for (int y = 0; y < 17; ++y)
                for (int x = 90; x < 150; ++x)
                {
                    const float b = essais::pixel (image, x, y).getBrightness();
                    clair = std::max (clair, b);
                    encre += b > 0.3f ? 1 : 0;
                }

            return { clair, encre };
        }

        OrvanelProcessor p;
        OrvanelEditor::Curseur curseur;
        juce::String id;
    };
}

TEST (Curseur, TextesDesValeurs)
{
    using C = OrvanelEditor::Curseur;
    struct Cas { double v; const char* elargir; const char* mono; };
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
        banc.regler (60.0f);
        essais::attendre (20);
        ASSERT_EQ (g.getValue(), 60.0);

        if (alt)
        {
            const auto touches = juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier);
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
        juce::Graphics g (maigre);
        g.setColour (SOMBRE.texte);
        g.setFont (chasse (11.0f, false));
        g.drawText ("+100 %", 0, 0, 150, 17, juce::Justification::centredRight, false);
    }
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
    const auto fin = essais::pixel (plein, 133, cy);
    EXPECT_LT (std::abs (fin.getGreen() - SOMBRE.elargirVif.getGreen()), 30);
    const auto debut = essais::pixel (plein, 6, cy);
    EXPECT_LT (std::abs (debut.getGreen() - SOMBRE.elargirBase.getGreen()), 30);
}
