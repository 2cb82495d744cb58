#include "Carte.h"
#include "Image.h"
#include "Souris.h"
#include "processor/OrvanelProcessor.h"
#include "processor/Saisie.h"

#include <algorithm>
#include <cmath>

namespace
{
    juce::ParameterAttachment attacher (OrvanelProcessor& processeur, OrvanelEditor::Carte& carte, int k)
    {
        auto& parametre = *processeur.parametres.getParameter (orvanel::parametres::idCoupe (k));

        // Only kept: the next tick takes the picture (or the gesture that
        // made the change, at once).
        return juce::ParameterAttachment (parametre, [&carte, k] (float hz) { carte.limites[k] = hz; });
    }

    juce::Colour alpha (juce::Colour c, juce::uint8 a) { return c.withAlpha (a); }

    /** Notches of the wheel per octave of a limit. */
    constexpr double CRANS_PAR_OCTAVE = 24.0;

    /** The grid's lines and their labels. */
    constexpr std::pair<float, const char*> GRILLE[] { { 100.0f, "100" }, { 1000.0f, "1 k" }, { 10000.0f, "10 k" } };

    /** Whether a band's width factor shows as untouched ("intacte"). */
    bool intacte (float facteur) noexcept { return std::abs (facteur - 1.0f) < 0.005f; }

    /** A press on a tag becomes a drag only past this many pixels; less is a click, which types. */
    constexpr int SEUIL_CLIC = 3;
}

//==============================================================================
/** Positions for the current size; everything is recomputed at each use. */
struct OrvanelEditor::Carte::Geometrie
{
    float wp, hp, yMilieu, unite;

    explicit Geometrie (juce::Rectangle<int> bornes)
        : wp (juce::jmax ((float) bornes.getWidth() - 20.0f, 0.0f)),
          hp (juce::jmax (juce::jmax ((float) bornes.getHeight() - 20.0f, 0.0f) - 14.0f, 0.0f)),
          yMilieu (10.0f + hp / 2.0f),
          unite ((hp / 2.0f - 4.0f) / 2.0f)
    {
    }

    float x (float f) const noexcept
    {
        const float t = f < 20.0f ? 0.0f : std::log (juce::jmin (f, 20000.0f) / 20.0f) / std::log (1000.0f);
        return 10.0f + wp * t;
    }

    float frequence (int x) const noexcept
    {
        const float t = ((float) x - 10.0f) / juce::jmax (wp, 1.0f);
        return t < 0.0f ? 20.0f : 20.0f * std::pow (1000.0f, juce::jmin (t, 1.0f));
    }
};

OrvanelEditor::Carte::Geometrie OrvanelEditor::Carte::geometrie() const noexcept
{
    return Geometrie (getLocalBounds());
}

OrvanelEditor::Carte::Bande OrvanelEditor::Carte::bande (const std::array<float, 3>& l, size_t k) const noexcept
{
    // The middle and the texts' room on a grid of 4 and 8 px: a limit moved
    // by a pixel or two moves the ribbon's end, not the glow, the marks and
    // the texts (see suivre).
    const auto geo = geometrie();
    Bande b;
    b.gauche = k == 0 ? 10.0f : geo.x (l[k - 1]);
    b.droite = k == 3 ? 10.0f + geo.wp : geo.x (l[k]);
    b.centre = 4.0f * std::round ((b.gauche + b.droite) / 8.0f);

    const int place = (int) std::floor ((b.droite - b.gauche - 12.0f) / 8.0f) * 8;
    b.textes = place > 44 ? juce::Rectangle<int> ((int) b.centre - place / 2, 14, place, juce::roundToInt (geo.hp - 8.0f))
                          : juce::Rectangle<int>();
    return b;
}

juce::Rectangle<int> OrvanelEditor::Carte::barreCorrelation (const std::array<float, 3>& l, size_t k) const noexcept
{
    // Under the band's name, where its texts have room; on whole pixels, so
    // that a partial paint fills the same pixels as a full one.
    const auto b = bande (l, k);

    if (b.textes.isEmpty() || b.textes.getHeight() < 60)
        return {};

    return { (int) b.centre - DEMI_BARRE, b.textes.getY() + 19, 2 * DEMI_BARRE, 4 };
}

