/*
 * Drives the button with synthetic mouse events against a real processor and checks its label,
 * progress, click effects and painted pixels. Each test builds a Banc, whose button and controller
 * share one processor, then brings the controller to a state by clicking or by writing it
 * directly. A click refreshes the label itself, whereas a state written directly shows only after
 * suivre is called.
 */
#include "editor/BoutonAuto.h"
#include "support/Editeur.h"
#include "support/Texte.h"

#include <gtest/gtest.h>

namespace
{
    using quilmet::autoreglage::Auto;

    using essais::utf8;

    struct Banc
    {
        explicit Banc (bool preparer = true)
        {
            if (preparer)
                p.prepareToPlay (48000, 512);
            // Fixes the coordinates used below: the centre is (89, 15), and inside means x from 0
            // to 177 and y from 0 to 29.
            bouton.setSize (178, 30);
        }

        /** Puts the controller in `etat` with `frames` recorded by the audio thread's own path. */
        void placer (int etat, int frames)
        {
            // Each call starts a fresh capture, so frames from an earlier call do not add up. The
            // timer is then stopped so that its callback cannot move the state on.
            a.lancer();
            a.stopTimer();

            // A buffer of zero frames has no sample 0 to write.
            if (frames > 0)
            {
                juce::AudioBuffer<float> bloc (2, frames);
                bloc.clear();
                bloc.setSample (0, 0, 0.5f);
                a.capturer (bloc);
            }

            // Written last, because starting sets the state itself and would overwrite it.
            a.etat = etat;
        }

        void cliquer (juce::Point<int> relache = { 89, 15 })
        {
            bouton.mouseDown (essais::souris (bouton, { 89, 15 }));
            bouton.mouseUp (essais::souris (bouton, relache));
        }

        // Order matters: a refers into p and bouton is built on it, so p must be constructed first
        // and destroyed last.
        OrvanelProcessor p;
        Auto& a = p.reglageAuto;
        OrvanelEditor::BoutonAuto bouton { p };
    };
}

TEST (BoutonAuto, LibellesSelonLEtat)
{
    Banc banc;
    const int n = banc.a.longueurCapture();
    ASSERT_EQ (n, 6 * 48000);
    EXPECT_EQ (banc.bouton.libelle, "AUTO");

    struct Cas { int etat, ecrits; const char* libelle; };
    // Seconds left are rounded up. With n = 288000, n / 6 + 1 frames leave 239999, just under 5 s,
    // shown as 5; n - 1 leave a single frame, shown as 1. A full capture already reads as
    // computing while the state is still ecoute.
    const Cas cas[] {
        { Auto::repos, 0, "AUTO" }, { Auto::echec, 5000, "AUTO" },
        { Auto::ecoute, 0, "LANCE LA LECTURE…" },
        { Auto::ecoute, 1, "ÉCOUTE… 6 s" }, { Auto::ecoute, n / 6, "ÉCOUTE… 5 s" }, { Auto::ecoute, n / 6 + 1, "ÉCOUTE… 5 s" },
        { Auto::ecoute, n / 2, "ÉCOUTE… 3 s" }, { Auto::ecoute, 5 * n / 6 + 1, "ÉCOUTE… 1 s" }, { Auto::ecoute, n - 1, "ÉCOUTE… 1 s" },
        { Auto::ecoute, n, "CALCUL…" },
        { Auto::calcul, n, "CALCUL…" }, { Auto::applique, n, "ANNULER L'AUTO" },
    };

    for (const auto& c : cas)
    {
        banc.placer (c.etat, c.ecrits);
        banc.bouton.suivre();
        EXPECT_EQ (banc.bouton.libelle, utf8 (c.libelle)) << c.etat << " / " << c.ecrits;
        EXPECT_EQ (banc.bouton.etatAffiche, c.etat);
        // The tolerance is needed because suivre skips tiny steps: going from 0 to 1 frame may
        // leave the old progress in place.
        EXPECT_NEAR (banc.bouton.progression, (float) c.ecrits / (float) n, 0.004f);
    }

    // Before any preparation the capture is empty: no division, nothing recorded.
    Banc froid (false);
    // Set directly rather than through placer, since an unprepared controller refuses to start.
    froid.a.etat = Auto::ecoute;
    froid.bouton.suivre();
    EXPECT_EQ (froid.bouton.libelle, utf8 ("LANCE LA LECTURE…"));
    EXPECT_EQ (froid.bouton.progression, 0.0f);
}

TEST (BoutonAuto, PetitsProgresSansRepeindre)
{
    Banc banc;
    const int n = banc.a.longueurCapture();
    banc.placer (Auto::ecoute, n / 2);
    banc.bouton.suivre();
    const float avant = banc.bouton.progression;

    // 1123 frames more, a step of about 0.0039, must leave the field exactly as it was.
    banc.placer (Auto::ecoute, n / 2 + (int) (0.0039 * n));
    banc.bouton.suivre();
    EXPECT_EQ (banc.bouton.progression, avant);

    // The step counts from the progress last shown, 0.5, not from the last poll. Measured from the
    // skipped 0.5039 it would be only 0.0006, and slow progress would never show.
    banc.placer (Auto::ecoute, n / 2 + (int) (0.0045 * n));
    banc.bouton.suivre();
    EXPECT_GT (banc.bouton.progression, avant);
}

