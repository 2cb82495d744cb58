// Makes the editor's two resources, written into the folder given:
//   decor-clair.jpg   the 1800 x 1120 background picture (baseline JPEG)
//   mot-orvanel.txt   the word-mark "Orvanel" as SVG path data, from DejaVu
//                     Sans Bold (a freely licensed font from Debian), scaled
//                     to a cap height of 766 with the baseline at y = 0 and
//                     the first point at x = 37, slightly tightened.

#include <juce_graphics/juce_graphics.h>
#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
    constexpr int LARGEUR = 1800, HAUTEUR = 1120;

    /** A normal deviate (Box-Muller). */
    float gauss (juce::Random& aleatoire)
    {
        const double u = juce::jmax (1e-9, aleatoire.nextDouble()), v = aleatoire.nextDouble();
        return (float) (std::sqrt (-2.0 * std::log (u)) * std::cos (juce::MathConstants<double>::twoPi * v));
    }

    /** A stereo-image sketch: concentric ellipses, cross-hair, diagonals, a cloud of dots. */
    void dessinerImageStereo (juce::Graphics& g, juce::Point<float> centre, float rayonX, float rayonY,
                              juce::Colour points, float etalement, int graine)
    {
        g.setColour (juce::Colour (0x40bfffe0));

        for (int i = 1; i <= 4; ++i)
        {
            const float k = (float) i / 4.0f;
            g.drawEllipse (centre.x - rayonX * k, centre.y - rayonY * k, 2 * rayonX * k, 2 * rayonY * k, 1.6f);
        }

        g.setColour (juce::Colour (0x33bfffe0));
        g.drawLine (centre.x - rayonX * 1.1f, centre.y, centre.x + rayonX * 1.1f, centre.y, 1.4f);
        g.drawLine (centre.x, centre.y - rayonY * 1.1f, centre.x, centre.y + rayonY * 1.1f, 1.4f);
        const float d = std::min (rayonX, rayonY) * 0.95f;
        g.drawLine (centre.x - d, centre.y + d, centre.x + d, centre.y - d, 1.2f);
        g.drawLine (centre.x - d, centre.y - d, centre.x + d, centre.y + d, 1.2f);

        // Mostly along the vertical (mono) axis, spread sideways by the width.
        juce::Random aleatoire (graine);
        for (int i = 0; i < 900; ++i)
        {
            const float m = gauss (aleatoire) * rayonY * 0.35f;
            const float s = gauss (aleatoire) * rayonX * 0.35f * etalement;
            const float x = centre.x + s, y = centre.y - m;
            g.setColour (points.withAlpha (0.35f + 0.5f * aleatoire.nextFloat()));
            g.fillEllipse (x - 2.2f, y - 2.2f, 4.4f, 4.4f);
        }
    }

    juce::Image fond()
    {
        juce::Image image (juce::Image::RGB, LARGEUR, HAUTEUR, true);
        juce::Graphics g (image);

        // Nearly black along the top and bottom, dark green in between.
        juce::ColourGradient vertical (juce::Colour (0xff020805), 0, 0, juce::Colour (0xff020805), 0, (float) HAUTEUR, false);
        vertical.addColour (0.5, juce::Colour (0xff0b3a26));
        g.setGradientFill (vertical);
        g.fillAll();

        // Brighter towards the middle.
        juce::ColourGradient centre (juce::Colour (0x8c1f7a4f), LARGEUR * 0.5f, HAUTEUR * 0.5f,
                                     juce::Colour (0x001f7a4f), LARGEUR * 0.5f, HAUTEUR * 0.05f, true);
        g.setGradientFill (centre);
        g.fillAll();

        // Left: a narrow image with emerald dots; right: a wide one with lime dots.
        dessinerImageStereo (g, { 470.0f, 560.0f }, 120.0f, 330.0f, juce::Colour (0xff34d399), 0.35f, 1);
        dessinerImageStereo (g, { 1330.0f, 560.0f }, 330.0f, 330.0f, juce::Colour (0xffa3e635), 1.2f, 2);
        return image;
    }

    juce::String nombre (float v)
    {
        return juce::String (std::round (v * 100.0f) / 100.0f);
    }

    /** SVG path data of a JUCE path, absolute commands only. */
    juce::String versSvg (const juce::Path& chemin)
    {
        juce::StringArray morceaux;

        for (juce::Path::Iterator it (chemin); it.next();)
        {
            using E = juce::Path::Iterator;

            switch (it.elementType)
            {
                case E::startNewSubPath: morceaux.add ("M" + nombre (it.x1) + " " + nombre (it.y1)); break;
                case E::lineTo:          morceaux.add ("L" + nombre (it.x1) + " " + nombre (it.y1)); break;
                case E::quadraticTo:     morceaux.add ("Q" + nombre (it.x1) + " " + nombre (it.y1) + " " + nombre (it.x2) + " " + nombre (it.y2)); break;
                case E::cubicTo:         morceaux.add ("C" + nombre (it.x1) + " " + nombre (it.y1) + " " + nombre (it.x2) + " " + nombre (it.y2)
                                                       + " " + nombre (it.x3) + " " + nombre (it.y3)); break;
                case E::closePath:       morceaux.add ("Z"); break;
            }
        }

        return morceaux.joinIntoString (" ");
    }

    juce::Path contours (const juce::Font& police, const juce::String& texte)
    {
        juce::GlyphArrangement glyphes;
        glyphes.addLineOfText (police, texte, 0.0f, 0.0f);
        juce::Path chemin;
        glyphes.createPath (chemin);
        return chemin;
    }

    juce::Path motOrvanel()
    {
        // Set a little tighter than the font's own spacing, as a word-mark is,
        // so that it stays within 4416 units.
        const auto police = juce::Font ("DejaVu Sans", 1000.0f, juce::Font::bold).withExtraKerningFactor (-0.025f);

        // The cap height, measured on a flat capital.
        const float hauteurCapitale = -contours (police, "H").getBounds().getY();
        auto mot = contours (police, "Orvanel");
        const float k = 766.0f / hauteurCapitale;
        mot.applyTransform (juce::AffineTransform::scale (k));
        mot.applyTransform (juce::AffineTransform::translation (37.0f - mot.getBounds().getX(), 0.0f));
        return mot;
    }
}

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "generer-ressources DOSSIER\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File dossier = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    dossier.createDirectory();

    const auto jpeg = dossier.getChildFile ("decor-clair.jpg");
    jpeg.deleteFile();
    juce::JPEGImageFormat format;
    format.setQuality (0.82f);

    if (auto flux = jpeg.createOutputStream(); flux == nullptr || ! format.writeImageToStream (fond(), *flux))
    {
        std::cerr << "impossible d'écrire " << jpeg.getFullPathName() << '\n';
        return 1;
    }

    const auto mot = motOrvanel();
    const auto bornes = mot.getBounds();
    dossier.getChildFile ("mot-orvanel.txt").replaceWithText (versSvg (mot) + "\n");

    std::cout << jpeg.getFileName() << " : " << jpeg.getSize() << " octets\n"
              << "mot : x " << bornes.getX() << " .. " << bornes.getRight() << ", y " << bornes.getY() << " .. " << bornes.getBottom() << '\n';
    return 0;
}
