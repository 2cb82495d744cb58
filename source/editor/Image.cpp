#include "Image.h"
#include "processor/OrvanelProcessor.h"

#include <cmath>

OrvanelEditor::Image::Geometrie::Geometrie (juce::Rectangle<int> bornes)
{
    const int W = bornes.getWidth(), H = bornes.getHeight();
    const int reserve = juce::jmin (H, 68);
    const int s = juce::jmin (W, H - reserve);

    hauteurMesure = juce::jmin (H, 58);
    cote = (float) s;
    x0 = (float) (W - s) / 2.0f;
    y0 = (float) (H - reserve - s) / 2.0f;
    trace = juce::jmax (cote - 28.0f, 0.0f);
    demi = trace / 2.0f;
    cx = x0 + 14.0f + demi;
    cy = y0 + 14.0f + demi;
}

OrvanelEditor::Image::Image (OrvanelProcessor& p) : processeur (p) {}

OrvanelEditor::Image::Verdict OrvanelEditor::Image::juger (float c)
{
    if (c < 0.0f)
        return { "hors phase : ça s'annule en mono", &Palette::danger };

    if (c < 0.25f)
        return { "très large : vérifie en mono", &Palette::alerte };

    return { "tient bien en mono", &Palette::valide };
}

juce::String OrvanelEditor::Image::texteCorrelation (float c)
{
    return (c >= 0.0f ? "+" : "") + juce::String (c, 2).replaceCharacter ('.', ',');
}

//==============================================================================
float OrvanelEditor::Image::picDuNuage (int dernier) const noexcept
{
    constexpr int masque = orvanel::Moteur::TAILLE_POINTS - 1;
    const auto& moteur = processeur.moteur;
    float pic = 0.0f;

    for (int i = 0; i < POINTS_DESSINES; ++i)
        pic = juce::jmax (pic, std::abs (moteur.pointsGauche[(size_t) ((dernier - i) & masque)].load (std::memory_order_relaxed)),
                          std::abs (moteur.pointsDroite[(size_t) ((dernier - i) & masque)].load (std::memory_order_relaxed)));

    return pic;
}

OrvanelEditor::Image::Mesure OrvanelEditor::Image::mesureActuelle() const
{
    const float c = processeur.moteur.correlation.load (std::memory_order_relaxed);
    return { c, texteCorrelation (c), (1.0f + c) / 2.0f * (float) getWidth(), juger (c).texte };
}

void OrvanelEditor::Image::suivre()
{
    const Geometrie geo (getLocalBounds());

    // Acquire: the pairs up to this index were written before it was published.
    const int dernier = processeur.moteur.dernierPoint.load (std::memory_order_acquire);
    const float pic = picDuNuage (dernier);
    const float suivie = juce::jmax (0.92f * crete, pic, 0.0001f);

    // Silence shows as one dot at the centre whatever the scale: new silent
    // points, or the follower sinking over them, change no pixel.
    const bool muet = pic == 0.0f;
    const bool change = (dernier != dernierVu || suivie != crete) && ! (muet && nuageMuet);

    dernierVu = dernier;
    crete = suivie;

    if (change)
    {
        const auto avant = etendueDuNuage();
        constexpr int masque = orvanel::Moteur::TAILLE_POINTS - 1;
        const auto& moteur = processeur.moteur;

        for (int i = 0; i < POINTS_DESSINES; ++i)
        {
            gaucheAffiche[(size_t) i] = moteur.pointsGauche[(size_t) ((dernier - i) & masque)].load (std::memory_order_relaxed);
            droiteAffiche[(size_t) i] = moteur.pointsDroite[(size_t) ((dernier - i) & masque)].load (std::memory_order_relaxed);
        }

        creteAffichee = crete;
        nuageMuet = muet;

        // Where the old points were and the new ones are: the card is an
        // image and the points rectangles, which any clip cuts exactly. Not
        // between whole device pixels, where the card is drawn: all of it.
        repaint (peinteEntiere ? avant.getUnion (etendueDuNuage()) : geo.carte());
    }

    if (auto mesure = mesureActuelle(); ! (mesure == mesureAffichee))
    {
        const auto avant = std::exchange (mesureAffichee, std::move (mesure));

        // Not between whole device pixels, where no row is exact: all of it.
        if (! peinteEntiere)
        {
            repaint (0, getHeight() - geo.hauteurMesure, getWidth(), geo.hauteurMesure);
            return;
        }

        // Only the meter's rows that show what changed: the value, the bar,
        // the verdict (the title never changes).
        const auto rangees = rangeesDeLaMesure();

        if (avant.valeur != mesureAffichee.valeur)
        {
            const auto valeur = chasse (11.0f, true);
            const int largeur = (int) std::ceil (juce::jmax (valeur.getStringWidthFloat (avant.valeur),
                                                             valeur.getStringWidthFloat (mesureAffichee.valeur))) + 4;
            const bool titreCoupe = getWidth() - largeur < (int) std::ceil (police (10.5f, true).getStringWidthFloat (TITRE_MESURE)) + 2;
            repaint (titreCoupe ? rangees.titre : rangees.titre.withLeft (getWidth() - largeur));
        }

        if (avant.position != mesureAffichee.position || avant.verdict != mesureAffichee.verdict)
            repaint (rangees.barre.expanded (0, 2));

        if (avant.verdict != mesureAffichee.verdict)
            repaint (rangees.verdict);
    }
}