//==============================================================================
OrvanelEditor::Carte::Carte (OrvanelProcessor& p)
    : processeur (p),
      attaches { attacher (p, *this, 0), attacher (p, *this, 1), attacher (p, *this, 2) },
      molette ([this] { attaches[(size_t) parametreMolette].beginGesture(); },
               [this] { attaches[(size_t) parametreMolette].endGesture(); parametreMolette = -1; })
{
    for (auto& a : attaches)
        a.sendInitialUpdate();

    addChildComponent (champ);
    montrerMenu = [this] (juce::PopupMenu menu) { orvanel::montrerMenu (std::move (menu), *this); };
    image = apercu();
}

OrvanelEditor::Carte::~Carte()
{
    // A burst still open ends its gesture before the attachments go.
    molette.terminer();

    if (enGeste)
        attaches[(size_t) parametreSaisi].endGesture();
}

std::array<float, 3> OrvanelEditor::Carte::limitesAffichees() const noexcept
{
    return orvanel::Moteur::frequencesCibles (limites);
}

float OrvanelEditor::Carte::positionDe (float hz) const noexcept
{
    return geometrie().x (hz);
}

int OrvanelEditor::Carte::sous (juce::Point<int> p) const
{
    const auto g = geometrie();

    if (! ((float) p.x >= 10.0f && (float) p.x < 10.0f + g.wp && p.y >= 0 && (float) p.y < g.hp + 20.0f))
        return -1;

    const auto l = limitesAffichees();
    int meilleur = -1;
    float ecart = 9.0f;

    for (int i = 0; i < 3; ++i)
    {
        const float d = std::abs ((float) p.x - g.x (l[(size_t) i]));

        // A later (higher) limit wins a tie.
        if (d <= ecart)
        {
            meilleur = i;
            ecart = d;
        }
    }

    return meilleur;
}

int OrvanelEditor::Carte::parametreDe (int i) const noexcept
{
    // Sorted as the engine sorts them; equal values keep the parameters' order.
    std::array<int, 3> ordre { 0, 1, 2 };
    std::stable_sort (ordre.begin(), ordre.end(), [this] (int a, int b) { return limites[a] < limites[b]; });
    return ordre[(size_t) juce::jlimit (0, 2, i)];
}

std::pair<float, float> OrvanelEditor::Carte::bornes (int k) const noexcept
{
    const auto plage = processeur.parametres.getParameterRange (orvanel::parametres::idCoupe (k));
    float bas = plage.start, haut = plage.end;

    // The neighbours are the other two parameters where the engine's order
    // puts them around this one: never a shown limit, which may be this
    // parameter itself or one moved aside to keep the spacing.
    int place = 0;
    while (parametreDe (place) != k)
        ++place;

    if (place > 0)
        bas = juce::jmax (bas, 1.5f * limites[parametreDe (place - 1)]);
    if (place < 2)
        haut = juce::jmin (haut, limites[parametreDe (place + 1)] / 1.5f);

    return { bas, juce::jmax (haut, bas) };
}

juce::String OrvanelEditor::Carte::texteEtat (float f)
{
    if (f <= 0.005f)
        return juce::String::fromUTF8 ("mono pur");

    if (intacte (f))
        return "intacte";

    auto n = juce::String (f, 2).replaceCharacter ('.', ',');
    n = n.trimCharactersAtEnd ("0").trimCharactersAtEnd (",");

    return juce::String::fromUTF8 (f > 1.0f ? "plus large \xc3\x97" : "plus \xc3\xa9troite \xc3\x97") + n;
}

//==============================================================================
void OrvanelEditor::Carte::actualiser()
{
    if (auto* editeur = findParentComponentOfClass<OrvanelEditor>())
        editeur->rafraichirLimites();
    else
        suivre();
}

void OrvanelEditor::Carte::poserValeur (int k, float hz, bool enGeste)
{
    const auto [bas, haut] = bornes (k);
    const float f = hz < bas ? bas : juce::jmin (hz, haut);   // NaN-proof: a NaN lands on the floor

    if (enGeste)
        attaches[(size_t) k].setValueAsPartOfGesture (f);
    else
        attaches[(size_t) k].setValueAsCompleteGesture (f);

    actualiser();
}

void OrvanelEditor::Carte::remettre (int k)
{
    // The parameter goes back to its own default, whatever place it holds
    // now: three double-clicks always give 120, 800, 5000 Hz.
    attaches[(size_t) k].setValueAsCompleteGesture (orvanel::autostereo::COUPES[k]);
    actualiser();
}

