/*
 * Builds the plug-in window, lays it out and keeps it in step with the processor. Each timer tick
 * compares what the processor reports with the values last shown, stores the new ones in members
 * and invalidates only the rectangles concerned. `paint` then draws from those members and from
 * the rectangles `resized` computed, so a changing value is not read in the middle of painting.
 * The children follow the same tick through their own `suivre`. Construction order matters:
 * `resized` dereferences the children and the background, so they must all exist before the window
 * gets a size.
 */
#include "OrvanelEditor.h"
#include "BoutonAuto.h"
#include "BoutonEcoute.h"
#include "Carte.h"
#include "ComparateurAB.h"
#include "Curseur.h"
#include "Image.h"
#include "MenuPreReglages.h"
#include "Ressources.h"
#include "processor/OrvanelProcessor.h"

#include <cmath>

namespace
{
    // juce::String's plain `const char*` constructor expects ASCII, so literals with accents,
    // dashes or guillemets have to pass through here. Pure ASCII ones, such as "Mono", are given
    // directly.
    juce::String texte (const char* utf8) { return juce::String::fromUTF8 (utf8); }

    // The tooltips stay raw UTF-8 pointers and become strings only when the constructor sets them
    // through `texte`.
    const char* const INFO_CARTE = "Les 4 bandes, du grave à l'aigu : glisse une limite ou tourne la molette dessus pour la déplacer "
                                   "(avec Maj ou Ctrl : dix fois plus fin). Clic sur sa fréquence = la taper, double-clic = sa place de départ. "
                                   "Le ruban montre la largeur : fin = mono, épais = large. Les petits traits : la stéréo qui arrive.";
    const char* const INFO_IMAGE = "L'image stéréo qui sort : un trait vertical = du mono, une forme large = beaucoup de stéréo. "
                                   "En dessous : si la corrélation passe sous zéro, des choses s'annulent quand on écoute en mono.";
    const char* const INFO_ELARGIR = "Élargir la bande : jusqu'à deux fois plus de stéréo (+100 %). "
                                     "Molette : 1 % par cran ; avec Maj ou Ctrl, dix fois plus fin. Clic sur la valeur = la taper, double-clic = 0.";
    const char* const INFO_MONO = "Resserrer la bande vers le mono : à 100 %, mono pur (le grave en mono : une basse et un kick solides, "
                                  "sur tous les systèmes). Molette : 1 % par cran ; avec Maj ou Ctrl, dix fois plus fin. "
                                  "Clic sur la valeur = la taper, double-clic = 0.";
    const char* const INFO_AUTO = "Auto : lance la lecture et clique. Il écoute ta piste 6 secondes, puis règle les boutons d'après le son. "
                                  "Clique encore pour revenir aux réglages d'avant.";
    const char* const INFO_PRE_REGLAGES = "Les préréglages : ceux d'usine et les tiens. « Enregistrer sous… » garde le réglage actuel "
                                          "sous un nom, pour le retrouver dans tous tes projets (et avec orvanel --preset).";
    const char* const INFO_AB = "Compare deux réglages : un clic sur l'autre lettre y passe, et revient. "
                                "« A → B » copie le réglage en cours dans l'autre.";
    const char* const INFO_SOLO = "Écouter cette bande seule (un autre clic : toutes). Ctrl-clic (Cmd-clic sur Mac) : "
                                  "l'ajouter aux bandes écoutées ou l'en retirer. Pour écouter seulement : rien n'est enregistré.";
    const char* const INFO_COTES = "N'écouter que les côtés (la stéréo), ce que le mono fait disparaître. "
                                   "Un clic : reste allumé. Appui long : seulement tant que tu appuies.";
    const char* const INFO_MILIEU = "N'écouter que le milieu (le mono), sans les côtés. "
                                    "Un clic : reste allumé. Appui long : seulement tant que tu appuies.";
    const char* const INFO_ECOUTE_MONO = "Écouter la sortie en mono, comme sur un téléphone ou une seule enceinte. "
                                         "Un clic : reste allumé. Appui long : seulement tant que tu appuies.";