OrvanelEditor::Image::Rangees OrvanelEditor::Image::rangeesDeLaMesure() const noexcept
{
    int y = getHeight() - Geometrie (getLocalBounds()).hauteurMesure;
    const int bas = getHeight();
    const auto prendre = [&] (int n)
    {
        const int pris = juce::jmin (n, bas - y);
        const juce::Rectangle<int> rangee (0, y, getWidth(), pris);
        y += pris;
        return rangee;
    };

    Rangees r;
    r.titre = prendre (16);
    prendre (6);
    r.barre = prendre (12);
    prendre (6);
    r.verdict = prendre (bas - y);
    return r;
}

juce::Rectangle<int> OrvanelEditor::Image::etendueDuNuage() const noexcept
{
    const Geometrie geo (getLocalBounds());
    float gauche = geo.cx, droite = geo.cx, haut = geo.cy, bas = geo.cy;

    for (size_t i = 0; i < (size_t) POINTS_DESSINES; ++i)
    {
        const auto [px, py] = positionDuPoint (geo, i);
        gauche = juce::jmin (gauche, px);
        droite = juce::jmax (droite, px);
        haut = juce::jmin (haut, py);
        bas = juce::jmax (bas, py);
    }

    // The squares' half-width and a margin, on a grid of 4 px; no further
    // than the card, which cuts the points.
    const auto bloc = [] (float v, bool versLeHaut) { return 4 * (int) (versLeHaut ? std::ceil (v / 4.0f) : std::floor (v / 4.0f)); };
    const auto zone = juce::Rectangle<int>::leftTopRightBottom (bloc (juce::jmax (gauche - 3.0f, -1.0e6f), false), bloc (juce::jmax (haut - 3.0f, -1.0e6f), false),
                                                                bloc (juce::jmin (droite + 3.0f, 1.0e6f), true), bloc (juce::jmin (bas + 3.0f, 1.0e6f), true));
    return zone.getIntersection (geo.carte());
}

juce::Point<float> OrvanelEditor::Image::positionDuPoint (const Geometrie& geo, size_t i) const noexcept
{
    // Scaled by the peak follower as it stood when these points were taken:
    // painting changes nothing, so any part may be painted again alone.
    const float k = 0.92f * geo.demi / (1.4142f * creteAffichee);
    const float l = gaucheAffiche[i], r = droiteAffiche[i];
    return { geo.cx + 0.7071f * k * (r - l), geo.cy - 0.7071f * k * (l + r) };
}

void OrvanelEditor::Image::paint (juce::Graphics& g)
{
    const Geometrie geo (getLocalBounds());
    const auto& p = *paletteActuelle;
    peinteEntiere = echelleEntiere (g);

    if (g.clipRegionIntersects ({ 0, getHeight() - geo.hauteurMesure, getWidth(), geo.hauteurMesure }))
        dessinerMesure (g, paletteDecor());

    // The points are filled one by one, each against every rectangle of the
    // area being painted: cut that area down to the card first.
    if (! g.reduceClipRegion (geo.carte()))
        return;

    // The card, its guides and labels do not change at a given size: drawn
    // once into an image at the screen's pixels, then copied at each frame
    // (where the screen's pixels are a whole number per unit; otherwise
    // drawn, which a copy could only resample).
    if (! echelleEntiere (g))
    {
        dessinerCarte (g, p, geo);
        dessinerNuage (g, p, geo);
        return;
    }

    const float s = juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const int w = juce::roundToInt ((float) getWidth() * s), h = juce::roundToInt ((float) getHeight() * s);

    if (! carte.isValid() || carte.getWidth() != w || carte.getHeight() != h || paletteCarte != &p)
    {
        carte = juce::Image (juce::Image::ARGB, juce::jmax (w, 1), juce::jmax (h, 1), true);
        juce::Graphics gc (carte);
        gc.addTransform (juce::AffineTransform::scale (s));
        dessinerCarte (gc, p, geo);
        paletteCarte = &p;
    }

    if (w == getWidth() && h == getHeight())
        g.drawImageAt (carte, 0, 0);
    else
        g.drawImage (carte, getLocalBounds().toFloat());

    dessinerNuage (g, p, geo);
}