void OrvanelEditor::Carte::saisir (int i)
{
    const int k = parametreDe (i);
    const auto cadre = cadresEtiquettes (limitesAffichees())[(size_t) i];
    const int largeur = juce::jmax (86, juce::roundToInt (cadre.getWidth()) + 16);
    auto zone = juce::Rectangle<int> (largeur, 20).withCentre (cadre.getCentre().roundToInt());
    zone = zone.constrainedWithin (getLocalBounds().reduced (2));

    champ.ouvrir (zone, OrvanelProcessor::texteHz (limites[k]),
                  [] (const juce::String& t) { return orvanel::saisie::frequence (t); },
                  [this, k] (float hz) { poserValeur (k, hz, false); },
                  juce::String::fromUTF8 ("pas une fréquence"));
}

//==============================================================================
void OrvanelEditor::Carte::mouseMove (const juce::MouseEvent& e)
{
    const int i = sous (e.getPosition());
    setMouseCursor (i >= 0 ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::NormalCursor);

    if (i != survol)
    {
        survol = i;
        actualiser();
    }
}

void OrvanelEditor::Carte::mouseExit (const juce::MouseEvent&)
{
    if (survol != -1)
    {
        survol = -1;
        actualiser();
    }
}

namespace
{
    /** The tag under `p`, or -1. */
    int etiquetteSous (const std::array<juce::Rectangle<float>, 3>& cadres, juce::Point<int> p)
    {
        for (int i = 3; i-- > 0;)
            if (cadres[(size_t) i].contains (p.toFloat()))
                return i;

        return -1;
    }
}

void OrvanelEditor::Carte::mouseDown (const juce::MouseEvent& e)
{
    // One press at a time: a second finger or pen on the map while a limit
    // is held does nothing.
    if (parametreSaisi >= 0)
        return;

    champ.fermer();
    molette.terminer();

    const int etiquette = etiquetteSous (cadresEtiquettes (limitesAffichees()), e.getPosition());
    const int i = etiquette >= 0 ? etiquette : sous (e.getPosition());

    if (i < 0)
        return;

    if (e.mods.isPopupMenu())
    {
        const int k = parametreDe (i);
        montrerMenu (orvanel::menuValeur ([this, k] { remettre (k); }, [this, i] { saisir (i); }));
        return;
    }

    if (! orvanel::boutonGauche (e))
        return;

    if (e.mods.isAltDown())
    {
        remettre (parametreDe (i));
        return;
    }

    // The gesture opens at the first move: a click that moves nothing tells
    // the host nothing (and a click on a tag types instead).
    parametreSaisi = parametreDe (i);
    sourceSaisie = e.source.getIndex();
    dragFin = orvanel::reglageFin (e.mods);
    dragRelatif = false;
    xAncre = e.x;
    frequenceAncre = limites[parametreSaisi];
    surEtiquette = etiquette;
    actualiser();
}

void OrvanelEditor::Carte::mouseDrag (const juce::MouseEvent& e)
{
    if (parametreSaisi < 0 || e.source.getIndex() != sourceSaisie)
        return;

    if (! enGeste)
    {
        if (surEtiquette >= 0 && std::abs (e.x - xAncre) <= SEUIL_CLIC)
            return;

        // From a tag, which may stand away from its limit, the limit follows
        // the mouse's moves rather than jumping under it.
        enGeste = true;
        dragRelatif = dragFin || surEtiquette >= 0;
        attaches[(size_t) parametreSaisi].beginGesture();
    }

    // Shift or Ctrl pressed or released mid-drag: from here the limit
    // follows the mouse's moves, at the new speed, from where it stands.
    if (const bool fin = orvanel::reglageFin (e.mods); fin != dragFin)
    {
        dragFin = fin;
        dragRelatif = true;
        xAncre = e.x;
        frequenceAncre = limites[parametreSaisi];
    }

    const auto geo = geometrie();
    const float f = dragRelatif ? frequenceAncre * std::pow (1000.0f, (float) (e.x - xAncre) / juce::jmax (geo.wp, 1.0f) * (float) orvanel::pasFin (e.mods))
                                : geo.frequence (e.x);
    poserValeur (parametreSaisi, f, true);
}

void OrvanelEditor::Carte::mouseUp (const juce::MouseEvent& e)
{
    if (parametreSaisi < 0 || e.source.getIndex() != sourceSaisie)
        return;

    const int etiquette = surEtiquette;
    const bool clic = ! enGeste;
    lacher();

    if (clic && etiquette >= 0 && orvanel::boutonGauche (e))
        saisir (etiquette);
}