TEST (BoutonAuto, UnClicParEtat)
{
    // Not prepared yet: the click fails with a message, the label stays.
    Banc froid (false);
    froid.cliquer();
    EXPECT_EQ (froid.a.etat.load(), Auto::echec);
    EXPECT_TRUE (froid.a.lireMessage().contains (utf8 ("pas encore prêt")));
    EXPECT_EQ (froid.bouton.libelle, "AUTO");

    Banc banc;
    banc.cliquer();
    EXPECT_EQ (banc.a.arbre, &banc.p.parametres);
    EXPECT_EQ (banc.a.etat.load(), Auto::ecoute);
    EXPECT_EQ (banc.bouton.libelle, utf8 ("LANCE LA LECTURE…"));   // at once, not on the next tick

    banc.cliquer();
    EXPECT_EQ (banc.a.etat.load(), Auto::repos);
    EXPECT_EQ (banc.a.lireMessage(), utf8 ("Auto arrêté."));

    // A failure is left by a click just as rest is: listening starts again.
    banc.a.echouer ("essai");
    banc.cliquer();
    EXPECT_EQ (banc.a.etat.load(), Auto::ecoute);
    banc.a.arreter();

    // Computing: a click changes nothing.
    banc.a.etat = Auto::calcul;
    const auto message = banc.a.lireMessage();
    banc.cliquer();
    EXPECT_EQ (banc.a.etat.load(), Auto::calcul);
    EXPECT_EQ (banc.a.lireMessage(), message);

    // Applied: the click puts the previous values back.
    auto* elargir = banc.p.parametres.getParameter ("elargir2");
    banc.a.avant = { { "elargir2", 0.0f } };
    // Moved off the saved 0 so that the final check passes only if the click writes the old value
    // back.
    elargir->setValueNotifyingHost (0.4f);
    banc.a.etat = Auto::applique;
    banc.cliquer();
    EXPECT_EQ (banc.a.etat.load(), Auto::repos);
    EXPECT_EQ (elargir->getValue(), 0.0f);
    EXPECT_EQ (banc.bouton.libelle, "AUTO");
}

TEST (BoutonAuto, RelacheHorsDuBoutonNeFaitRien)
{
    Banc banc;
    // One point past each side: right, top, left and bottom. Row 30 is the first one below the
    // button.
    for (const auto dehors : { juce::Point<int> (200, 15), { 89, -3 }, { -1, 15 }, { 89, 30 } })
    {
        banc.cliquer (dehors);
        EXPECT_EQ (banc.a.etat.load(), Auto::repos) << dehors.toString();
        // A start followed by a stop would also end in repos, but would leave a message.
        EXPECT_EQ (banc.a.lireMessage(), "");
    }

    // Nor does any button but the left one, in any state.
    using M = juce::ModifierKeys;
    // The two states where a left click would visibly act, by starting or by stopping.
    for (const int etat : { Auto::repos, Auto::ecoute })
    {
        banc.a.etat = etat;

        for (const auto touches : { M (M::rightButtonModifier), M (M::middleButtonModifier) })
        {
            banc.bouton.mouseDown (essais::souris (banc.bouton, { 89, 15 }, 1, touches));
            banc.bouton.mouseUp (essais::souris (banc.bouton, { 89, 15 }, 1, touches));
            EXPECT_EQ (banc.a.etat.load(), etat);
        }
    }

    banc.a.etat = Auto::repos;
}

TEST (BoutonAuto, SurvolEtPeinture)
{
    Banc banc;
    // Here p is the palette; the processor is banc.p.
    const auto& p = CLAIR;

    banc.bouton.mouseEnter (essais::souris (banc.bouton, { 10, 10 }));
    EXPECT_TRUE (banc.bouton.survol);
    EXPECT_EQ (essais::pixel (essais::rendu (banc.bouton), 30, 15), p.bordure);
    banc.bouton.mouseExit (essais::souris (banc.bouton, { 300, 10 }));
    EXPECT_FALSE (banc.bouton.survol);
    EXPECT_EQ (essais::pixel (essais::rendu (banc.bouton), 30, 15), p.surface);

    // Listening half-way: the bar fills the left half of the pill.
    banc.placer (Auto::ecoute, banc.a.longueurCapture() / 2);
    banc.bouton.suivre();
    auto image = essais::rendu (banc.bouton);
    // Half of 178 px puts the bar's edge at x = 89, between the two sampled columns.
    EXPECT_NE (essais::pixel (image, 30, 4), p.surface);
    EXPECT_EQ (essais::pixel (image, 150, 4), p.surface);

    // Applied: the gradient pill from the first colour to the second.
    banc.a.etat = Auto::applique;
    banc.bouton.suivre();
    image = essais::rendu (banc.bouton);
    const auto gauche = essais::pixel (image, 4, 15), droite = essais::pixel (image, 173, 15);
    // Sampled 4 px in from each end, where the gradient has already moved slightly, hence a
    // tolerance instead of equality.
    EXPECT_LT (std::abs (gauche.getGreen() - p.bouton.getGreen()) + std::abs (gauche.getRed() - p.bouton.getRed()), 25);
    EXPECT_LT (std::abs (droite.getGreen() - p.boutonVif.getGreen()) + std::abs (droite.getRed() - p.boutonVif.getRed()), 25);
}

