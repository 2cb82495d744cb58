// The window paints only what changed: the picture it keeps is, at every
// frame, the one a full paint of the same state gives, and a tick with
// nothing new asks for nothing.

#include "editor/BoutonAuto.h"
#include "editor/BoutonEcoute.h"
#include "editor/Carte.h"
#include "editor/ComparateurAB.h"
#include "editor/Curseur.h"
#include "editor/Image.h"
#include "editor/MenuPreReglages.h"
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

        void correler (std::array<float, 4> valeurs)
        {
            for (size_t k = 0; k < 4; ++k)
                p.moteur.correlationsBandes[k] = valeurs[k];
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
            { "écoute : un solo et les côtés", [] (Banc& b) { orvanel::Ecoute e; e.solo = 0b0100; e.signal = orvanel::Ecoute::Signal::cotesSeuls; b.p.ecoute.poser (e); }, 2 },
            { "corrélations des bandes", [] (Banc& b) { b.correler ({ 0.9f, -0.4f, 0.1f, 1.0f }); }, 2 },
            { "corrélations qui bougent", [] (Banc& b) { b.correler ({ 0.85f, -0.7f, 0.3f, 0.2f }); }, 2 },
            { "écoute en mono, solo ajouté au clic", [] (Banc& b)
              {
                  auto e = b.p.ecoute.lire();
                  e.mono = true;
                  b.p.ecoute.poser (e);
                  auto& s = *b.editeur->boutonsSolo[0];
                  const auto clic = essais::souris (s, s.getLocalBounds().getCentre(), 1,
                                                    juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::commandModifier));
                  s.mouseDown (clic);
                  s.mouseUp (clic);
              }, 2 },
            { "écoute finie", [] (Banc& b) { b.p.ecoute.finir(); }, 2 },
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