    /** A card's outline for its baked shadow: half a pixel in, one pixel smaller. */
    juce::Rectangle<float> contour (juce::Rectangle<int> r)
    {
        // Example: a card at x 16, 637 wide, gives a left edge of 16.5 and a width of 636, so its
        // right edge is 652.5, half a pixel inside 653. The `jmax` keeps an empty rectangle from
        // getting a negative size.
        return { (float) r.getX() + 0.5f, (float) r.getY() + 0.5f,
                 (float) juce::jmax (r.getWidth() - 1, 0), (float) juce::jmax (r.getHeight() - 1, 0) };
    }
}

//==============================================================================
OrvanelEditor::OrvanelEditor (OrvanelProcessor& p)
    : juce::AudioProcessorEditor (p),
      processeur (p),
      suivi ([this] (bool) { rafraichirPalette(); })
{
    paletteActuelle = &CLAIR;
    // Needed before the first layout: `resized` ends by handing the cards' shadows to `decor`.
    decor = std::make_unique<quilmet::decor::Fond> (decorclair::donnees, decorclair::taille);

    carte = std::make_unique<Carte> (processeur);
    carte->setTooltip (texte (INFO_CARTE));
    addAndMakeVisible (*carte);

    imageStereo = std::make_unique<Image> (processeur);
    imageStereo->setTooltip (texte (INFO_IMAGE));
    addAndMakeVisible (*imageStereo);

    for (size_t n = 0; n < 4; ++n)
    {
        const int bande = (int) n;
        // The colours go in as pointers to Palette members: they name a colour without fixing
        // which palette it is read from.
        curseursElargir[n] = std::make_unique<Curseur> (processeur.parametres, orvanel::parametres::idElargir (bande), texte ("Élargir"),
                                                        &Palette::elargirBase, &Palette::elargirVif, &Curseur::texteElargir);
        curseursElargir[n]->setTooltip (texte (INFO_ELARGIR));
        curseursMono[n] = std::make_unique<Curseur> (processeur.parametres, orvanel::parametres::idMono (bande), "Mono",
                                                     &Palette::monoBase, &Palette::monoVif, &Curseur::texteMono);
        curseursMono[n]->setTooltip (texte (INFO_MONO));
        addAndMakeVisible (*curseursElargir[n]);
        addAndMakeVisible (*curseursMono[n]);
    }

    boutonAuto = std::make_unique<BoutonAuto> (processeur);
    boutonAuto->setTooltip (texte (INFO_AUTO));
    boutonAuto->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    addAndMakeVisible (*boutonAuto);

    // Listening only: the buttons write the processor's `ecoute`, never a
    // parameter, so no host sees a gesture and no saved state changes.
    using Role = BoutonEcoute::Role;

    for (size_t n = 0; n < 4; ++n)
    {
        boutonsSolo[n] = std::make_unique<BoutonEcoute> (processeur, Role::solo, (int) n, "S");
        boutonsSolo[n]->setTooltip (texte (INFO_SOLO));
        addAndMakeVisible (*boutonsSolo[n]);
    }

    // These three modes act on the whole output, so -1 stands where the solo buttons pass their
    // band's index.
    boutonCotes = std::make_unique<BoutonEcoute> (processeur, Role::cotes, -1, texte ("Côtés seuls"));
    boutonCotes->setTooltip (texte (INFO_COTES));
    boutonMilieu = std::make_unique<BoutonEcoute> (processeur, Role::milieu, -1, texte ("Milieu seul"));
    boutonMilieu->setTooltip (texte (INFO_MILIEU));
    boutonMonoEcoute = std::make_unique<BoutonEcoute> (processeur, Role::mono, -1, texte ("Écouter en mono"));
    boutonMonoEcoute->setTooltip (texte (INFO_ECOUTE_MONO));

    for (auto* b : { boutonCotes.get(), boutonMilieu.get(), boutonMonoEcoute.get() })
        addAndMakeVisible (*b);

    menuPreReglages = std::make_unique<MenuPreReglages> (processeur, orvanel::prereglages::dossier());
    menuPreReglages->setTooltip (texte (INFO_PRE_REGLAGES));
    // The menu and its dialogs take their colours from `apparence`, which `rafraichirPalette`
    // fills. A look-and-feel must outlive the components that use it, hence the early release of
    // the menu in the destructor.
    menuPreReglages->setLookAndFeel (&apparence);
    addAndMakeVisible (*menuPreReglages);

    comparateurAB = std::make_unique<ComparateurAB> (processeur);
    comparateurAB->setTooltip (texte (INFO_AB));
    addAndMakeVisible (*comparateurAB);

    // The band map shows each band's correlation; the engine measures it
    // only while someone looks.
    ++processeur.fenetresOuvertes;
    // Each window raises the flag, but only the last one to close lowers it, by the count just
    // above.
    processeur.moteur.mesurerBandes = true;

    // From here on `resized` can run, since a change of size calls it at once. A new child that
    // `resized` places must be created above this point.
    setResizable (true, true);
    setResizeLimits (760, 500, 1400, 900);
    setSize (900, 560);

    infoBulles.setLookAndFeel (&apparence);
    rafraichirPalette();

    // One pass by hand, so that the first painting finds the real bus, message and band ranges
    // instead of the members' defaults, which say stereo and hold no ranges.
    rafraichir();
    startTimer (33);
}

