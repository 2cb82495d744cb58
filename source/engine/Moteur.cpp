#include "Moteur.h"
#include "Melangeur.h"
#include "NoyauArbres.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace orvanel
{
namespace
{
    constexpr double FREQUENCES_DEPART[3] { 120.0, 800.0, 5000.0 };

    // About 600 dB above full scale, and 8 orders of magnitude below a float's limit.
    constexpr float LIMITE_ENTREE = 1.0e30f;

    /** Whether a sample is beyond LIMITE_ENTREE, or not a number: compared
        on their bits without the sign, which orders them as their
        magnitudes, so that the loop runs on whole vectors. */
    bool horsLimite (const float* x, int nombre) noexcept
    {
        const auto bits = [] (float v)
        {
            std::int32_t b;
            std::memcpy (&b, &v, sizeof (b));
            return b & 0x7fffffff;
        };
        const std::int32_t limite = bits (LIMITE_ENTREE);
        std::int32_t hors = 0;

        for (int i = 0; i < nombre; ++i)
            hors |= bits (x[i]) > limite ? 1 : 0;

        return hors != 0;
    }

    // Fraction of the remaining distance that a one-pole smoother covers per update, when updated
    // every `pas` samples with a time constant of `tau` seconds. With tau 0.05, 32 samples and
    // 48000 Hz it is 1 - exp(-32 / 2400), about 0.0132.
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
    // The request is resolved first, so both function pointers come from the same set and
    // jeuUtilise reports the one really in use.
    jeu = jouable (voulu);
    separer = noyau::pour (jeu);
    melanger = Melangeur::pour (jeu);
}

//==============================================================================
float Moteur::gainCote (float elargir, float mono) noexcept
{
    // A negative amount counts as 0 and one above 100 as 100. Widen 50 with mono 25 gives 1.5 *
    // 0.75 = 1.125; mono 100 gives 0 whatever the widening.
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

    // The upward pass opens the gaps, then the cap at 16000 Hz is carried back down. Limits of
    // 10000, 12000 and 15000 first become 10000, 15000 and 22500, then end as about 7111, 10667
    // and 16000.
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

    // Must come before frequencesCibles: a NaN has no place in std::sort's ordering, and clamping
    // would let it through.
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
    pasEcoute = 1.0 / std::ceil (DUREE_FONDU_ECOUTE * fs);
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

    for (auto& c : correlationsBandes)
        c.store (1.0f, std::memory_order_relaxed);

    // A new rate restarts the listening from the normal output; a mode still
    // asked for fades in again.
    poidsDepart = poidsVoulus = Poids {};
    avanceEcoute = 1.0;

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
    effacerMesuresBandes();
}

void Moteur::effacerMesuresBandes() noexcept
{
    std::fill (std::begin (energieMilieuBande), std::end (energieMilieuBande), 0.0);
    std::fill (std::begin (energieCoteSortie), std::end (energieCoteSortie), 0.0);
    std::fill (std::begin (produitBande), std::end (produitBande), 0.0);
}

//==============================================================================
void Moteur::traiter (float* gauche, float* droite, int nombre, const Reglages& reglages, const Ecoute& ecoute) noexcept
{
    if (nombre <= 0 || gauche == nullptr || droite == nullptr)
        return;

    demanderEcoute (ecoute);

    // Measures stopped for a while would mix old bands into new ones.
    const bool mesurer = mesurerBandes.load (std::memory_order_relaxed);

    if (mesurer && ! mesureEnCours)
        effacerMesuresBandes();

    mesureEnCours = mesurer;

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
        const bool demesure = horsLimite (gauche + debut, n) || horsLimite (droite + debut, n);

        if (demesure)
        {
            // Far beyond any signal, a sample is taken at this level: with the
            // gains and the bands' overshoot on top, what comes out is still
            // a float. NaN passes as it is.
            for (int i = 0; i < n; ++i)
            {
                const double g = std::clamp (gauche[debut + i], -LIMITE_ENTREE, LIMITE_ENTREE);
                const double d = std::clamp (droite[debut + i], -LIMITE_ENTREE, LIMITE_ENTREE);
                entrees[i][0] = (g + d) * 0.5;
                entrees[i][1] = (g - d) * 0.5;
            }
        }
        else
        {
            for (int i = 0; i < n; ++i)
            {
                const double g = gauche[debut + i], d = droite[debut + i];
                entrees[i][0] = (g + d) * 0.5;
                entrees[i][1] = (g - d) * 0.5;
            }
        }

        separer (arbreMilieu, arbreCote, entrees, n, bandes, changements, nombreDeChangements);

        // The mixer smooths the gains sample by sample; the band pass after
        // it steps the same recurrence again from where the segment starts.
        float gainsAvant[4];
        std::copy (std::begin (gains), std::end (gains), gainsAvant);
        melanger (*this, gauche + debut, droite + debut, n, cibles, actif ? 1.0f : 0.0f, point);
        ecouterEtMesurer (gauche + debut, droite + debut, n, cibles, gainsAvant);

        // A sample that is not a number, or one far beyond any signal,
        // spoils at most its own segment.
        reinitialiserSiNonFini();

        if (demesure)
            remettreAZero();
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

//==============================================================================
Moteur::Poids Moteur::Poids::pour (const Ecoute& ecoute) noexcept
{
    const int soloes = ecoute.solo & Ecoute::TOUTES_LES_BANDES;
    const bool milieuEntendu = ecoute.signal != Ecoute::Signal::cotesSeuls;
    const bool coteEntendu = ecoute.signal != Ecoute::Signal::milieuSeul && ! ecoute.mono;
    Poids p;

    // Without a solo the modes act on the normal output itself, so that its
    // fade to the untouched input (neutral settings) is heard as it is.
    if (soloes == 0 || soloes == Ecoute::TOUTES_LES_BANDES)
    {
        p.milieu = milieuEntendu ? 1.0 : 0.0;
        p.cote = coteEntendu ? 1.0 : 0.0;
        return p;
    }

    p.milieu = p.cote = 0.0;

    for (int b = 0; b < 4; ++b)
    {
        const bool soloe = ((soloes >> b) & 1) != 0;
        p.milieux[b] = soloe && milieuEntendu ? 1.0 : 0.0;
        p.cotes[b] = soloe && coteEntendu ? 1.0 : 0.0;
    }

    return p;
}

Moteur::Poids Moteur::Poids::entre (const Poids& depart, const Poids& arrivee, double t) noexcept
{
    const auto melanger = [t] (double a, double b) { return (1.0 - t) * a + t * b; };
    Poids p;
    p.milieu = melanger (depart.milieu, arrivee.milieu);
    p.cote = melanger (depart.cote, arrivee.cote);

    for (int b = 0; b < 4; ++b)
    {
        p.milieux[b] = melanger (depart.milieux[b], arrivee.milieux[b]);
        p.cotes[b] = melanger (depart.cotes[b], arrivee.cotes[b]);
    }

    return p;
}

bool Moteur::Poids::operator== (const Poids& autre) const noexcept
{
    return milieu == autre.milieu && cote == autre.cote && std::equal (milieux, milieux + 4, autre.milieux)
        && std::equal (cotes, cotes + 4, autre.cotes);
}

void Moteur::demanderEcoute (const Ecoute& ecoute) noexcept
{
    const auto voulus = Poids::pour (ecoute);

    if (voulus == poidsVoulus)
        return;

    // A change mid-fade starts from what is heard right now, so what is heard
    // never jumps; every change then takes the same time.
    poidsDepart = avanceEcoute < 1.0 ? Poids::entre (poidsDepart, poidsVoulus, avanceEcoute) : poidsVoulus;
    poidsVoulus = voulus;
    avanceEcoute = 0.0;
}

bool Moteur::ecouteNormale() const noexcept
{
    return avanceEcoute >= 1.0 && poidsVoulus == Poids {};
}

void Moteur::ecouterEtMesurer (float* gauche, float* droite, int nombre, const float* cibles, const float* gainsAvant) noexcept
{
    const bool ecouter = ! ecouteNormale();

    if (ecouter && mesureEnCours)
        passeBandes<true, true> (gauche, droite, nombre, cibles, gainsAvant);
    else if (ecouter)
        passeBandes<true, false> (gauche, droite, nombre, cibles, gainsAvant);
    else if (mesureEnCours)
        passeBandes<false, true> (gauche, droite, nombre, cibles, gainsAvant);
}

template <bool ecouter, bool mesurer>
void Moteur::passeBandes (float* gauche, float* droite, int nombre, const float* cibles, const float* gainsAvant) noexcept
{
    // Each band's side after its gain, with the mixer's own steps in its
    // order: the same gains, bit for bit. Once a step gives back the same
    // bits (the gains have settled), they are constants.
    float g[4];
    std::copy (gainsAvant, gainsAvant + 4, g);
    bool poses = true;

    for (int j = 0; j < 4; ++j)
    {
        const float pas = g[j] + (cibles[j] - g[j]) * coefGain;
        poses = poses && std::memcmp (&pas, &g[j], sizeof (float)) == 0;
    }

    if (poses)
    {
        const double g0 = g[0], g1 = g[1], g2 = g[2], g3 = g[3];

        for (int i = 0; i < nombre; ++i)
        {
            const double* b = bandes[i];
            cotesApresGain[i][0] = g0 * b[bande (1, 0)];
            cotesApresGain[i][1] = g1 * b[bande (1, 1)];
            cotesApresGain[i][2] = g2 * b[bande (1, 2)];
            cotesApresGain[i][3] = g3 * b[bande (1, 3)];
        }
    }
    else
    {
        for (int i = 0; i < nombre; ++i)
        {
            for (int j = 0; j < 4; ++j)
            {
                g[j] += (cibles[j] - g[j]) * coefGain;
                cotesApresGain[i][j] = g[j] * bandes[i][bande (1, j)];
            }
        }
    }

    if constexpr (mesurer)
        mesurerBandesSegment (nombre);

    if constexpr (ecouter)
    {
        const Poids depart = poidsDepart, voulus = poidsVoulus;
        const bool versNormale = voulus == Poids {};
        double t = avanceEcoute;

        for (int i = 0; i < nombre; ++i)
        {
            t = std::min (t + pasEcoute, 1.0);

            // Back at the normal output, the samples stay as the mixer left them.
            if (t >= 1.0 && versNormale)
                break;

            const double* b = bandes[i];
            const auto p = Poids::entre (depart, voulus, t);
            const double xG = gauche[i], xD = droite[i];
            double milieu = p.milieu * ((xG + xD) * 0.5);
            double cote = p.cote * ((xG - xD) * 0.5);

            for (int j = 0; j < 4; ++j)
            {
                milieu += p.milieux[j] * b[bande (0, j)];
                cote += p.cotes[j] * cotesApresGain[i][j];
            }

            gauche[i] = (float) (milieu + cote);
            droite[i] = (float) (milieu - cote);
        }

        avanceEcoute = t;
    }
}

void Moteur::mesurerBandesSegment (int nombre) noexcept
{
    // x += (v - x) c, four samples in one step: x = a⁴ x + c (a³ v0 + a² v1
    // + a v2 + v3) with a = 1 - c. The same smoothing, but its chain of
    // dependent operations is one multiply and one add per four samples,
    // so that the pass costs what its arithmetic does.
    const double c = coefEnergie, a = 1.0 - c;
    const double a2 = a * a, a3 = a2 * a, a4 = a2 * a2;
    double em[4], es[4], x[4];
    std::copy (std::begin (energieMilieuBande), std::end (energieMilieuBande), em);
    std::copy (std::begin (energieCoteSortie), std::end (energieCoteSortie), es);
    std::copy (std::begin (produitBande), std::end (produitBande), x);

    const int quatres = nombre & ~3;

    for (int i = 0; i < quatres; i += 4)
    {
        for (int j = 0; j < 4; ++j)
        {
            double u[4], v[4], w[4];

            for (int k = 0; k < 4; ++k)
            {
                const double milieu = bandes[i + k][bande (0, j)], cote = cotesApresGain[i + k][j];
                u[k] = milieu * milieu;
                v[k] = cote * cote;
                w[k] = milieu * cote;
            }

            em[j] = a4 * em[j] + c * (((a3 * u[0] + a2 * u[1]) + a * u[2]) + u[3]);
            es[j] = a4 * es[j] + c * (((a3 * v[0] + a2 * v[1]) + a * v[2]) + v[3]);
            x[j] = a4 * x[j] + c * (((a3 * w[0] + a2 * w[1]) + a * w[2]) + w[3]);
        }
    }

    for (int i = quatres; i < nombre; ++i)
    {
        for (int j = 0; j < 4; ++j)
        {
            const double milieu = bandes[i][bande (0, j)], cote = cotesApresGain[i][j];
            em[j] += (milieu * milieu - em[j]) * c;
            es[j] += (cote * cote - es[j]) * c;
            x[j] += (milieu * cote - x[j]) * c;
        }
    }

    std::copy (em, em + 4, energieMilieuBande);
    std::copy (es, es + 4, energieCoteSortie);
    std::copy (x, x + 4, produitBande);
}

bool Moteur::frequencesPosees (const double* logCibles) const noexcept
{
    for (int i = 0; i < 3; ++i)
    {
        const auto& dernier = derniersPas[i];

        // Settled means that the remembered step starts from the current values and leads back to
        // the same frequency, with no redesign pending. After preparer nothing is remembered, so
        // the first block always takes the glide.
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
            // At 48000 Hz a limit at 800 Hz heading for 1600 moves to about 807.4 in one chunk.
            dernier = { frequencesLissees[i], logCibles[i], std::exp (v + (logCibles[i] - v) * coefFrequence) };
        }

        frequencesLissees[i] = dernier.vers;

        // Compared with the last design, not the last step, so small steps add up: from a design
        // at 1000 Hz, 1000.3 changes nothing but 1000.6 redesigns.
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

    for (int b = 0; b < 4 && mesureEnCours; ++b)
    {
        // Lb = M + S', Rb = M - S': Lb Rb = M² - S'², Lb² and Rb² = M² ± 2 M S' + S'².
        const double em = energieMilieuBande[b], es = energieCoteSortie[b], x = produitBande[b];
        const double vb = std::sqrt ((em + 2.0 * x + es) * (em - 2.0 * x + es));
        const double cb = vb > 1e-12 ? std::max (std::min ((em - es) / vb, 1.0), -1.0) : 1.0;
        correlationsBandes[(size_t) b].store ((float) cb, std::memory_order_relaxed);
    }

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
        somme += energieMilieu[b] + energieCote[b] + gains[b] + energieMilieuBande[b] + energieCoteSortie[b] + produitBande[b];

    for (int i = 0; i < 3; ++i)
        if (! std::isfinite (frequencesLissees[i]))
            frequencesLissees[i] = frequencesActives[i];

    if (! std::isfinite (somme))
        remettreAZero();
}

} // namespace orvanel