void OrvanelEditor::Carte::lacher()
{
    if (std::exchange (enGeste, false))
        attaches[(size_t) parametreSaisi].endGesture();

    parametreSaisi = surEtiquette = sourceSaisie = -1;
    actualiser();
}

void OrvanelEditor::Carte::mouseDoubleClick (const juce::MouseEvent& e)
{
    const int i = orvanel::boutonGauche (e) && ! champ.ouvert() ? sous (e.getPosition()) : -1;

    if (i < 0)
        return;

    // The second press has taken the limit: let it go first, so that the
    // pixel the mouse may still move before its release moves nothing.
    const int k = parametreDe (i);

    if (parametreSaisi == k && enGeste)
    {
        attaches[(size_t) k].setValueAsPartOfGesture (orvanel::autostereo::COUPES[k]);
        lacher();
        return;
    }

    if (parametreSaisi >= 0)
        lacher();

    remettre (k);
}

void OrvanelEditor::Carte::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& roue)
{
    // A burst keeps the limit it began on, though the limit moves away from
    // under the mouse; away from a limit, the wheel is the parent's.
    if (! molette.enCours())
    {
        const int i = parametreSaisi < 0 ? sous (e.getPosition()) : -1;

        if (i < 0)
        {
            juce::Component::mouseWheelMove (e, roue);
            return;
        }

        parametreMolette = parametreDe (i);
        debutMolette = limites[parametreMolette];
        cransMolette = 0.0;
    }

    molette.cran();
    cransMolette += orvanel::crans (roue) * orvanel::pasFin (e.mods);
    poserValeur (parametreMolette, debutMolette * (float) std::exp2 (cransMolette / CRANS_PAR_OCTAVE), true);
}

//==============================================================================
bool OrvanelEditor::Carte::Apercu::operator== (const Apercu& a) const noexcept
{
    return limites == a.limites && facteurs == a.facteurs && marques == a.marques && correlations == a.correlations
           && verdicts == a.verdicts && saisie == a.saisie && survol == a.survol;
}

OrvanelEditor::Carte::Apercu OrvanelEditor::Carte::apercu() const noexcept
{
    const auto geo = geometrie();
    const auto reglages = processeur.lireReglages();
    Apercu a;
    a.limites = limitesAffichees();
    a.survol = survol;

    // The highlight follows the dragged parameter to wherever it now shows.
    for (int i = 0; i < 3 && parametreSaisi >= 0; ++i)
        if (parametreDe (i) == parametreSaisi)
            a.saisie = i;

    for (size_t k = 0; k < 4; ++k)
    {
        a.facteurs[k] = orvanel::Moteur::gainCote (reglages.elargir[k], reglages.mono[k]);

        // The band's output correlation, to the bar's pixel, and its verdict
        // from the value itself (a pixel may straddle a threshold). A value
        // that is no number shows as the rest value.
        float c = processeur.moteur.correlationsBandes[k].load (std::memory_order_relaxed);
        c = std::isfinite (c) ? juce::jlimit (-1.0f, 1.0f, c) : 1.0f;
        a.correlations[k] = juce::roundToInt (c * (float) DEMI_BARRE);
        a.verdicts[k] = Image::juger (c).couleur;

        // How wide the incoming signal of the band is, when it has one.
        if (processeur.moteur.niveaux[k].load (std::memory_order_relaxed) > -70.0f)
        {
            const float d = juce::jmin (processeur.moteur.largeurs[k].load (std::memory_order_relaxed) * geo.unite, 2.0f * geo.unite);
            a.marques[k] = { juce::roundToInt (geo.yMilieu - d), juce::roundToInt (geo.yMilieu + d) };

            // A mark that only trembles by a pixel stays where it is shown:
            // the music makes it tremble at every tick.
            const auto& montrees = image.marques[k];
            if ((montrees[0] != 0 || montrees[1] != 0) && std::abs (a.marques[k][0] - montrees[0]) <= 1 && std::abs (a.marques[k][1] - montrees[1]) <= 1)
                a.marques[k] = montrees;
        }
    }

    return a;
}

void OrvanelEditor::Carte::resized()
{
    // A new size repaints everything: the picture is taken again for it.
    image = apercu();
    champ.fermer();
}

