/*
 * Renders a picture and the card shadows into a cached image at physical pixels, then copies that
 * image on each paint. A change of pixel size or new shadows cause a new rendering, while the
 * decoded picture is kept.
 */
#include "Fond.h"

namespace quilmet::decor
{
// Only the pointer is kept: the bytes must stay valid until a paint decodes them.
Fond::Fond (const void* d, size_t t) : donnees (d), taille (t) {}

void Fond::poserOmbres (std::vector<Ombre> nouvelles)
{
    ombres = std::move (nouvelles);
    cache = {};
}

void Fond::dessiner (juce::Graphics& g, int largeur, int hauteur)
{
    // At a scale of 1.5, a 400 by 300 area gets a 600 by 450 cache.
    const float s = juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const int w = juce::roundToInt ((float) largeur * s), h = juce::roundToInt ((float) hauteur * s);

    if (w < 1 || h < 1)
        return;

    if (! cache.isValid() || cache.getWidth() != w || cache.getHeight() != h)
    {
        if (image.isNull())
            image = juce::ImageCache::getFromMemory (donnees, (int) taille);

        cache = juce::Image (juce::Image::RGB, w, h, false);
        juce::Graphics gc (cache);

        if (! image.isValid())
        {
            gc.fillAll (juce::Colour (0xff1a1a22));
        }
        else
        {
            // Cover the area, the overflow cut off.
            const float f = juce::jmax ((float) w / (float) image.getWidth(), (float) h / (float) image.getHeight());
            // A 1000 by 500 picture in 600 by 600 pixels is scaled by 1.2 to 1200 by 600 and
            // shifted left by 300.
            gc.drawImageTransformed (image, juce::AffineTransform::scale (f).translated (((float) w - (float) image.getWidth() * f) / 2.0f,
                                                                                         ((float) h - (float) image.getHeight() * f) / 2.0f));
        }

        // Added after the picture, which is already placed in pixels; the card zones are in units.
        gc.addTransform (juce::AffineTransform::scale (s));
        const juce::DropShadow ombre (juce::Colour (0x6b000000), 20, { 0, 6 });

        for (const auto& o : ombres)
        {
            juce::Path carte;
            carte.addRoundedRectangle (o.zone, o.rayon);
            ombre.drawForPath (gc, carte);
        }
    }

    juce::Graphics::ScopedSaveState etat (g);
    g.setOpacity (1.0f);

    // At one pixel per unit a plain copy does it, without resampling.
    if (w == largeur && h == hauteur)
        g.drawImageAt (cache, 0, 0);
    else
        g.drawImage (cache, juce::Rectangle<float> (0.0f, 0.0f, (float) largeur, (float) hauteur));
}
}
