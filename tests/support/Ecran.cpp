/*
 * Collects the areas that a component asks to repaint and redraws just those into a kept image.
 * Ecoute fills zones from the repaints that reach Ecran; peindre paints them and empties the list,
 * while toutPeindre draws everything into a separate image and leaves the kept one alone.
 * Comparing the two with pixelsDifferents reveals a change that came without a repaint request.
 */
#include "Ecran.h"

namespace essais
{
namespace
{
    /** Sits in the framework's cached-image slot only to hear every repaint that reaches the top. */
    struct Ecoute final : juce::CachedComponentImage
    {
        Ecoute (juce::Component& c, juce::RectangleList<int>& z) : composant (c), zones (z) {}

        void paint (juce::Graphics&) override {}
        // True lets the repaint carry on as it would without a cache.
        bool invalidateAll() override { zones.add (composant.getLocalBounds()); return true; }
        bool invalidate (const juce::Rectangle<int>& zone) override { zones.add (zone); return true; }
        void releaseResources() override {}

        juce::Component& composant;
        juce::RectangleList<int>& zones;
    };

    juce::Image nouvelleImage (const juce::Component& c, float echelle)
    {
        return { juce::Image::ARGB, juce::jmax (1, juce::roundToInt ((float) c.getWidth() * echelle)),
                 juce::jmax (1, juce::roundToInt ((float) c.getHeight() * echelle)), true };
    }
}

Ecran::Ecran (juce::Component& c, float e) : contenu (c), echelle (e)
{
    setBounds (c.getLocalBounds());
    setCachedComponentImage (new Ecoute (*this, zones));
    addAndMakeVisible (contenu);
    setVisible (true);
    image = toutPeindre();
    // The first picture is already whole, so the requests made while setting up are dropped.
    zones.clear();
}

Ecran::~Ecran()
{
    removeChildComponent (&contenu);
    // The base class owns Ecoute, which refers to zones; it must go now, because members are
    // destroyed before the base class.
    setCachedComponentImage (nullptr);
}

void Ecran::peindre()
{
    // A window that changed size starts a new picture, which the resize repainted whole.
    if (getWidth() != contenu.getWidth() || getHeight() != contenu.getHeight())
    {
        setBounds (contenu.getLocalBounds());
        image = nouvelleImage (contenu, echelle);
        zones = contenu.getLocalBounds();
    }

    // As a peer does: the areas rounded out to whole device pixels.
    juce::RectangleList<int> physiques;
    // At a scale of 1.5, units 1 to 4 cover pixels 1.5 to 6 and become 1 to 6.
    for (const auto& zone : zones)
        physiques.add ((zone.toFloat() * echelle).getSmallestIntegerContainer());

    if (! physiques.isEmpty())
    {
        juce::Graphics g (image);
        // The clip is in physical pixels, so it is set before the scale. Nothing is cleared: the
        // content paints over the last frame.
        g.reduceClipRegion (physiques);
        g.addTransform (juce::AffineTransform::scale (echelle));
        contenu.paintEntireComponent (g, true);
    }

    zones.clear();
}

juce::Image Ecran::toutPeindre() const
{
    auto tout = nouvelleImage (contenu, echelle);
    juce::Graphics g (tout);
    g.addTransform (juce::AffineTransform::scale (echelle));
    contenu.paintEntireComponent (g, true);
    return tout;
}

int pixelsDifferents (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return a.getWidth() * a.getHeight();

    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    int n = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            n += da.getPixelColour (x, y) != db.getPixelColour (x, y) ? 1 : 0;

    return n;
}
}