void OrvanelEditor::Carte::suivre()
{
    auto a = apercu();

    if (a == image)
        return;

    const auto avant = std::exchange (image, std::move (a));
    const auto& apres = image;
    const auto geo = geometrie();

    // Between whole device pixels every strip's side would blend a shade
    // differently from a full paint: the whole map, as one part.
    if (! peinteEntiere)
    {
        repaint();
        return;
    }

    // What a limit, a band setting or a highlight touches: a band whose
    // glow, marks or texts moved or changed, whole; a moved limit's column
    // with the ribbons' ends on either side, and its tag, old and new. The
    // rest of the map keeps its pixels.
    const auto cadresAvant = cadresEtiquettes (avant.limites), cadresApres = cadresEtiquettes (apres.limites);
    std::vector<Zone> zones;
    const Lignes toutes { 0, getHeight() };

    for (size_t k = 0; k < 4; ++k)
    {
        const auto b0 = bande (avant.limites, k), b1 = bande (apres.limites, k);

        if (b0.centre != b1.centre || b0.textes != b1.textes || avant.facteurs[k] != apres.facteurs[k])
        {
            zones.push_back ({ b0.etendue(), toutes });
            zones.push_back ({ b1.etendue(), toutes });
        }
    }

    for (size_t i = 0; i < 3; ++i)
    {
        const bool vive = (int) i == avant.saisie || (int) i == avant.survol;
        const bool viveApres = (int) i == apres.saisie || (int) i == apres.survol;

        if (avant.limites[i] != apres.limites[i] || vive != viveApres || cadresAvant[i] != cadresApres[i])
        {
            for (const auto* x : { &avant, &apres })
            {
                const float xl = geo.x (x->limites[i]);
                zones.push_back ({ { xl - 11.0f, xl + 11.0f }, toutes });
            }

            zones.push_back ({ { cadresAvant[i].getX(), cadresAvant[i].getRight() }, toutes });
            zones.push_back ({ { cadresApres[i].getX(), cadresApres[i].getRight() }, toutes });
        }
    }

    // The marks move with the music, at every tick: their own few pixels
    // (widened over any text they would cut, like every strip).
    for (size_t k = 0; k < 4; ++k)
    {
        if (avant.marques[k] != apres.marques[k])
        {
            for (const auto* x : { &avant, &apres })
                if (const auto& lignes = x->marques[k]; lignes[0] != 0 || lignes[1] != 0)
                    for (const int y : lignes)
                    {
                        const float c = bande (x->limites, k).centre;
                        zones.push_back ({ { c - 11.0f, c + 11.0f }, { y - 1, y + 2 } });
                    }
        }
    }

    // A correlation bar: its own few pixels, like the marks.
    for (size_t k = 0; k < 4; ++k)
        if (avant.correlations[k] != apres.correlations[k] || avant.verdicts[k] != apres.verdicts[k])
            for (const auto* x : { &avant, &apres })
                if (const auto barre = barreCorrelation (x->limites, k); ! barre.isEmpty())
                    zones.push_back ({ { (float) barre.getX() - 2.0f, (float) barre.getRight() + 2.0f }, { barre.getY() - 3, barre.getBottom() + 3 } });

    if (zones.empty())
        return;

    // The renderer builds a path's coverage over the bounds of the whole
    // area being painted, and a path those bounds cut comes out a shade
    // different at the cut (the last column inside gets 255/256 of it); a
    // glyph cut by the side of a strip, too (it sits between pixels). So
    // each strip widens to take in every text it would cut, in the old
    // picture and the new, the card's corners are cut to their own squares,
    // and the area spans the map's whole width.
    auto textes = etenduesDesTextes (avant);
    const auto autres = etenduesDesTextes (apres);
    textes.insert (textes.end(), autres.begin(), autres.end());

    for (auto [colonnes, lignes] : zones)
    {
        auto& [g, d] = colonnes;

        for (bool elargie = true; elargie;)
        {
            elargie = false;

            for (const auto& [debut, fin] : textes)
            {
                if (debut < g && g < fin + 1.0f) { g = debut; elargie = true; }
                if (debut - 1.0f < d && d < fin) { d = fin; elargie = true; }
            }
        }

        // Near a side, to the side: the corner squares are cut whole.
        if (g < 12.0f)
            g = 0.0f;
        if (d > (float) getWidth() - 12.0f)
            d = (float) getWidth();

        repeindreZone (colonnes, lignes);
    }

    // And the area always spans the map from side to side, through a sliver
    // at each side between the corners.
    const int coin = 11;
    repaint (0, coin, 1, getHeight() - 2 * coin);
    repaint (getWidth() - 1, coin, 1, getHeight() - 2 * coin);
}

