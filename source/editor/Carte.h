#pragma once

#include "ChampValeur.h"
#include "Molette.h"
#include "OrvanelEditor.h"

#include <array>
#include <functional>
#include <utility>
#include <vector>

/** The band map: the audible range on a log axis, the three crossover limits
    (dragged sideways, wheeled, typed, reset by double-click), a ribbon per
    band whose thickness shows its width setting, marks for the incoming
    stereo, and under each band's name a small mono-compatibility bar (its
    output correlation, in the main meter's colours).

    It paints the picture taken at the window's last tick (`suivre`), never
    the live state, so that what a tick compared is what the paint draws. */
class OrvanelEditor::Carte final : public juce::Component,
                                   public juce::SettableTooltipClient
{
public:
    explicit Carte (OrvanelProcessor&);
    ~Carte() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** Index of the limit within 9 px of `p` (the higher one on a tie), or -1. */
    int sous (juce::Point<int> p) const;

    /** The limits as the parameters hold them now, sorted and kept 1.5 apart. */
    std::array<float, 3> limitesAffichees() const noexcept;

    /** The x of a frequency on the log axis, at the present size. */
    float positionDe (float hz) const noexcept;

    /** Text of a band's width factor: "intacte", "mono pur", "plus large ×1,5"... */
    static juce::String texteEtat (float facteur);

    /** The frames of the three frequency tags for `limites` (sorted), at the
        bottom of the plot: each centred on its limit, pushed apart where they
        would touch, and kept inside the card. */
    std::array<juce::Rectangle<float>, 3> cadresEtiquettes (const std::array<float, 3>& limites) const;
    std::array<juce::Rectangle<float>, 3> cadresEtiquettes() const { return cadresEtiquettes (limitesAffichees()); }

    /** The parameter (0 to 2) that gives the shown limit `i`: the limits are
        shown sorted, whatever order the parameters hold. */
    int parametreDe (int i) const noexcept;

    /** The range parameter `k` may take without passing its neighbours: the
        other two parameters as the engine orders them around its value, 1.5
        apart, within its own range. */
    std::pair<float, float> bornes (int k) const noexcept;

    /** Opens the field for typing the limit shown at `i`. */
    void saisir (int i);

    /** Everything the map draws that can change while the window is open,
        as paint uses it (positions of the marks already rounded to pixels). */
    struct Apercu
    {
        std::array<float, 3> limites {};
        std::array<float, 4> facteurs {};
        std::array<std::array<int, 2>, 4> marques {}; // rows of the incoming-stereo marks; both 0 when hidden
        std::array<int, 4> correlations {};           // each band's bar: its fill's end, in px from the bar's middle
        std::array<juce::Colour Palette::*, 4> verdicts {}; // and its colour, the main meter's verdict
        int saisie = -1, survol = -1;                 // shown limits lit by a drag and by the mouse

        bool operator== (const Apercu&) const noexcept;
        bool operator!= (const Apercu& autre) const noexcept { return ! (*this == autre); }
    };

    /** The picture of the state now. */
    Apercu apercu() const noexcept;

    /** Half the width of a band's correlation bar: -1 to +1 spans twice this. */
    static constexpr int DEMI_BARRE = 20;

    /** Where band `k` of the limits `l` draws its correlation bar, empty where
        the band has no room for its texts (nor for the bar). */
    juce::Rectangle<int> barreCorrelation (const std::array<float, 3>& l, size_t k) const noexcept;

    /** The picture the next paint draws. */
    const Apercu& affiche() const noexcept { return image; }

    /** At each tick of the window: takes the picture of the state now and
        repaints the parts in which it differs from the last one. */
    void suivre();

    OrvanelProcessor& processeur;
    std::array<juce::ParameterAttachment, 3> attaches;
    float limites[3] { 120.0f, 800.0f, 5000.0f };
    int parametreSaisi = -1;   // the parameter being dragged, from mouse-down to mouse-up
    int survol = -1;
    orvanel::ChampValeur champ;

    /** Shows the right button's menu (under the mouse; a test looks at it instead). */
    std::function<void (juce::PopupMenu)> montrerMenu;

private:
    /** After an edit by the mouse: the titles and the map take their
        picture at once, so that they never disagree. */
    void actualiser();

    void poserValeur (int k, float hz, bool enGeste);
    void lacher();
    void remettre (int k);
    /** A part of the map to paint again: its columns and its rows. */
    using Lignes = std::pair<int, int>;
    struct Zone { std::pair<float, float> colonnes; Lignes lignes; };
    void repeindreZone (std::pair<float, float> colonnes, Lignes lignes);
    void dessinerCarte (juce::Graphics&, const Palette&, float largeur, float hauteur);

    /** The x spans of the texts `a` draws: grid labels, band texts and tags. */
    std::vector<std::pair<float, float>> etenduesDesTextes (const Apercu& a) const;

    Apercu image;
    bool peinteEntiere = true;   // last painted at a whole number of device pixels per unit

    // A drag with Shift or Ctrl moves ten times finer, from where it stood
    // when the key changed: from then on the drag follows the mouse's moves,
    // not its place.
    bool dragFin = false, dragRelatif = false, enGeste = false;
    int surEtiquette = -1;   // the tag pressed, which a click without a move opens for typing
    int sourceSaisie = -1;   // the pointer holding the limit
    int xAncre = 0;
    float frequenceAncre = 0.0f;

    int parametreMolette = -1;
    float debutMolette = 0.0f;
    double cransMolette = 0.0;
    orvanel::RafaleMolette molette;

    struct Geometrie;
    Geometrie geometrie() const noexcept;

    /** Where band k of the limits `l` draws: its sides, the middle its glow,
        marks and texts centre on, and the room of its texts (empty when
        there is none). */
    struct Bande
    {
        float gauche, droite, centre;
        juce::Rectangle<int> textes;

        /** The columns it draws in: its sides, and its marks where the band is narrower. */
        std::pair<float, float> etendue() const noexcept
        {
            return { juce::jmin (gauche, centre - 11.0f), juce::jmax (droite, centre + 11.0f) };
        }
    };

    Bande bande (const std::array<float, 3>& l, size_t k) const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Carte)
};
