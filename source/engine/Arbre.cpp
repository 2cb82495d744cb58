#include "Moteur.h"

namespace orvanel
{
namespace
{
    using Genre = Cellule::Genre;

    // Frequency (0: f1, 1: f2, 2: f3) and kind of each pair of cells.
    struct Paire { int frequence; Genre genre; };

    constexpr Paire PAIRES[Moteur::Arbre::NOMBRE_CELLULES / 2] {
        { 0, Genre::passeBas }, { 0, Genre::passeHaut },   // first split
        { 1, Genre::passeBas }, { 1, Genre::passeHaut },   // second split, upper branch
        { 2, Genre::passeBas }, { 2, Genre::passeHaut },   // third split
        { 1, Genre::passeBas }, { 1, Genre::passeHaut },   // band 1 all-pass at f2
        { 2, Genre::passeBas }, { 2, Genre::passeHaut },   // band 1 all-pass at f3
        { 2, Genre::passeBas }, { 2, Genre::passeHaut },   // band 2 all-pass at f3
    };

    double deux (Cellule* c, int premiere, double x) noexcept
    {
        return c[premiere + 1].traiter (c[premiere].traiter (x));
    }
}

Moteur::Arbre::Conception Moteur::Arbre::concevoir (const double* frequences, double sampleRate) noexcept
{
    // Three designs serve all 24 cells: the engine redesigns every 32 samples
    // while a crossover glides.
    return { { { frequences[0], sampleRate }, { frequences[1], sampleRate }, { frequences[2], sampleRate } } };
}

void Moteur::Arbre::appliquer (const Conception& conception) noexcept
{
    for (int p = 0; p < NOMBRE_CELLULES / 2; ++p)
        for (int k = 0; k < 2; ++k)
            cellules[(size_t) (2 * p + k)].concevoir (PAIRES[p].genre, conception.paires[PAIRES[p].frequence]);
}

void Moteur::Arbre::separer (double x, double* sorties) noexcept
{
    Cellule* c = cellules.data();

    // The low-pass and high-pass halves of a Linkwitz-Riley split add up to
    // an all-pass at the same frequency: the lower bands go through the
    // all-passes of the splits above them, so all four share one phase.
    const double bas = deux (c, 0, x);
    const double a = deux (c, 12, bas) + deux (c, 14, bas);
    sorties[0] = deux (c, 16, a) + deux (c, 18, a);

    const double haut = deux (c, 2, x);
    const double milieu = deux (c, 4, haut);
    sorties[1] = deux (c, 20, milieu) + deux (c, 22, milieu);

    const double dessus = deux (c, 6, haut);
    sorties[2] = deux (c, 8, dessus);
    sorties[3] = deux (c, 10, dessus);
}

void Moteur::Arbre::effacer() noexcept
{
    for (auto& c : cellules)
        c.effacer();
}

} // namespace orvanel