void OrvanelEditor::Carte::repeindreZone (std::pair<float, float> colonnes, Lignes lignes)
{
    // In blocks of four aligned pixels each way: the renderer covers the
    // antialiased edge of a shape a shade differently when a clip is one
    // row high than a full paint does.
    constexpr int bloc = 4;
    const auto aligner = [] (int debut, int fin, int limite)
    {
        return std::pair { juce::jmax (0, debut / bloc * bloc), juce::jmin (limite, (juce::jmax (fin, 0) + bloc - 1) / bloc * bloc) };
    };

    const auto [g, d] = aligner ((int) std::floor (colonnes.first) - 2, (int) std::ceil (colonnes.second) + 2, getWidth());
    const auto [h, b] = aligner (lignes.first, lignes.second, getHeight());

    if (d > g && b > h)
        repaint (g, h, d - g, b - h);
}

std::vector<std::pair<float, float>> OrvanelEditor::Carte::etenduesDesTextes (const Apercu& a) const
{
    const auto geo = geometrie();
    const auto grille = chasse (9.5f, false);
    std::vector<std::pair<float, float>> etendues;

    for (const auto& [f, texte] : GRILLE)
    {
        const float x = geo.x (f) + 3.0f;
        etendues.push_back ({ x, x + juce::jmin (40.0f, grille.getStringWidthFloat (texte)) });
    }

    for (size_t k = 0; k < 4; ++k)
    {
        // The band's name and state, centred, at most as wide as their room.
        if (const auto b = bande (a.limites, k); ! b.textes.isEmpty())
        {
            const float f = a.facteurs[k];
            const bool touchee = ! intacte (f);
            const float largeur = juce::jmin ((float) b.textes.getWidth(),
                                              juce::jmax (police (11.5f, true).getStringWidthFloat (juce::String::fromUTF8 (orvanel::NOMS_BANDES[k])),
                                                          police (11.0f, touchee).getStringWidthFloat (texteEtat (f))));
            etendues.push_back ({ b.centre - largeur / 2.0f - 2.0f, b.centre + largeur / 2.0f + 2.0f });
        }
    }

    for (const auto& cadre : cadresEtiquettes (a.limites))
        etendues.push_back ({ cadre.getX(), cadre.getRight() });

    return etendues;
}

std::array<juce::Rectangle<float>, 3> OrvanelEditor::Carte::cadresEtiquettes (const std::array<float, 3>& l) const
{
    const auto geo = geometrie();
    const auto etiquette = chasse (10.5f, true);
    const float gauche = 10.0f, droite = 10.0f + geo.wp, ecart = 2.0f;
    std::array<juce::Rectangle<float>, 3> cadres;

    for (size_t i = 0; i < 3; ++i)
    {
        const float largeur = etiquette.getStringWidthFloat (OrvanelProcessor::texteHz (l[i])) + 10.0f;
        cadres[i] = { geo.x (l[i]) - largeur / 2.0f, geo.hp - 24.0f, largeur, 16.0f };
    }

    // Pushed right past the plot's left edge and the tag before, then left
    // inside its right edge and before the tag after: centred on their
    // limits wherever there is room.
    for (size_t i = 0; i < 3; ++i)
        cadres[i].setX (juce::jmax (cadres[i].getX(), i == 0 ? gauche : cadres[i - 1].getRight() + ecart));

    for (size_t i = 3; i-- > 0;)
        cadres[i].setX (juce::jmin (cadres[i].getRight(), i == 2 ? droite : cadres[i + 1].getX() - ecart) - cadres[i].getWidth());

    return cadres;
}

