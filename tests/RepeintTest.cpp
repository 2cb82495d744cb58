// The window paints only what changed: the picture it keeps is, at every
// frame, the one a full paint of the same state gives, and a tick with
// nothing new asks for nothing.

#include "editor/BoutonAuto.h"
#include "editor/Carte.h"
#include "editor/Curseur.h"
#include "editor/Image.h"
#include "support/Ecran.h"
#include "support/Editeur.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
    struct Banc
    {
        explicit Banc (float echelle = 1.0f)
        {
            p.prepareToPlay (48000, 512);
            editeur.reset (dynamic_cast<OrvanelEditor*> (p.createEditor()));
            ecran = std::make_unique<essais::Ecran> (*editeur, echelle);
        }

        ~Banc()
        {
            ecran.reset();
            editeur.reset();
        }

        void regler (const char* id, float v)
        {
            auto* parametre = p.parametres.getParameter (id);
            parametre->setValueNotifyingHost (parametre->convertTo0to1 (v));
        }

        /** One tick of the window's timer, then the frame the peer would paint. */
        void image()
        {
            editeur->timerCallback();
            ecran->peindre();
        }

        OrvanelProcessor p;
        std::unique_ptr<OrvanelEditor> editeur;
        std::unique_ptr<essais::Ecran> ecran;
    };

    /** The window through a sequence of states, each frame checked against a full paint. */
    void parcourir (float echelle)
    {
        Banc banc (echelle);

        struct Etape { const char* nom; std::function<void (Banc&)> faire; int images; };
        const Etape etapes[] {
            { "rien", [] (Banc&) {}, 3 },
            { "musique", [] (Banc& b) { essais::jouerBruit (b.p, 0.03, 2); }, 6 },
            { "musique encore", [] (Banc& b) { essais::jouerBruit (b.p, 0.03, 3); }, 2 },
            { "arrêt : le suiveur redescend", [] (Banc&) {}, 40 },
            { "réglages", [] (Banc& b) { b.regler ("elargir2", 60.0f); b.regler ("mono1", 100.0f); }, 2 },
            { "limite", [] (Banc& b) { b.regler ("coupe2", 1000.0f); }, 2 },
            { "limites dans le désordre", [] (Banc& b) { b.regler ("coupe1", 1500.0f); b.regler ("coupe2", 400.0f); }, 2 },
            { "survol d'une limite", [] (Banc& b)
              {
                  auto& c = *b.editeur->carte;
                  const int x = (int) std::lround (c.positionDe (c.limitesAffichees()[1]));
                  c.mouseMove (essais::souris (c, { x, 100 }));
              }, 2 },
            { "Auto à l'écoute", [] (Banc& b) { b.p.reglageAuto.lancer(); essais::jouerBruit (b.p, 0.5, 4); }, 3 },
            { "Auto arrêté", [] (Banc& b) { b.p.reglageAuto.arreter(); }, 3 },
            { "redimensionnée", [] (Banc& b) { b.editeur->setSize (1000, 640); }, 2 },
            { "musique à la nouvelle taille", [] (Banc& b) { essais::jouerBruit (b.p, 0.05, 5); }, 3 },
        };

        for (const auto& e : etapes)
        {
            SCOPED_TRACE (e.nom);
            e.faire (banc);

            for (int i = 0; i < e.images; ++i)
            {
                banc.image();
                ASSERT_EQ (essais::pixelsDifferents (banc.ecran->image, banc.ecran->toutPeindre()), 0) << "image " << i;
            }
        }
    }
}

TEST (Repeint, ChaqueImageEgaleUnePeintureComplete)
{
    parcourir (1.0f);
}

TEST (Repeint, ChaqueImageEgaleUnePeintureCompleteAEchelleDeux)
{
    parcourir (2.0f);
}