OrvanelEditor::~OrvanelEditor()
{
    // First of all, because a tick dereferences the preset menu, which is released a few lines
    // below. The tooltip window then lets go of `apparence` while both are still alive.
    stopTimer();
    infoBulles.setLookAndFeel (nullptr);

    // Its menu and dialogs draw with `apparence`, which goes before it.
    menuPreReglages.reset();

    // A solo or a mode nobody sees any more must not reach a bounce.
    if (--processeur.fenetresOuvertes == 0)
    {
        // Only for the last window: with two open, closing one takes the count from 2 to 1, and a
        // solo being heard stays on for the other.
        processeur.ecoute.finir();
        processeur.moteur.mesurerBandes = false;
    }
}

// Writes the palette's colours into `apparence`, the one look shared by the tooltips, the preset
// menu and its dialogs, then repaints the window. It runs once from the constructor and again
// whenever `suivi` calls back.
void OrvanelEditor::rafraichirPalette()
{
    paletteActuelle = &CLAIR;
    const auto& p = *paletteActuelle;

    apparence.setColour (juce::TooltipWindow::backgroundColourId, p.bulle);
    apparence.setColour (juce::TooltipWindow::textColourId, p.texte);
    apparence.setColour (juce::TooltipWindow::outlineColourId, p.bordure);

    // The preset menu and its dialogs, in the window's colours.
    apparence.setColour (juce::PopupMenu::backgroundColourId, p.panneau);
    apparence.setColour (juce::PopupMenu::textColourId, p.texte);
    apparence.setColour (juce::PopupMenu::headerTextColourId, p.texteDoux);
    apparence.setColour (juce::PopupMenu::highlightedBackgroundColourId, p.accentVert);
    apparence.setColour (juce::PopupMenu::highlightedTextColourId, p.panneau);
    apparence.setColour (juce::AlertWindow::backgroundColourId, p.panneau);
    apparence.setColour (juce::AlertWindow::textColourId, p.texte);
    apparence.setColour (juce::AlertWindow::outlineColourId, p.bordure);
    apparence.setColour (juce::TextEditor::backgroundColourId, p.fond);
    apparence.setColour (juce::TextEditor::textColourId, p.texte);
    apparence.setColour (juce::TextEditor::outlineColourId, p.bordure);
    apparence.setColour (juce::TextEditor::focusedOutlineColourId, p.accentVert);
    apparence.setColour (juce::TextButton::buttonColourId, p.surface);
    apparence.setColour (juce::TextButton::textColourOffId, p.texte);
    apparence.setColour (juce::CaretComponent::caretColourId, p.texte);
    // Setting a colour on a look-and-feel does not notify the components using it, so the tooltip
    // window is told explicitly.
    infoBulles.sendLookAndFeelChange();
    repaint();
}