void OrvanelEditor::Image::dessinerCarte (juce::Graphics& g, const Palette& p, const Geometrie& geo)
{
    g.setColour (p.panneau);
    g.fillRoundedRectangle ({ geo.x0, geo.y0, geo.cote, geo.cote }, 10.0f);
    g.setColour (p.trait);
    g.drawRoundedRectangle ({ geo.x0 + 0.5f, geo.y0 + 0.5f, juce::jmax (geo.cote - 1.0f, 0.0f), juce::jmax (geo.cote - 1.0f, 0.0f) }, 10.0f, 1.0f);

    const float haut = geo.y0 + 14.0f, gauche = geo.x0 + 14.0f;
    g.setColour (p.bordure);
    g.drawLine (geo.cx, haut, geo.cx, haut + geo.trace, 1.0f);
    g.drawLine (gauche, geo.cy, gauche + geo.trace, geo.cy, 1.0f);

    const float d = 0.7f * geo.demi;
    g.setColour (p.trait);
    g.drawLine (geo.cx - d, geo.cy - d, geo.cx + d, geo.cy + d, 1.0f);
    g.drawLine (geo.cx + d, geo.cy - d, geo.cx - d, geo.cy + d, 1.0f);

    g.setColour (p.texteDiscret);
    g.setFont (police (10.0f, true));
    g.drawText ("G", juce::Rectangle<float> (gauche, haut, 20.0f, 14.0f), juce::Justification::centredLeft, true);
    g.drawText ("D", juce::Rectangle<float> (gauche + geo.trace - 20.0f, haut, 20.0f, 14.0f), juce::Justification::centredRight, true);
    g.drawText ("MONO", juce::Rectangle<float> (geo.cx - 30.0f, geo.y0 + 13.0f, 60.0f, 12.0f), juce::Justification::centred, true);
}

void OrvanelEditor::Image::dessinerNuage (juce::Graphics& g, const Palette& p, const Geometrie& geo)
{
    // One fill per square: the renderer's rectangle path beats building one
    // shape from all of them (see the benchmark).
    g.setColour (p.accentCitron.withAlpha ((juce::uint8) 0x8c));

    for (size_t i = 0; i < (size_t) POINTS_DESSINES; ++i)
    {
        const auto [px, py] = positionDuPoint (geo, i);
        g.fillRect (juce::Rectangle<float> (px - 0.75f, py - 0.75f, 1.5f, 1.5f));
    }
}

void OrvanelEditor::Image::dessinerMesure (juce::Graphics& g, const Palette& p)
{
    const float W = (float) getWidth();
    const float c = mesureAffichee.correlation;
    const auto verdict = juger (c);
    const auto couleur = p.*verdict.couleur;
    const auto r = rangeesDeLaMesure();

    if (g.clipRegionIntersects (r.titre))
    {
        const auto titre = police (10.5f, true);
        g.setColour (p.texteDiscret);
        g.setFont (titre);
        if (g.clipRegionIntersects (r.titre.withWidth ((int) std::ceil (titre.getStringWidthFloat (TITRE_MESURE)) + 2)))
            g.drawText (TITRE_MESURE, r.titre, juce::Justification::centredLeft, false);

        g.setColour (p.texte);
        g.setFont (chasse (11.0f, true));
        g.drawText (texteCorrelation (c), r.titre, juce::Justification::centredRight, false);
    }

    if (g.clipRegionIntersects (r.barre.expanded (0, 2)))
    {
        const auto barre = r.barre.toFloat();
        const float yb = barre.getY(), hb = barre.getHeight();
        const float xc = (1.0f + c) / 2.0f * W;

        g.setColour (p.trait);
        g.fillRoundedRectangle (barre, 6.0f);
        g.setColour (couleur.withAlpha ((juce::uint8) 0xcc));
        g.fillRoundedRectangle (juce::Rectangle<float>::leftTopRightBottom (juce::jmin (W / 2.0f, xc), yb + 2.0f,
                                                                            juce::jmax (W / 2.0f, xc), yb + hb - 2.0f), 4.0f);
        g.setColour (p.texte);
        g.fillRect (juce::Rectangle<float> (xc - 1.5f, yb - 2.0f, 3.0f, hb + 4.0f));
    }

    if (g.clipRegionIntersects (r.verdict))
    {
        g.setColour (couleur);
        g.setFont (police (10.5f, false));
        g.drawText (juce::String::fromUTF8 (verdict.texte), r.verdict, juce::Justification::centredLeft, true);
    }
}
