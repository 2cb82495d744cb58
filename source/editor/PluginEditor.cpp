/*
 * Holds the two colour tables and the shared drawing helpers of the editor. Code that paints
 * straight over the background picture asks paletteDecor for its colours, as the pill toggle does,
 * while the logo takes its colours from the caller. The logo's outlines are built once, on the
 * first call to lesTraces, then copied, scaled and filled at each drawing.
 */
#include "PluginEditor.h"
#include "Ressources.h"

#include <cmath>

//==============================================================================
const Palette SOMBRE {
    juce::Colour (0xff0a0a0a), juce::Colour (0xff141414), juce::Colour (0xff141414), juce::Colour (0xff262626),
    juce::Colour (0xff333333), juce::Colour (0xffe8e4dc), juce::Colour (0xffc8c4bc), juce::Colour (0x8ce8e4dc),
    juce::Colour (0xff22c55e), juce::Colour (0xffef4444), juce::Colour (0xfff37474), juce::Colour (0xfff59e0b),
    orvanel::vert, orvanel::citron, orvanel::vertFonce, orvanel::citronFonce,
    orvanel::vertFonce, orvanel::citron, juce::Colour (0xffcbd5e1), juce::Colour (0xff64748b),
    juce::Colour (0xffffffff), orvanel::vert, orvanel::citron, juce::Colour (0xff141414),
};

// Values are matched to Palette's fields by position alone, so a field added or moved there must
// be added or moved in both tables.
const Palette CLAIR {
    juce::Colour (0xfff4f3f8), juce::Colour (0xffeceaf2), juce::Colour (0xffffffff), juce::Colour (0xffdddbe6),
    juce::Colour (0xffcbc8d8), juce::Colour (0xff17151f), juce::Colour (0xff4b485e), juce::Colour (0xff6d6a80),
    juce::Colour (0xff177a43), juce::Colour (0xffc93a45), juce::Colour (0xffc93a45), juce::Colour (0xffb45309),
    juce::Colour (0xff047857), juce::Colour (0xff4d7c0f), orvanel::vertFonce, orvanel::citronFonce,
    orvanel::vertFonce, orvanel::citronFonce, juce::Colour (0xff475569), juce::Colour (0xff94a3b8),
    juce::Colour (0xff17151f), orvanel::vertFonce, orvanel::citronFonce, juce::Colour (0xffffffff),
};

const Palette* paletteActuelle = &CLAIR;

const Palette& paletteDecor()
{
    // The test compares addresses, not colours: a copy of CLAIR would be returned as it is instead
    // of giving SOMBRE.
    return paletteActuelle == &CLAIR ? SOMBRE : *paletteActuelle;
}

bool echelleEntiere (juce::Graphics& g)
{
    const float s = g.getInternalContext().getPhysicalPixelScaleFactor();
    // A scale of 2.0 passes and 1.25 fails, being 0.25 from the nearest integer. The lower bound
    // also rejects tiny scales, which would round to 0 and pass the tolerance.
    return s >= 1.0f && std::abs (s - std::round (s)) < 1.0e-4f;
}

void dessinerPilule (juce::Graphics& g, juce::Rectangle<int> zone, const juce::String& libelle,
                     bool allume, bool survol, float rayon, float taillePolice)
{
    const auto& p = paletteDecor();
    // The half-unit inset puts the centre of the 1-unit outline at 0.5, so the stroke covers 0 to
    // 1 and stays inside the zone.
    const auto pilule = zone.toFloat().reduced (0.5f);
    // A zone 20 high leaves a pill of 19, so any radius above 9.5 gives fully round ends.
    rayon = juce::jmin (rayon, pilule.getHeight() / 2.0f);

    if (allume)
    {
        g.setColour (p.accentCitron);
        g.fillRoundedRectangle (pilule, rayon);
    }
    else
    {
        g.setColour (p.texte.withAlpha ((juce::uint8) (survol ? 0x24 : 0x0f)));
        g.fillRoundedRectangle (pilule, rayon);
        // withAlpha replaces the colour's own alpha: SOMBRE's texteDiscret goes from 0x8c to 0x80
        // here, not to their product.
        g.setColour (survol ? p.accentCitron.withAlpha ((juce::uint8) 0xb3) : p.texteDiscret.withAlpha ((juce::uint8) 0x80));
        g.drawRoundedRectangle (pilule, rayon, 1.0f);
    }

    g.setColour (allume ? p.fond : p.texte);
    g.setFont (police (taillePolice, true));
    g.drawFittedText (libelle, zone.reduced (4, 0), juce::Justification::centred, 1, 0.8f);
}