//==============================================================================
void OrvanelEditor::resized()
{
    const int W = getWidth(), H = getHeight();
    // Every zone is cut from what `r` has left, so the order of the cuts is the layout. At 900 by
    // 560, `r` starts 868 by 528; once the header, the notice strip and their gaps are gone, it
    // runs from y 66 with a height of 437.
    juce::Rectangle<int> r (16, 16, juce::jmax (W - 32, 0), juce::jmax (H - 32, 0));

    zoneEntete = r.removeFromTop (40);
    r.removeFromTop (10);

    r.removeFromBottom (15);
    zoneAvis = r.removeFromBottom (22);
    r.removeFromBottom (4);

    boutonAuto->setBounds (zoneEntete.getRight() - 178, zoneEntete.getY() + (zoneEntete.getHeight() - 30) / 2, 178, 30);

    // From the Auto button leftwards: A/B, then the preset menu; the tagline
    // takes what is left after the logo, and is left out when it does not fit.
    {
        const int milieu = zoneEntete.getCentreY();
        const int droite = boutonAuto->getX() - 16;
        comparateurAB->setBounds (droite - 122, milieu - 12, 122, 24);
        menuPreReglages->setBounds (comparateurAB->getX() - 10 - 200, milieu - 14, 200, 28);
        const int logo = juce::jmin (135, zoneEntete.getWidth());
        // At a width of 900 the Auto button starts at x 706, A/B at 568 and the menu at 358,
        // leaving the tagline 151 to 346. The inner `jmax` stops its right edge at the logo when
        // the buttons leave no room, giving a zero width that `paint` finds too small for the
        // text.
        zoneDevise = zoneEntete.withLeft (zoneEntete.getX() + logo).withRight (juce::jmax (zoneEntete.getX() + logo, menuPreReglages->getX() - 12));
    }

    // A quarter of the width, capped at 260: 217 for a window of 900, 182 for the narrowest
    // allowed, 760. Below 720 usable pixels the column stays at 180, which is also a quarter of
    // 720, so the width does not jump at the threshold.
    const int colonne = W - 32 >= 720 ? juce::jmin ((W - 32) / 4, 260) : 180;
    auto colonneImage = r.removeFromRight (colonne);
    r.removeFromRight (14);

    // The listening modes under the image and its meter, level with the Mono
    // sliders: sides and mid side by side (one excludes the other), mono
    // below. Two rows at every width, so that the labels never shrink.
    zoneEcoute = colonneImage.removeFromBottom (54);
    colonneImage.removeFromBottom (10);
    zoneImage = colonneImage;
    imageStereo->setBounds (zoneImage);

    {
        auto z = zoneEcoute;
        auto rangee = z.removeFromTop (24);
        // The second button is cut from the right, so both outer edges stay aligned and an odd
        // pixel falls in the gap: 217 gives two buttons of 104 with 9 between them.
        const int moitie = (rangee.getWidth() - 8) / 2;
        boutonCotes->setBounds (rangee.removeFromLeft (moitie));
        boutonMilieu->setBounds (rangee.removeFromRight (moitie));
        z.removeFromTop (6);
        boutonMonoEcoute->setBounds (z);
    }

    // 120 is the sum of a band's column: 32 for the title, 40 for a slider, 8 of gap, 40 for the
    // other slider. Change one and this must follow.
    auto bandes = r.removeFromBottom (120);
    r.removeFromBottom (12);
    zoneCarte = r;
    carte->setBounds (zoneCarte);

    // 36 is the three gaps of 12 between four columns. At a width of 900, 637 gives columns of
    // 150, and the division's remainder is left unused at the right.
    const int d = (bandes.getWidth() - 36) / 4;

    for (size_t n = 0; n < 4; ++n)
    {
        auto colonneBande = bandes.removeFromLeft (juce::jmin (d, bandes.getWidth()));
        if (n < 3)
            bandes.removeFromLeft (12);

        zonesTitres[n] = colonneBande.removeFromTop (32);

        // The solo just after the band's name, on its row.
        const auto& titre = zonesTitres[n];
        // Measured with the same font as `paint` uses for the name; if the two differ, the button
        // sits over the name or drifts away from it.
        const int nom = (int) std::ceil (police (13.5f, true).getStringWidthFloat (texte (orvanel::NOMS_BANDES[n])));
        // Eight pixels after the name, but held inside the column: with a title 150 wide, the
        // 20-pixel button starts at 130 at the latest, over the end of a long name. Its height of
        // 17 is that of the name's row in `paint`.
        boutonsSolo[n]->setBounds (titre.getX() + juce::jmax (0, juce::jmin (nom + 8, titre.getWidth() - 20)), titre.getY(), 20, 17);
        curseursElargir[n]->setBounds (colonneBande.removeFromTop (40));
        colonneBande.removeFromTop (8);
        curseursMono[n]->setBounds (colonneBande.removeFromTop (40));
    }

    // The square of the stereo image: above its meter, centred in the column.
    const float xi = (float) zoneImage.getX(), yi = (float) zoneImage.getY();
    const float wi = (float) zoneImage.getWidth();
    // 68 pixels are kept for the meter. At 900 by 560 the zone is 217 by 373, so 305 remain, the
    // square's side is 217 and its top lies 44 lower, at y 110.
    const float hi = (float) (zoneImage.getHeight() - juce::jmin (zoneImage.getHeight(), 68));
    const float cote = juce::jmin (wi, hi);

    // What the cards cover whatever they show: inside their rounded corners.
    const auto dedans = [] (juce::Rectangle<float> carte, float rayon)
    {
        // Rounded inwards on all four sides, so that a pixel the card covers only in part is not
        // counted as opaque.
        const auto r = juce::Rectangle<int>::leftTopRightBottom ((int) std::ceil (carte.getX()), (int) std::ceil (carte.getY()),
                                                                 (int) std::floor (carte.getRight()), (int) std::floor (carte.getBottom()));
        const int coin = (int) std::ceil (rayon) + 1;
        // Two overlapping rectangles form a cross that leaves out the four corners: one is
        // narrowed, the other shortened, by 11 pixels at each end for a radius of 10. The
        // background must still be drawn in those corners.
        return std::array { r.reduced (coin, 0), r.reduced (0, coin) };
    };
    const auto carteCarree = juce::Rectangle<float> (xi + (wi - cote) / 2.0f, yi + (hi - cote) / 2.0f, cote, cote);
    const auto a = dedans (zoneCarte.toFloat(), 10.0f), b = dedans (carteCarree, 10.0f);
    zonesOpaques = { a[0], a[1], b[0], b[1] };

    // Redone at each layout, since the shadows follow the cards' places. The Auto button's radius,
    // 15, is half its height of 30, which gives it round ends.
    decor->poserOmbres ({ { contour (zoneCarte), 10.0f },
                          { carteCarree, 10.0f },
                          { contour (boutonAuto->getBounds()), 15.0f } });
}