//==============================================================================
void OrvanelEditor::Carte::dessinerCarte (juce::Graphics& g, const Palette& p, float w, float h)
{
    // The card: its four rounded corners as paths, each cut to its own
    // square (so that a partial paint cuts it where a full one does), and
    // the rest as plain rectangles. A path is cut against every rectangle
    // of the area being painted, one by one; a rectangle is simply filled.
    const juce::Rectangle<float> carte (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f));
    constexpr float r = 10.0f, coin = r + 1.0f;

    // Between whole device pixels the pieces' edges would blend twice: one shape.
    if (! echelleEntiere (g))
    {
        g.setColour (p.panneau);
        g.fillRoundedRectangle (carte, r);
        g.setColour (p.trait);
        g.drawRoundedRectangle (carte, r, 1.0f);
        return;
    }

    for (const auto& [x, y] : { std::pair { 0.0f, 0.0f }, { w - coin, 0.0f }, { 0.0f, h - coin }, { w - coin, h - coin } })
    {
        const auto carre = juce::Rectangle<float> (x, y, coin, coin).getSmallestIntegerContainer();

        if (g.clipRegionIntersects (carre))
        {
            juce::Graphics::ScopedSaveState etat (g);
            g.reduceClipRegion (carre);
            g.setColour (p.panneau);
            g.fillRoundedRectangle (carte, r);
            g.setColour (p.trait);
            g.drawRoundedRectangle (carte, r, 1.0f);
        }
    }

    // Between the corners: the panel and the one-pixel edges.
    const float large = juce::jmax (w - 2.0f * coin, 0.0f), haut = juce::jmax (h - 2.0f * coin, 0.0f);
    g.setColour (p.panneau);
    g.fillRect (juce::Rectangle<float> (coin, 1.0f, large, h - 2.0f));
    g.fillRect (juce::Rectangle<float> (1.0f, coin, w - 2.0f, haut));
    g.setColour (p.trait);
    g.fillRect (juce::Rectangle<float> (coin, 0.0f, large, 1.0f));
    g.fillRect (juce::Rectangle<float> (coin, h - 1.0f, large, 1.0f));
    g.fillRect (juce::Rectangle<float> (0.0f, coin, 1.0f, haut));
    g.fillRect (juce::Rectangle<float> (w - 1.0f, coin, 1.0f, haut));
}

