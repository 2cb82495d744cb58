#include "Carte.h"
#include "Souris.h"
#include "processor/OrvanelProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
    juce::ParameterAttachment attacher (OrvanelProcessor& processeur, OrvanelEditor::Carte& carte, int k)
    {
        auto& parametre = *processeur.parametres.getParameter (orvanel::parametres::idCoupe (k));

        return juce::ParameterAttachment (parametre, [&carte, k] (float hz)
        {
            carte.limites[k] = hz;
            carte.repaint();
        });
    }

    juce::Colour alpha (juce::Colour c, juce::uint8 a) { return c.withAlpha (a); }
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

//==============================================================================
OrvanelEditor::Carte::Carte (OrvanelProcessor& p)
    : processeur (p),
      attaches { attacher (p, *this, 0), attacher (p, *this, 1), attacher (p, *this, 2) }
{
    for (auto& a : attaches)
        a.sendInitialUpdate();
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

juce::String OrvanelEditor::Carte::texteEtat (float f)
{
    if (f <= 0.005f)
        return juce::String::fromUTF8 ("mono pur");

    if (std::abs (f - 1.0f) < 0.005f)
        return "intacte";

    auto n = juce::String (f, 2).replaceCharacter ('.', ',');
    n = n.trimCharactersAtEnd ("0").trimCharactersAtEnd (",");

    return juce::String::fromUTF8 (f > 1.0f ? "plus large \xc3\x97" : "plus \xc3\xa9troite \xc3\x97") + n;
}

//==============================================================================
void OrvanelEditor::Carte::mouseMove (const juce::MouseEvent& e)
{
    const int i = sous (e.getPosition());
    setMouseCursor (i >= 0 ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::NormalCursor);

    if (i != survol)
    {
        survol = i;
        repaint();
    }
}

void OrvanelEditor::Carte::mouseExit (const juce::MouseEvent&)
{
    if (survol != -1)
    {
        survol = -1;
        repaint();
    }
}

void OrvanelEditor::Carte::mouseDown (const juce::MouseEvent& e)
{
    saisie = orvanel::boutonGauche (e) ? sous (e.getPosition()) : -1;
    parametreSaisi = saisie >= 0 ? parametreDe (saisie) : -1;

    if (parametreSaisi >= 0)
        attaches[(size_t) parametreSaisi].beginGesture();
}

void OrvanelEditor::Carte::mouseDrag (const juce::MouseEvent& e)
{
    if (saisie < 0)
        return;

    const auto l = limitesAffichees();
    const auto plage = processeur.parametres.getParameterRange (orvanel::parametres::idCoupe (parametreSaisi));
    float bas = plage.start, haut = plage.end;

    // Never past a neighbour: 1.5 apart, within the parameter's own range.
    if (saisie > 0)
        bas = juce::jmax (bas, 1.5f * l[(size_t) saisie - 1]);
    if (saisie < 2)
        haut = juce::jmin (haut, l[(size_t) saisie + 1] / 1.5f);
    haut = juce::jmax (haut, bas);

    const float f = geometrie().frequence (e.getPosition().x);
    attaches[(size_t) parametreSaisi].setValueAsPartOfGesture (f < bas ? bas : juce::jmin (f, haut));
}

void OrvanelEditor::Carte::mouseUp (const juce::MouseEvent&)
{
    if (parametreSaisi >= 0)
        attaches[(size_t) parametreSaisi].endGesture();

    saisie = parametreSaisi = -1;
    repaint();
}

void OrvanelEditor::Carte::mouseDoubleClick (const juce::MouseEvent& e)
{
    const int i = orvanel::boutonGauche (e) ? sous (e.getPosition()) : -1;

    // The parameter under the handle goes back to its own default, whatever
    // place it holds now: three double-clicks always give 120, 800, 5000 Hz.
    if (i >= 0)
    {
        const int k = parametreDe (i);
        attaches[(size_t) k].setValueAsCompleteGesture (orvanel::autostereo::COUPES[k]);
    }
}

int OrvanelEditor::Carte::parametreDe (int i) const noexcept
{
    // Sorted as the engine sorts them; equal values keep the parameters' order.
    std::array<int, 3> ordre { 0, 1, 2 };
    std::stable_sort (ordre.begin(), ordre.end(), [this] (int a, int b) { return limites[a] < limites[b]; });
    return ordre[(size_t) juce::jlimit (0, 2, i)];
}

//==============================================================================
bool OrvanelEditor::Carte::Apercu::operator== (const Apercu& a) const noexcept
{
    return limites == a.limites && facteurs == a.facteurs && marques == a.marques && saisie == a.saisie && survol == a.survol;
}

OrvanelEditor::Carte::Apercu OrvanelEditor::Carte::apercu() const noexcept
{
    const auto geo = geometrie();
    const auto reglages = processeur.lireReglages();
    Apercu a;
    a.limites = limitesAffichees();
    a.saisie = saisie;
    a.survol = survol;

    for (size_t k = 0; k < 4; ++k)
    {
        a.facteurs[k] = orvanel::Moteur::gainCote (reglages.elargir[k], reglages.mono[k]);

        // How wide the incoming signal of the band is, when it has one.
        if (processeur.moteur.niveaux[k].load (std::memory_order_relaxed) > -70.0f)
        {
            const float d = juce::jmin (processeur.moteur.largeurs[k].load (std::memory_order_relaxed) * geo.unite, 2.0f * geo.unite);
            a.marques[k] = { juce::roundToInt (geo.yMilieu - d), juce::roundToInt (geo.yMilieu + d) };
        }
    }

    return a;
}

void OrvanelEditor::Carte::suivre()
{
    const auto a = apercu();

    if (a == affiche)
        return;

    // What moves by itself (the incoming-stereo marks, with the music) gets
    // a few rows; a change of setting or of a limit (a gesture) the whole map.
    if (a.limites != affiche.limites || a.facteurs != affiche.facteurs || a.saisie != affiche.saisie || a.survol != affiche.survol)
    {
        repaint();
    }
    else
    {
        for (size_t k = 0; k < 4; ++k)
        {
            if (a.marques[k] != affiche.marques[k])
            {
                repeindreMarques (affiche.marques[k]);
                repeindreMarques (a.marques[k]);
            }
        }
    }

    affiche = a;
}

void OrvanelEditor::Carte::repeindreMarques (const std::array<int, 2>& lignes)
{
    // Whole rows, in blocks of four aligned rows: the renderer covers the
    // antialiased edge of a rectangle a shade differently when a clip ends
    // just after it, or is one row high, than a full paint does. Strips that
    // stop at the map's sides and merge only into multiples of four rows
    // give it neither case.
    constexpr int bloc = 4;

    if (lignes[0] != 0 || lignes[1] != 0)
    {
        for (const int y : lignes)
        {
            const int haut = (y - 1) / bloc * bloc, bas = (y + 2 + bloc - 1) / bloc * bloc;
            repaint (0, haut, getWidth(), bas - haut);
        }
    }
}

std::array<juce::Rectangle<float>, 3> OrvanelEditor::Carte::cadresEtiquettes() const
{
    const auto geo = geometrie();
    const auto l = limitesAffichees();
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
void OrvanelEditor::Carte::paint (juce::Graphics& g)
{
    const auto& p = *paletteActuelle;
    const auto geo = geometrie();
    const float w = (float) getWidth(), h = (float) getHeight();
    const float wp = geo.wp, hp = geo.hp, yMilieu = geo.yMilieu, u = geo.unite;

    // Card.
    const juce::Rectangle<float> carte (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f));
    g.setColour (p.panneau);
    g.fillRoundedRectangle (carte, 10.0f);
    g.setColour (p.trait);
    g.drawRoundedRectangle (carte, 10.0f, 1.0f);

    // Grid at 100 Hz, 1 kHz and 10 kHz.
    const std::pair<float, const char*> grille[] { { 100.0f, "100" }, { 1000.0f, "1 k" }, { 10000.0f, "10 k" } };
    g.setFont (chasse (9.5f, false));

    for (const auto& [f, texte] : grille)
    {
        const float x = geo.x (f);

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

    const float tirets[] { 4.0f, 4.0f };
    g.setColour (alpha (p.texte, 0x24));
    for (const float y : { yMilieu - u, yMilieu + u })
        g.drawDashedLine ({ 10.0f, y, 10.0f + wp, y }, tirets, 2, 1.0f);

    // Bands.
    const auto a = apercu();
    const auto& l = a.limites;
    const std::array<float, 3> xLimites { geo.x (l[0]), geo.x (l[1]), geo.x (l[2]) };

    for (int k = 0; k < 4; ++k)
    {
        const float xG = k == 0 ? 10.0f : xLimites[(size_t) k - 1];
        const float xD = k == 3 ? 10.0f + wp : xLimites[(size_t) k];
        const float f = a.facteurs[(size_t) k];
        const float demi = juce::jmax (1.5f, f * u);
        const bool touchee = std::abs (f - 1.0f) > 0.005f;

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
        const float xc = (xG + xD) / 2.0f;
        g.setGradientFill (juce::ColourGradient (c1, xc, yMilieu, c2, xc + rayon, yMilieu, true));
        g.fillRoundedRectangle ({ xG + 3.0f, yMilieu - demi, xD - xG - 6.0f, 2.0f * demi }, juce::jmin (demi, 6.0f));

        // How wide the incoming signal of the band is.
        if (const auto& marques = a.marques[(size_t) k]; marques[0] != 0 || marques[1] != 0)
        {
            g.setColour (alpha (p.texte, 0x8c));
            for (const int y : marques)
                g.fillRect (juce::Rectangle<float> (xc - 10.0f, (float) y, 20.0f, 1.0f));
        }

        if (xD - xG - 12.0f > 44.0f)
        {
            const juce::Rectangle<int> zone (juce::roundToInt (xG + 6.0f), 14,
                                             juce::roundToInt (xD - xG - 12.0f), juce::roundToInt (hp - 8.0f));
            g.setColour (p.texteDoux);
            g.setFont (police (11.5f, true));
            g.drawFittedText (juce::String::fromUTF8 (orvanel::NOMS_BANDES[k]), zone, juce::Justification::centredTop, 1, 0.7f);

            g.setColour (touchee ? p.texte : p.texteDiscret);
            g.setFont (police (11.0f, touchee));
            g.drawFittedText (texteEtat (f), zone, juce::Justification::centredBottom, 1, 0.7f);
        }
    }

    // Limits, over the bands.
    const auto etiquette = chasse (10.5f, true);
    const auto cadres = cadresEtiquettes();

    for (int i = 0; i < 3; ++i)
    {
        const float x = xLimites[(size_t) i];
        const bool vive = i == a.saisie || i == a.survol;

        g.setColour (vive ? p.accentCitron : alpha (p.texte, 0xd9));
        g.fillRect (juce::Rectangle<float> (x - 1.0f, 10.0f, 2.0f, hp));
        g.fillRoundedRectangle ({ x - 4.0f, yMilieu - 10.0f, 8.0f, 20.0f }, 3.0f);

        const auto texte = OrvanelProcessor::texteHz (l[(size_t) i]);
        const auto& cadre = cadres[(size_t) i];

        g.setColour (alpha (p.fond, 0xd9));
        g.fillRoundedRectangle (cadre, 4.0f);
        g.setColour (vive ? p.accentCitron : p.texte);
        g.setFont (etiquette);
        g.drawText (texte, cadre, juce::Justification::centred, false);
    }
}