TEST (Repeint, ZonesSelonCeQuiChange)
{
    Banc banc;
    const auto& e = *banc.editeur;
    const auto carte = e.carte->getBounds(), image = e.imageStereo->getBounds();

    struct Cas
    {
        const char* nom;
        std::function<void (Banc&)> faire;
        std::vector<juce::Rectangle<int>> couvertes;   // must be asked for, whole
        std::vector<juce::Rectangle<int>> intactes;    // must not be touched
    };

    const auto titre = [&] (int n) { return e.zonesTitres[(size_t) n]; };
    const OrvanelEditor::Image::Geometrie geo (e.imageStereo->getLocalBounds());
    const auto nuage = juce::Rectangle<float> (geo.x0, geo.y0, geo.cote, geo.cote).getSmallestIntegerContainer() + image.getPosition();
    const auto mesure = image.withTop (image.getBottom() - geo.hauteurMesure);
    const auto curseurs = e.curseursElargir[0]->getBounds().getUnion (e.curseursMono[3]->getBounds());

    const Cas cas[] {
        { "rien", [] (Banc&) {}, {}, { e.getLocalBounds() } },
        { "un réglage de bande", [] (Banc& b) { b.regler ("elargir3", 50.0f); },
          { carte }, { image, e.zoneEntete, e.zoneAvis, titre (0), titre (1), titre (2), titre (3) } },
        { "une limite", [] (Banc& b) { b.regler ("coupe2", 1200.0f); },
          { carte, titre (1), titre (2) }, { image, e.zoneEntete, e.zoneAvis, titre (0), titre (3), curseurs } },
        { "de la musique", [] (Banc& b) { essais::jouerBruit (b.p, 0.05, 6); },
          { nuage, mesure }, { e.zoneEntete, e.zoneAvis, titre (0), titre (1), titre (2), titre (3), curseurs } },
        { "le message de l'Auto", [] (Banc& b) { b.p.reglageAuto.echouer ("essai"); },
          { e.zoneAvis }, { carte, image, curseurs, titre (0) } },
    };

    banc.image();
    banc.image();

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        c.faire (banc);
        banc.editeur->timerCallback();
        const auto& demandes = banc.ecran->demandes();

        for (const auto& r : c.couvertes)
            EXPECT_TRUE (demandes.containsRectangle (r)) << r.toString();

        for (const auto& r : c.intactes)
            EXPECT_FALSE (demandes.intersects (r)) << r.toString();

        banc.ecran->peindre();

        // Once shown, the same state asks for nothing more (the peak
        // follower may still settle after music).
        for (int i = 0; i < 60 && ! banc.ecran->demandes().isEmpty(); ++i)
            banc.image();

        banc.editeur->timerCallback();
        EXPECT_TRUE (banc.ecran->demandes().isEmpty());
    }
}

TEST (Repeint, EchelleDeuxNette)
{
    // At twice the pixels, the same layout doubled: the background cached at
    // the physical size, and every part where the 1× picture puts it.
    Banc banc;
    essais::jouerBruit (banc.p, 0.2, 7);
    banc.editeur->timerCallback();

    const auto simple = banc.ecran->toutPeindre();
    juce::Image double_ (juce::Image::ARGB, 1800, 1120, true);
    {
        juce::Graphics g (double_);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        banc.editeur->paintEntireComponent (g, true);
    }

    EXPECT_EQ (banc.editeur->decor->cache.getWidth(), 1800);
    EXPECT_EQ (banc.editeur->decor->cache.getHeight(), 1120);

    // Each 2×2 block, averaged, against the 1× pixel: edges and text land on
    // the same pixels (a misplaced or blurred part would leave large errors).
    const juce::Image::BitmapData d (double_, juce::Image::BitmapData::readOnly), s (simple, juce::Image::BitmapData::readOnly);
    double somme = 0.0;
    int grands = 0;

    for (int y = 0; y < 560; ++y)
        for (int x = 0; x < 900; ++x)
        {
            int ecart = 0;
            for (auto canal : { &juce::Colour::getRed, &juce::Colour::getGreen, &juce::Colour::getBlue })
            {
                const int moyenne = ((d.getPixelColour (2 * x, 2 * y).*canal)() + (d.getPixelColour (2 * x + 1, 2 * y).*canal)()
                                     + (d.getPixelColour (2 * x, 2 * y + 1).*canal)() + (d.getPixelColour (2 * x + 1, 2 * y + 1).*canal)() + 2) / 4;
                ecart = std::max (ecart, std::abs (moyenne - (int) (s.getPixelColour (x, y).*canal)()));
            }
            somme += ecart;
            grands += ecart > 96 ? 1 : 0;
        }

    EXPECT_LT (somme / (900.0 * 560.0), 4.0);
    EXPECT_LT (grands, 900 * 560 / 200);

    // And sharp: a 2× picture has edges a 1× picture scaled up could not have.
    int netsHorizontaux = 0;
    for (int y = 0; y < 1120; ++y)
        for (int x = 0; x + 2 < 1800; x += 2)
            if (std::abs (d.getPixelColour (x, y).getBrightness() - d.getPixelColour (x + 1, y).getBrightness()) > 0.3f)
                ++netsHorizontaux;
    EXPECT_GT (netsHorizontaux, 2000);

    essais::enregistrerCapture (double_, "editeur-900x560@2x");
}