TEST (Repeint, ChaqueImageEgaleUnePeintureCompleteAuxEchellesFractionnaires)
{
    for (const float echelle : { 1.25f, 1.5f })
    {
        SCOPED_TRACE (echelle);
        parcourir (echelle);
    }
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
    // The cloud's middle, which every spread of points covers.
    const auto nuage = juce::Rectangle<int> (4, 4).withCentre (juce::Point<float> (geo.cx, geo.cy).roundToInt()) + image.getPosition();
    // The meter's bar, under its title row and a gap.
    const auto barre = image.withTop (image.getBottom() - geo.hauteurMesure + 22).withHeight (12);
    const auto curseurs = e.curseursElargir[0]->getBounds().getUnion (e.curseursMono[3]->getBounds());

    // Columns of the map, full height: the third band at the default limits,
    // the same band after coupe2 moves to 1200 Hz, and the lowest band's
    // inside, which neither touches.
    const auto colonne = [&] (float de, float a)
    {
        return juce::Rectangle<int>::leftTopRightBottom (carte.getX() + (int) std::ceil (e.carte->positionDe (de)), carte.getY(),
                                                         carte.getX() + (int) std::floor (e.carte->positionDe (a)), carte.getBottom());
    };
    const auto bande3 = colonne (800.0f, 5000.0f), bande2 = colonne (120.0f, 1200.0f), bande1 = colonne (25.0f, 80.0f);
    // The third band's correlation bar, once coupe2 stands at 1200 Hz.
    const auto barre3 = [&]
    {
        auto l = e.carte->limitesAffichees();
        l[1] = 1200.0f;
        return e.carte->barreCorrelation (l, 2) + carte.getPosition();
    }();

    const auto menu = e.menuPreReglages->getBounds(), ab = e.comparateurAB->getBounds(), auto_ = e.boutonAuto->getBounds();

    const Cas cas[] {
        { "rien", [] (Banc&) {}, {}, { e.getLocalBounds() } },
        // Leaving the defaults, the preset menu's name changes, and nothing else of the header.
        { "un réglage de bande", [] (Banc& b) { b.regler ("elargir3", 50.0f); },
          { bande3, menu }, { image, e.zoneDevise, auto_, ab, e.zoneAvis, titre (0), titre (1), titre (2), titre (3), bande1 } },
        { "une limite", [] (Banc& b) { b.regler ("coupe2", 1200.0f); },
          { bande2, titre (1), titre (2) }, { image, e.zoneEntete, e.zoneAvis, titre (0), titre (3), bande1, curseurs } },
        { "de la musique", [] (Banc& b) { essais::jouerBruit (b.p, 0.05, 6); },
          { nuage, barre }, { e.zoneEntete, e.zoneAvis, titre (0), titre (1), titre (2), titre (3), curseurs } },
        { "le message de l'Auto", [] (Banc& b) { b.p.reglageAuto.echouer ("essai"); },
          { e.zoneAvis }, { carte, image, curseurs, titre (0) } },
        { "la corrélation d'une bande", [] (Banc& b) { b.p.moteur.correlationsBandes[2] = -0.5f; },
          { barre3 }, { image, e.zoneEntete, e.zoneAvis, titre (0), titre (3), curseurs, bande1 } },
        { "une écoute", [] (Banc& b) { orvanel::Ecoute x; x.solo = 0b0001; b.p.ecoute.poser (x); },
          { e.zoneAvis, e.boutonsSolo[0]->getBounds() }, { carte, image, curseurs, e.boutonsSolo[1]->getBounds(), e.boutonCotes->getBounds() } },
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

TEST (Repeint, EtatChangeEntreTicEtPeinture)
{
    // The state moves after a tick has taken its picture and before the
    // frame is painted, then moves back before the next tick: the frame
    // shows the picture the tick took, and the next tick finds what changed
    // since, so that the window always ends equal to a full paint.
    for (const float echelle : { 1.0f, 2.0f })
    {
        Banc banc (echelle);
        essais::jouerBruit (banc.p, 0.2, 3);

        struct Cas { const char* nom; std::function<void (Banc&, bool)> faire; };
        const Cas cas[] {
            { "une limite", [] (Banc& b, bool aller) { b.regler ("coupe2", aller ? 1310.0f : 1300.0f); } },
            { "un réglage de bande", [] (Banc& b, bool aller) { b.regler ("elargir2", aller ? 61.0f : 60.0f); } },
            { "la stéréo qui arrive", [] (Banc& b, bool aller) { b.p.moteur.largeurs[1] = aller ? 1.7f : 0.4f; } },
            { "le nuage et son échelle", [] (Banc& b, bool) { essais::jouerBruit (b.p, 0.02, 9); } },
            { "la corrélation", [] (Banc& b, bool aller) { b.p.moteur.correlation = aller ? -0.6f : 0.8f; } },
            { "le message de l'Auto", [] (Banc& b, bool aller) { if (aller) b.p.reglageAuto.echouer ("essai"); else b.p.reglageAuto.arreter(); } },
            { "l'écoute", [] (Banc& b, bool aller) { orvanel::Ecoute e; e.solo = aller ? 0b0010 : 0; e.mono = aller; b.p.ecoute.poser (e); } },
            { "la corrélation d'une bande", [] (Banc& b, bool aller) { b.p.moteur.correlationsBandes[2] = aller ? -0.8f : 0.6f; } },
        };

        for (const auto& c : cas)
        {
            SCOPED_TRACE (juce::String (c.nom) + " à l'échelle " + juce::String (echelle));
            c.faire (banc, false);
            essais::attendre (20);
            banc.image();
            banc.image();

            banc.editeur->timerCallback();
            c.faire (banc, true);
            essais::attendre (20);
            banc.ecran->peindre();
            c.faire (banc, false);
            essais::attendre (20);

            banc.image();
            EXPECT_EQ (essais::pixelsDifferents (banc.ecran->image, banc.ecran->toutPeindre()), 0);
        }
    }
}

TEST (Repeint, GlisseAvecChangementsExterieurs)
{
    // A limit dragged by mouse events on the map while the host moves the
    // parameters between them, frames painted as the events come: after
    // mouse-up and one tick the window equals a full paint.
    Banc banc;
    auto& carte = *banc.editeur->carte;
    const int x0 = (int) std::lround (carte.positionDe (800.0f));
    carte.mouseDown (essais::souris (carte, { x0, 100 }));

    for (int i = 1; i <= 40; ++i)
    {
        const int x = x0 + ((i * 7) % 23) - 11;
        carte.mouseDrag (essais::souris (carte, { x, 100 }));

        if (i % 3 == 0)
            banc.regler ("coupe1", i % 2 == 0 ? 150.0f : 600.0f);
        if (i % 5 == 0)
            banc.regler ("coupe2", i % 2 == 0 ? 900.0f : 4000.0f);
        if (i % 4 == 0)
            banc.ecran->peindre();
        if (i % 6 == 0)
            banc.image();

        essais::attendre (1);
    }

    carte.mouseUp (essais::souris (carte, { x0, 100 }));
    banc.ecran->peindre();
    banc.image();
    EXPECT_EQ (essais::pixelsDifferents (banc.ecran->image, banc.ecran->toutPeindre()), 0);
    EXPECT_FLOAT_EQ (banc.p.parametres.getRawParameterValue ("coupe3")->load(), 5000.0f);
}

TEST (Repeint, MarquesEtLimiteDansLeMemeTic)
{
    // The marks' rows and a limit's column in one frame: the limit line's
    // last row falls in a piece of the area of its own.
    Banc banc;
    banc.p.moteur.niveaux[1] = -10.0f;
    banc.p.moteur.largeurs[1] = 0.2f;
    banc.image();
    banc.p.moteur.largeurs[1] = 2.0f;
    banc.regler ("coupe2", 1000.0f);
    banc.image();
    EXPECT_EQ (essais::pixelsDifferents (banc.ecran->image, banc.ecran->toutPeindre()), 0);
}

TEST (Repeint, OpaqueAuxEchellesFractionnaires)
{
    // Peers paint into a buffer they reuse: every pixel of the window is
    // opaque, at the usual fractional display scales too.
    for (const float echelle : { 1.0f, 1.25f, 1.5f, 1.75f, 2.0f })
    {
        OrvanelProcessor p;
        p.prepareToPlay (48000, 512);
        std::unique_ptr<OrvanelEditor> e (dynamic_cast<OrvanelEditor*> (p.createEditor()));
        essais::jouerBruit (p, 0.1, 5);
        e->timerCallback();

        juce::Image image (juce::Image::ARGB, juce::roundToInt (900 * echelle), juce::roundToInt (560 * echelle), true);
        {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (echelle));
            e->paintEntireComponent (g, true);
        }

        int transparents = 0;
        const juce::Image::BitmapData d (image, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                transparents += d.getPixelColour (x, y).getAlpha() < 255 ? 1 : 0;

        EXPECT_EQ (transparents, 0) << echelle;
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