void OrvanelEditor::Carte::paint (juce::Graphics& g)
{
    // Each part is drawn only where the area being painted meets it: a
    // partial repaint (the marks, one band, one limit) costs what it shows.
    const auto& p = *paletteActuelle;
    peinteEntiere = echelleEntiere (g);
    const auto geo = geometrie();
    const float w = (float) getWidth(), h = (float) getHeight();
    const float wp = geo.wp, hp = geo.hp, yMilieu = geo.yMilieu, u = geo.unite;
    const auto touche = [&g] (float x0, float x1) { return g.clipRegionIntersects (juce::Rectangle<float> (x0, 0.0f, x1 - x0, 1.0e6f).getSmallestIntegerContainer()); };

    dessinerCarte (g, p, w, h);

    // Grid.
    g.setFont (chasse (9.5f, false));

    for (const auto& [f, texte] : GRILLE)
    {
        const float x = geo.x (f);

        if (! touche (x - 1.0f, x + 44.0f))
            continue;

        if (hp > 0.0f)
        {
            g.setColour (p.trait);
            g.fillRect (juce::Rectangle<float> ((float) juce::roundToInt (x), 10.0f, 1.0f, hp));
        }

        g.setColour (p.texteDiscret);
        g.drawText (texte, juce::Rectangle<float> (x + 3.0f, hp + 13.0f, 40.0f, 12.0f), juce::Justification::centredLeft, true);
    }

    // Centre line and the edges of an untouched ribbon.
    if (wp > 0.0f)
    {
        g.setColour (alpha (p.texte, 0x2e));
        g.fillRect (juce::Rectangle<float> (10.0f, (float) juce::roundToInt (yMilieu), wp, 1.0f));
    }

    // Dashes of 4 px every 8, a pixel thick, as rectangles.
    g.setColour (alpha (p.texte, 0x24));
    for (const float y : { yMilieu - u, yMilieu + u })
        if (g.clipRegionIntersects ({ 0, (int) std::floor (y) - 1, getWidth(), 3 }))
            for (float x = 10.0f; x < 10.0f + wp; x += 8.0f)
                g.fillRect (juce::Rectangle<float> (x, y - 0.5f, juce::jmin (4.0f, 10.0f + wp - x), 1.0f));

    // Bands, from the picture the last tick took.
    const auto& a = image;
    const auto& l = a.limites;
    const std::array<float, 3> xLimites { geo.x (l[0]), geo.x (l[1]), geo.x (l[2]) };

    for (int k = 0; k < 4; ++k)
    {
        const auto b = bande (l, (size_t) k);
        const float xG = b.gauche, xD = b.droite, xc = b.centre;

        if (const auto [de, a] = b.etendue(); ! touche (de, a))
            continue;

        const float f = a.facteurs[(size_t) k];
        const float demi = juce::jmax (1.5f, f * u);
        const bool touchee = ! intacte (f);

        juce::Colour c1, c2;
        float rayon = juce::jmax (4.0f, demi);

        if (f > 1.0f)
        {
            c1 = alpha (p.accentVert, 0x8c);
            c2 = alpha (p.accentCitron, 0x40);
            rayon = demi;
        }
        else if (touchee)
        {
            c1 = alpha (p.monoVif, 0x73);
            c2 = alpha (p.monoBase, 0x2e);
        }
        else
        {
            c1 = alpha (p.accentVert, 0x73);
            c2 = alpha (p.accentVert, 0x2e);
        }

        // A radial glow from the ribbon's own middle.
        g.setGradientFill (juce::ColourGradient (c1, xc, yMilieu, c2, xc + rayon, yMilieu, true));
        g.fillRoundedRectangle ({ xG + 3.0f, yMilieu - demi, xD - xG - 6.0f, 2.0f * demi }, juce::jmin (demi, 6.0f));

        // How wide the incoming signal of the band is.
        if (const auto& marques = a.marques[(size_t) k]; marques[0] != 0 || marques[1] != 0)
        {
            g.setColour (alpha (p.texte, 0x8c));
            for (const int y : marques)
                g.fillRect (juce::Rectangle<float> (xc - 10.0f, (float) y, 20.0f, 1.0f));
        }

        // How the band's output holds up in mono: the main meter's verdict
        // colour, from the middle (0) towards +1 on the right, -1 on the left.
        if (const auto barre = barreCorrelation (l, (size_t) k); ! barre.isEmpty() && g.clipRegionIntersects (barre.expanded (0, 2)))
        {
            const int xc = barre.getCentreX(), v = a.correlations[(size_t) k];
            g.setColour (alpha (p.texte, 0x1f));
            g.fillRect (barre);
            g.setColour (a.verdicts[(size_t) k] != nullptr ? p.*(a.verdicts[(size_t) k]) : p.valide);
            g.fillRect (juce::Rectangle<int>::leftTopRightBottom (juce::jmin (xc, xc + v), barre.getY(), juce::jmax (xc, xc + v), barre.getBottom()));
            g.setColour (alpha (p.texte, 0x8c));
            g.fillRect (xc, barre.getY() - 2, 1, barre.getHeight() + 4);
        }

        if (const auto& zone = b.textes; ! zone.isEmpty())
        {
            if (g.clipRegionIntersects (zone.withHeight (16)))
            {
                g.setColour (p.texteDoux);
                g.setFont (police (11.5f, true));
                g.drawFittedText (juce::String::fromUTF8 (orvanel::NOMS_BANDES[k]), zone, juce::Justification::centredTop, 1, 0.7f);
            }

            if (g.clipRegionIntersects (zone.withTrimmedTop (juce::jmax (zone.getHeight() - 16, 0))))
            {
                g.setColour (touchee ? p.texte : p.texteDiscret);
                g.setFont (police (11.0f, touchee));
                g.drawFittedText (texteEtat (f), zone, juce::Justification::centredBottom, 1, 0.7f);
            }
        }
    }

    // Limits, over the bands.
    const auto etiquette = chasse (10.5f, true);
    const auto cadres = cadresEtiquettes (l);

    for (int i = 0; i < 3; ++i)
    {
        const float x = std::round (xLimites[(size_t) i]);   // on whole pixels, like the grid
        const auto& cadre = cadres[(size_t) i];
        const bool vive = i == a.saisie || i == a.survol;

        if (touche (x - 5.0f, x + 5.0f))
        {
            g.setColour (vive ? p.accentCitron : alpha (p.texte, 0xd9));
            g.fillRect (juce::Rectangle<float> (x - 1.0f, 10.0f, 2.0f, hp));
            g.fillRoundedRectangle ({ x - 4.0f, yMilieu - 10.0f, 8.0f, 20.0f }, 3.0f);
        }

        if (g.clipRegionIntersects (cadre.getSmallestIntegerContainer()))
        {
            g.setColour (alpha (p.fond, 0xd9));
            g.fillRoundedRectangle (cadre, 4.0f);
            g.setColour (vive ? p.accentCitron : p.texte);
            g.setFont (etiquette);
            g.drawText (OrvanelProcessor::texteHz (l[(size_t) i]), cadre, juce::Justification::centred, false);
        }
    }
}