//==============================================================================
void OrvanelEditor::paint (juce::Graphics& g)
{
    // What changes is painted from what the last tick took (`rafraichir`),
    // and each part only where the area being painted meets it.
    const auto& p = paletteDecor();

    {
        // Under the opaque inside of the two cards the background would be
        // painted over at once: left out, where the cards' edges fall on
        // whole device pixels.
        juce::Graphics::ScopedSaveState etat (g);

        // The exclusion lasts only for this block: `etat` restores the clip at its end, before the
        // header, the titles and the notice are drawn.
        if (echelleEntiere (g))
            for (const auto& zone : zonesOpaques)
                g.excludeClipRegion (zone);

        // The baked background was made for the light palette, so any other one gets a plain fill.
        if (paletteActuelle == &CLAIR)
            decor->dessiner (g, getWidth(), getHeight());
        else
            g.fillAll (paletteActuelle->fond);
    }

    if (g.clipRegionIntersects (zoneEntete))
    {
        orvanel::dessinerLogo (g, { (float) zoneEntete.getX(), (float) (zoneEntete.getY() + zoneEntete.getHeight() / 2) }, 15.0f,
                               p.logoTexte, p.logoVert, p.logoCitron);

        g.setColour (p.texteDiscret);
        g.setFont (police (12.0f, false));
        const auto devise = texte ("la stéréo réglée bande par bande");

        if (g.getCurrentFont().getStringWidthFloat (devise) <= (float) zoneDevise.getWidth())
            g.drawText (devise, zoneDevise, juce::Justification::centredLeft, false);
    }

    for (size_t n = 0; n < 4; ++n)
    {
        // A copy, because the next cut shrinks it: 17 pixels go to the name and the 15 left take
        // the frequency range. The stored zone must stay whole for later repaints.
        auto titre = zonesTitres[n];

        if (! g.clipRegionIntersects (titre))
            continue;

        const auto nom = titre.removeFromTop (juce::jmin (titre.getHeight(), 17));

        g.setColour (p.texte);
        g.setFont (police (13.5f, true));
        g.drawText (texte (orvanel::NOMS_BANDES[n]), nom, juce::Justification::centredLeft, true);

        g.setColour (p.texteDiscret);
        g.setFont (chasse (10.5f, false));
        // A StringArray gives an empty string for an index it does not hold, so painting before
        // the ranges are known draws nothing here.
        g.drawText (plagesAffichees[(int) n], titre, juce::Justification::topLeft, true);
    }

    if (g.clipRegionIntersects (zoneAvis))
        dessinerAvis (g, p);
}

