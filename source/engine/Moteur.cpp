#include "Moteur.h"
#include "Melangeur.h"
#include "NoyauArbres.h"

#include <algorithm>
#include <cmath>

namespace orvanel
{
namespace
{
    constexpr double FREQUENCES_DEPART[3] { 120.0, 800.0, 5000.0 };

    double premierPas (double tau, double pas, double fs) { return 1.0 - std::exp (-pas / (tau * fs)); }

    /** Whether the trees, designed for `active`, are redesigned for
        `lissee`: not for a step too small to hear. Equal values need no
        division: their ratio is exactly 1. */
    bool redessinVoulu (double lissee, double active)
    {
        return lissee != active && std::abs (lissee / active - 1.0) > 0.0005;
    }
}

//==============================================================================
void Moteur::utiliser (JeuInstructions voulu) noexcept
{
    jeu = jouable (voulu);
    separer = noyau::pour (jeu);
    melanger = Melangeur::pour (jeu);
}

//==============================================================================
float Moteur::gainCote (float elargir, float mono) noexcept
{
    const float large = elargir < 0.0f ? 1.0f : 1.0f + std::min (elargir, 100.0f) / 100.0f;
    const float etroit = mono < 0.0f ? 1.0f : 1.0f - std::min (mono, 100.0f) / 100.0f;
    return etroit * large;
}

std::array<float, 3> Moteur::frequencesCibles (const float* coupes) noexcept
{
    std::array<float, 3> f { coupes[0], coupes[1], coupes[2] };
    std::sort (f.begin(), f.end());

    for (auto& v : f)
        v = std::clamp (v, 30.0f, 16000.0f);

    f[1] = std::max (f[1], 1.5f * f[0]);
    f[2] = std::max (f[2], 1.5f * f[1]);
    f[2] = std::min (f[2], 16000.0f);
    f[1] = std::min (f[1], f[2] / 1.5f);
    f[0] = std::min (f[0], f[1] / 1.5f);
    return f;
}

Reglages Moteur::assainir (const Reglages& reglages) noexcept
{
    Reglages r = reglages;

    for (int i = 0; i < 3; ++i)
        if (! std::isfinite (r.coupes[i]))
            r.coupes[i] = autostereo::COUPES[i];

    for (int b = 0; b < 4; ++b)
    {
        if (! std::isfinite (r.elargir[b]))
            r.elargir[b] = 0.0f;

        if (! std::isfinite (r.mono[b]))
            r.mono[b] = 0.0f;
    }

    return r;
}

//==============================================================================
void Moteur::preparer (double sampleRate) noexcept
{
    echantillonnage = std::isfinite (sampleRate) && sampleRate > 1000.0 ? sampleRate : 48000.0;
    const double fs = echantillonnage;

    coefGain = (float) premierPas (0.02, 1.0, fs);
    coefFrequence = (float) premierPas (0.05, TAILLE_TRONCON, fs);
    pasMelange = (float) (1.0 / (0.02 * fs));
    coefEnergie = premierPas (0.3, 1.0, fs);
    std::fill (std::begin (derniersPas), std::end (derniersPas), PasDeGlissement {});

    std::copy (std::begin (FREQUENCES_DEPART), std::end (FREQUENCES_DEPART), frequencesActives);
    std::copy (std::begin (FREQUENCES_DEPART), std::end (FREQUENCES_DEPART), frequencesLissees);
    arbreMilieu.regler (frequencesActives, fs);
    arbreCote.regler (frequencesActives, fs);

    remettreAZero();

    for (auto& l : largeurs)
        l.store (0.0f, std::memory_order_relaxed);

    for (auto& n : niveaux)
        n.store (-100.0f, std::memory_order_relaxed);

    correlation.store (1.0f, std::memory_order_relaxed);
    dernierPoint.store (0, std::memory_order_release);
}

void Moteur::remettreAZero() noexcept
{
    arbreMilieu.effacer();
    arbreCote.effacer();
    std::fill (std::begin (gains), std::end (gains), 1.0f);
    melange = 0.0f;
    std::fill (std::begin (energieSortie), std::end (energieSortie), 0.0);
    produitSortie = 0.0;
    std::fill (std::begin (energieMilieu), std::end (energieMilieu), 0.0);
    std::fill (std::begin (energieCote), std::end (energieCote), 0.0);
}

//==============================================================================
void Moteur::traiter (float* gauche, float* droite, int nombre, const Reglages& reglages) noexcept
{
    if (nombre <= 0 || gauche == nullptr || droite == nullptr)
        return;

    const auto sures = assainir (reglages);
    float cibles[4];
    bool actif = false;

    for (int b = 0; b < 4; ++b)
    {
        cibles[b] = gainCote (sures.elargir[b], sures.mono[b]);
        actif = actif || std::abs (cibles[b] - 1.0f) > 1e-6f;
    }

    const auto frequences = frequencesCibles (sures.coupes);

    for (int i = 0; i < 3; ++i)
    {
        if (frequences[(size_t) i] != dernieresCibles[i])
        {
            dernieresCibles[i] = frequences[(size_t) i];
            logDernieresCibles[i] = std::log ((double) frequences[(size_t) i]);
        }
    }

    int point = dernierPoint.load (std::memory_order_relaxed);

    // The trees run over segments of at most TAILLE_SEGMENT samples; a
    // crossover that glides redesigns them at the start of a chunk, which
    // the kernel applies from that sample on.
    auto segment = [&] (int debut, int fin, int nombreDeChangements)
    {
        const int n = fin - debut;

        for (int i = 0; i < n; ++i)
        {
            const double g = gauche[debut + i], d = droite[debut + i];
            entrees[i][0] = (g + d) * 0.5;
            entrees[i][1] = (g - d) * 0.5;
        }

        separer (arbreMilieu, arbreCote, entrees, n, bandes, changements, nombreDeChangements);
        melanger (*this, gauche + debut, droite + debut, n, cibles, actif ? 1.0f : 0.0f, point);

        // A sample that is not a number spoils at most its own segment.
        reinitialiserSiNonFini();
    };

    // Once every limit has settled on its target, a chunk's glide step gives
    // back the values it starts from: the block needs none.
    const bool posees = frequencesPosees (logDernieresCibles);
    int debut = 0, nombreDeChangements = 0;

    for (int troncon = 0; troncon < nombre; troncon += TAILLE_TRONCON)
    {
        if (troncon - debut >= TAILLE_SEGMENT)
        {
            segment (debut, troncon, nombreDeChangements);
            debut = troncon;
            nombreDeChangements = 0;
        }

        if (! posees && glisserFrequences (logDernieresCibles))
        {
            conceptions[nombreDeChangements] = Arbre::concevoir (frequencesActives, echantillonnage);
            changements[nombreDeChangements] = { troncon - debut, &conceptions[nombreDeChangements] };
            ++nombreDeChangements;
        }
    }

    segment (debut, nombre, nombreDeChangements);
    publier (point);
}

bool Moteur::frequencesPosees (const double* logCibles) const noexcept
{
    for (int i = 0; i < 3; ++i)
    {
        const auto& dernier = derniersPas[i];

        if (! (dernier.vaut (frequencesLissees[i], logCibles[i]) && dernier.vers == dernier.depuis)
            || redessinVoulu (frequencesLissees[i], frequencesActives[i]))
            return false;
    }

    return true;
}

bool Moteur::glisserFrequences (const double* logCibles) noexcept
{
    bool change = false;

    for (int i = 0; i < 3; ++i)
    {
        auto& dernier = derniersPas[i];

        if (! dernier.vaut (frequencesLissees[i], logCibles[i]))
        {
            // The glide runs in the log domain: equal musical steps up and down.
            const double v = std::log (frequencesLissees[i]);
            dernier = { frequencesLissees[i], logCibles[i], std::exp (v + (logCibles[i] - v) * coefFrequence) };
        }

        frequencesLissees[i] = dernier.vers;

        if (redessinVoulu (frequencesLissees[i], frequencesActives[i]))
        {
            frequencesActives[i] = frequencesLissees[i];
            change = true;
        }
    }

    return change;
}

void Moteur::publier (int point) noexcept
{
    // Release: the pairs written during the block are visible before the index.
    dernierPoint.store (point, std::memory_order_release);

    const double v = std::sqrt (energieSortie[0] * energieSortie[1]);
    const double c = v > 1e-12 ? std::max (std::min (produitSortie / v, 1.0), -1.0) : 1.0;
    correlation.store ((float) c, std::memory_order_relaxed);

    for (int b = 0; b < 4; ++b)
    {
        const double em = energieMilieu[b], ec = energieCote[b];
        const double largeur = em > 1e-14 ? std::sqrt (ec / em) : (ec > 1e-14 ? 10.0 : 0.0);
        largeurs[(size_t) b].store ((float) largeur, std::memory_order_relaxed);
        niveaux[(size_t) b].store ((float) (10.0 * std::log10 (em + ec + 1e-20)), std::memory_order_relaxed);
    }
}

void Moteur::reinitialiserSiNonFini() noexcept
{
    // One bad sample from upstream (NaN, infinity) would otherwise live on in
    // the recursive states and everything after it would come out NaN. A
    // sum is finite only if every term is; checked once per segment.
    double somme = produitSortie + energieSortie[0] + energieSortie[1] + melange;

    for (const auto* arbre : { &arbreMilieu, &arbreCote })
        for (const auto& c : arbre->cellules)
            somme += c.z1 + c.z2;

    for (int b = 0; b < 4; ++b)
        somme += energieMilieu[b] + energieCote[b] + gains[b];

    for (int i = 0; i < 3; ++i)
        if (! std::isfinite (frequencesLissees[i]))
            frequencesLissees[i] = frequencesActives[i];

    if (! std::isfinite (somme))
        remettreAZero();
}

} // namespace orvanel