juce::Font police (float hauteur, bool gras)
{
    return juce::Font (juce::Font::getDefaultSansSerifFontName(), hauteur, gras ? juce::Font::bold : juce::Font::plain);
}

juce::Font chasse (float hauteur, bool gras)
{
    return juce::Font (juce::Font::getDefaultMonospacedFontName(), gras ? "Bold" : "Regular", hauteur);
}

//==============================================================================
namespace
{
    juce::String barres()
    {
        // Nine stadiums of width 7 from their top cap down to y = 86.5.
        struct Barre { float x, haut; };
        const Barre liste[] { { 4.5f, 65.5f }, { 15.0f, 39.5f }, { 25.5f, 13.5f }, { 36.0f, 39.5f }, { 46.5f, 75.5f },
                              { 57.0f, 39.5f }, { 67.5f, 13.5f }, { 78.0f, 39.5f }, { 88.5f, 65.5f } };
        juce::StringArray svg;

        for (const auto& b : liste)
        {
            // Each cap is a half circle of radius 3.5 spanning the width of 7, so it reaches 3.5
            // beyond its end: the tallest bars run from y = 10 to y = 90.
            const auto x = juce::String (b.x), x7 = juce::String (b.x + 7.0f), haut = juce::String (b.haut);
            svg.add ("M" + x + " " + haut + " A3.5 3.5 0 0 1 " + x7 + " " + haut + " L" + x7 + " 86.5 A3.5 3.5 0 0 1 "
                     + x + " 86.5 Z");
        }

        return svg.joinIntoString (" ");
    }
}

const Traces& lesTraces()
{
    static const Traces traces { juce::Drawable::parseSVGPath (barres()),
                                 juce::Drawable::parseSVGPath (juce::String::fromUTF8 (orvanel::MOT_SVG)) };
    return traces;
}

void orvanel::dessinerLogo (juce::Graphics& g, juce::Point<float> position, float taille,
                            juce::Colour couleurTexte, juce::Colour couleurBas, juce::Colour couleurHaut)
{
    const auto& traces = lesTraces();

    // The bars are 80 units high, so the icon is 1.5 times taille: at 15, s is 0.28125 and the
    // height 22.5.
    const float s = 1.5f * taille / 80.0f;
    auto icone = traces.icone;
    icone.applyTransform (juce::AffineTransform::translation (-4.5f, -50.0f)
                              .scaled (s)
                              .translated (position));

    // Measured after the transform, so that the gradient runs corner to corner of the icon where
    // it is drawn.
    const auto bornes = icone.getBounds();
    g.setGradientFill (juce::ColourGradient (couleurBas, bornes.getBottomLeft(), couleurHaut, bornes.getTopRight(), false));
    g.fillPath (icone);

    // At taille 15, k is 0.02: capitals of 766 units come out about 15.3 high, on a baseline 7.5
    // below position's y.
    const float k = taille / 750.0f;
    auto mot = traces.mot;
    mot.applyTransform (juce::AffineTransform::scale (k)
                            .translated (position.x + 91.0f * s + 0.35f * taille - 37.0f * k, position.y + 0.5f * taille));
    g.setColour (couleurTexte);
    g.fillPath (mot);
}