// Three limits make four texts, in band order. Each limit appears in two neighbouring texts, so
// moving one changes two titles.
juce::StringArray OrvanelEditor::textesPlages (const std::array<float, 3>& l)
{
    const auto hz = [] (float f) { return OrvanelProcessor::texteHz (f); };
    const auto tiret = texte (" – ");

    return { texte ("jusqu'à ") + hz (l[0]), hz (l[0]) + tiret + hz (l[1]),
             hz (l[1]) + tiret + hz (l[2]), texte ("à partir de ") + hz (l[2]) };
}

void OrvanelEditor::dessinerAvis (juce::Graphics& g, const Palette& p)
{
    // Auto's message keeps the right, as before. The listening takes the
    // left over the notes: a solo or a mode forgotten on is what misleads
    // most, and the notes come back as soon as it ends.
    const auto& message = messageAffiche;
    // The short notes leave room for Auto's message on the same line.
    const char* const note = stereo ? (message.isEmpty() ? NOTE_STEREO : NOTE_STEREO_COURTE)
                                    : (message.isEmpty() ? NOTE_MONO : NOTE_MONO_COURTE);
    const auto ecoute = texteEcoute (ecouteAffichee);
    const bool enEcoute = ecoute.isNotEmpty();
    const auto gauche = enEcoute ? ecoute : texte (note);
    const auto policeGauche = enEcoute ? police (11.5f, true) : police (11.0f, ! stereo);
    auto zone = zoneAvis;

    if (message.isNotEmpty())
    {
        // The left text is measured in the font that will draw it, plus a gap of 24. Auto's
        // message gets the rest: a left text of 150 in a strip of 868 leaves it 694.
        const int l = (int) std::ceil (policeGauche.getStringWidthFloat (gauche)) + 24;
        const auto droite = zone.withTrimmedLeft (juce::jmin (l, zone.getWidth()));
        zone = zone.withWidth (l);

        g.setColour (echecAffiche ? p.erreur : p.accentCitron);
        g.setFont (police (11.5f, true));
        g.drawFittedText (message, droite, juce::Justification::centredRight, 1, 0.8f);
    }

    // The listening's colour wins over the note's; without listening, the mono note takes the
    // alert colour because the sliders have no stereo to work on.
    g.setColour (enEcoute ? p.accentCitron : stereo ? p.texteDiscret : p.alerte);
    g.setFont (policeGauche);
    g.drawFittedText (gauche, zone, juce::Justification::centredLeft, 1, 0.85f);
}

// Builds the strip's sentence from up to three parts: the soloed bands, the signal, then mono.
// `rafraichirEcoute` also compares its results to decide on a repaint, so whatever the strip
// should react to has to show in this text.
juce::String OrvanelEditor::texteEcoute (const orvanel::Ecoute& e)
{
    if (e.neutre())
        return {};

    juce::StringArray parties;

    // Every band soloed is no solo: the engine plays the normal output.
    if (const int bandes = e.solo & orvanel::Ecoute::TOUTES_LES_BANDES; bandes != 0 && bandes != orvanel::Ecoute::TOUTES_LES_BANDES)
    {
        // Bit n stands for band n: a `solo` of 5, binary 0101, names bands 0 and 2, joined with "
        // + ". A single name is followed by "seul" instead.
        juce::StringArray noms;
        for (int n = 0; n < 4; ++n)
            if ((bandes >> n & 1) != 0)
                noms.add (texte (orvanel::NOMS_BANDES[n]));

        parties.add (noms.size() == 1 ? noms[0] + " seul" : noms.joinIntoString (" + "));
    }

    if (e.signal == orvanel::Ecoute::Signal::cotesSeuls)
        parties.add (texte ("côtés seuls"));
    else if (e.signal == orvanel::Ecoute::Signal::milieuSeul)
        parties.add ("milieu seul");

    // Alone it reads "mono"; after another part, "en mono". Sides with mono thus give "Écoute :
    // côtés seuls, en mono (silence)".
    if (e.mono)
        parties.add (parties.isEmpty() ? "mono" : "en mono");

    auto t = texte ("Écoute : ") + parties.joinIntoString (", ");

    // The sides summed to mono cancel out: say so, or the user hunts a fault.
    if (e.mono && e.signal == orvanel::Ecoute::Signal::cotesSeuls)
        t += " (silence)";

    return t;
}

//==============================================================================
void OrvanelEditor::timerCallback()
{
    // The system may switch to dark mode without telling anyone: ask once a second.
    if (compteur++ >= 29)
    {
        // The test reads the counter before raising it, so it passes on the 30th tick: 30 times 33
        // ms, about a second.
        compteur = 0;
        suivi.appliquer (juce::Desktop::getInstance().isDarkModeActive());
    }

    // These three are followed only here; the map, the image and the listening buttons are
    // followed inside `rafraichir`, which the constructor also calls.
    boutonAuto->suivre();
    menuPreReglages->suivre();
    comparateurAB->suivre();
    rafraichir();
}

void OrvanelEditor::rafraichir()
{
    // Only what changed is painted again: a window showing nothing new costs nothing.
    const auto* bus = processeur.getBus (true, 0);
    // A missing input bus counts as mono, and so does one with a single channel.
    const bool nouveau = bus != nullptr && bus->getNumberOfChannels() >= 2;
    const auto message = processeur.reglageAuto.lireMessage();
    const bool echec = processeur.reglageAuto.etat.load() == quilmet::autoreglage::Auto::echec;

    if (nouveau != stereo || message != messageAffiche || echec != echecAffiche)
    {
        // The three values are stored before any painting happens: `repaint` only marks the area,
        // and the strip is drawn later from these members.
        stereo = nouveau;
        messageAffiche = message;
        echecAffiche = echec;
        repeindre (zoneAvis);
    }

    // Outside the test above, because each of these makes its own comparison with what is shown.
    rafraichirLimites();
    rafraichirEcoute();
    imageStereo->suivre();
}

void OrvanelEditor::rafraichirEcoute()
{
    // What the processor holds, whoever set it: the lights and the strip show it.
    const auto e = processeur.ecoute.lire();

    for (auto* b : { boutonsSolo[0].get(), boutonsSolo[1].get(), boutonsSolo[2].get(), boutonsSolo[3].get(),
                     boutonCotes.get(), boutonMilieu.get(), boutonMonoEcoute.get() })
        b->suivre (e);

    // The words are compared, not the fields, since the strip shows nothing else of the listening.
    // This has to come before `ecouteAffichee` is overwritten below, or old and new would always
    // match.
    if (texteEcoute (e) != texteEcoute (ecouteAffichee))
        repeindre (zoneAvis);

    ecouteAffichee = e;
}

void OrvanelEditor::rafraichirLimites()
{
    if (const auto plages = textesPlages (carte->limitesAffichees()); plages != plagesAffichees)
    {
        // Only the titles whose text differs are repainted. On the first call the stored array is
        // empty, so each new text differs from the empty string it is compared with.
        for (int n = 0; n < 4; ++n)
            if (plages[n] != plagesAffichees[n])
                repeindre (zonesTitres[(size_t) n]);

        plagesAffichees = plages;
    }

    // Called even when no range changed: the map also shows the bands' correlation, which moves
    // with the sound.
    carte->suivre();
}

void OrvanelEditor::repeindre (juce::Rectangle<int> zone)
{
    // A zone can be empty before the first layout or reach outside a very small window; it is cut
    // to the window, and nothing is requested if nothing is left.
    zone = zone.getIntersection (getLocalBounds());

    if (! zone.isEmpty())
        repaint (zone);
}
