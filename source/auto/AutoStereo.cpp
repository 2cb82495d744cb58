#include "AutoStereo.h"
#include "Decoupe.h"
#include "Regles.h"

#include "engine/Cellule.h"
#include "engine/Moteur.h"

#include <cmath>
#include <memory>

namespace orvanel::autostereo
{
namespace
{
    /** Lower-case band names of the summary text ("aigus" is plural there). */
    const char* const NOMS[4] { "grave", "bas-médium", "haut-médium", "aigus" };

    // The accented literals need an explicit UTF-8 conversion, because juce::String's plain const
    // char* constructor expects ASCII.
    juce::String utf8 (const char* texte) { return juce::String::fromUTF8 (texte); }

    struct Bande
    {
        // Wanted side-to-mid energy ratio in dB, on the same scale as Mesure::rapportDb.
        double cible;
        const char* elargir;
        const char* mono;
    };

    // Upper bands 1..3 (index 0 unused: band 0 always goes to mono).
    constexpr Bande BANDES[4] {
        { 0.0, "elargir1", "mono1" },
        { -7.0, "elargir2", "mono2" },
        { -8.4, "elargir3", "mono3" },
        { -9.5, "elargir4", "mono4" },
    };

    // Both caps are percentages. In juger they are reached about 6 dB away from the target, where
    // the side signal would have to be doubled or halved.
    constexpr float PLAFOND_ELARGIR = 100.0f;
    constexpr float PLAFOND_MONO = 50.0f;

    /** Runs a copy of the capture through a fresh engine with the working
        settings, in blocks of 1024, and measures it again without its first
        100 ms, where the engine settles. */
    Mesure simuler (const juce::AudioBuffer<float>& capture, double sampleRate, const Reglages& travail)
    {
        // The engine writes its output over its input, so it gets a copy and the capture stays
        // intact for a second pass.
        juce::AudioBuffer<float> copie (capture);
        auto moteur = std::make_unique<Moteur>();
        moteur->preparer (sampleRate);

        for (int debut = 0; debut < copie.getNumSamples(); debut += 1024)
        {
            const int n = std::min (1024, copie.getNumSamples() - debut);
            // Channel 1 is used without a check: the capture must have two channels, which
            // proposerReglages ensures before any simulation.
            moteur->traiter (copie.getWritePointer (0, debut), copie.getWritePointer (1, debut), n, travail);
        }

        moteur.reset();
        return mesurer (copie, sampleRate, (int) (0.1 * sampleRate));
    }

    /** One check pass: moves each widened or narrowed band's amount towards
        its target, never across to the other direction. True if anything changed. */
    bool verifier (const juce::AudioBuffer<float>& capture, double sampleRate,
                   const Verdict* verdicts, Reglages& travail)
    {
        const auto m = simuler (capture, sampleRate, travail);
        bool change = false;

        for (int k = 1; k <= 3; ++k)
        {
            // Only bands that juger gave an amount are corrected; empty, nearly mono and already
            // suitable bands stay as they are.
            if (verdicts[k] != Verdict::elargi && verdicts[k] != Verdict::resserre)
                continue;

            const double d = BANDES[k].cible - m.rapportDb[k];

            if (std::abs (d) < 0.5)
                continue;

            // The remaining error in dB becomes an amplitude factor on the present side gain. With
            // a gain of 1.41 and 1 dB still missing, n is about 1.58, which makes a widening of 58
            // %.
            const double n = std::pow (10.0, d / 20.0) * Moteur::gainCote (travail.elargir[k], travail.mono[k]);
            // If a widened band now needs n below 1, montant returns 0 instead of letting it turn
            // into a narrowing; the next line does the same the other way round.
            const float e = verdicts[k] == Verdict::elargi ? montant (n - 1.0, PLAFOND_ELARGIR) : 0.0f;
            const float mo = verdicts[k] == Verdict::resserre ? montant (1.0 - n, PLAFOND_MONO) : 0.0f;

            // montant returns whole percentages, so half a point separates a real change from
            // none. A band already held at its cap therefore does not ask for another pass.
            if (std::abs (e - travail.elargir[k]) >= 0.5f || std::abs (mo - travail.mono[k]) >= 0.5f)
            {
                travail.elargir[k] = e;
                travail.mono[k] = mo;
                change = true;
            }
        }

        return change;
    }

    juce::String resume (const Reglages& travail, bool stereo)
    {
        auto texte = utf8 ("Grave en mono sous 120 Hz");
        juce::StringArray phrases;

        for (int k = 1; k <= 3; ++k)
        {
            const juce::String suffixe = k == 3 ? "s" : "";

            if (travail.elargir[k] > 0.5f)
                phrases.add (utf8 (NOMS[k]) + utf8 (" élargi") + suffixe + " de " + juce::String (std::lround (travail.elargir[k])) + " %");
            else if (travail.mono[k] > 0.5f)
                phrases.add (utf8 (NOMS[k]) + utf8 (" resserré") + suffixe + " de " + juce::String (std::lround (travail.mono[k])) + " %");
        }

        // This covers a one-channel capture and also a two-channel one whose upper bands are all
        // empty or nearly mono.
        if (! stereo)
            return texte + utf8 (" ; piste mono : rien à élargir");

        if (phrases.isEmpty())
            return texte + utf8 (" ; le reste a déjà la largeur des mix pros");

        return texte + ", " + phrases.joinIntoString (", ");
    }

    /** The exact left-right correlation from the mid and side sums, with
        L = M + S and R = M - S: sum LR = M2 - S2, and sum L2 * sum R2 =
        (M2 + S2)^2 - (2 MS)^2, taken as a product so that nothing cancels
        before it must. */
    double correlationDe (double m2, double s2, double ms) noexcept
    {
        const double a = m2 + s2, b = 2.0 * ms;
        const double gauche = a + b, droite = a - b;

        // Below these, what is left of the quieter side is rounding in the
        // differences above, not sound; and 0/0 must not reach the output.
        // Written so that a NaN sum also lands here.
        if (! (a > 1e-30 && gauche > 1e-10 * a && droite > 1e-10 * a))
            return 1.0;

        const double r = (m2 - s2) / std::sqrt (gauche * droite);
        return std::isfinite (r) ? juce::jlimit (-1.0, 1.0, r) : 1.0;
    }
}

//==============================================================================
double cibleDb (int bande) noexcept { return BANDES[bande].cible; }

// Converts a fraction to a whole percentage between 0 and plafond: 0.4125 gives 41, and a negative
// fraction gives 0.
float montant (double x, float plafond) noexcept
{
    if (x * 100.0 < 0.0)
        return 0.0f;

    return (float) std::round (std::min ((double) plafond, x * 100.0));
}

// Compares one upper band with its target and stores the needed amount in travail. The tolerance
// is uneven, from 1 dB below to 3 dB above: with a target of -7, ratios from -8 to -4 are left
// alone.
Verdict juger (int bande, double rapportDb, double part, Reglages& travail) noexcept
{
    const double t = BANDES[bande].cible;

    if (part < 1e-5)
        return Verdict::vide;

    // Must come before the widening test: a band at -30 dB with a target of -7 would otherwise get
    // the full 100 %.
    if (rapportDb < -20.0)
        return Verdict::quasiMono;

    if (rapportDb < t - 1.0)
    {
        // Ratios are energies in dB, so dividing by 20 gives the gain for the side amplitude. At
        // -10 dB for a target of -7, 10^(3/20) is 1.41, hence 41 %.
        travail.elargir[bande] = montant (std::pow (10.0, (t - rapportDb) / 20.0) - 1.0, PLAFOND_ELARGIR);
        return Verdict::elargi;
    }

    if (rapportDb > t + 3.0)
    {
        // At -3 dB for a target of -7, the side must fall to 0.63 of its level, hence 37 %.
        travail.mono[bande] = montant (1.0 - std::pow (10.0, (t - rapportDb) / 20.0), PLAFOND_MONO);
        return Verdict::resserre;
    }

    return Verdict::juste;
}

//==============================================================================
Mesureur::Mesureur (double sampleRate, int i) noexcept : milieu (sampleRate), cote (sampleRate), ignorer (i) {}

void Mesureur::ajouter (const juce::AudioBuffer<float>& buffer, int nombre) noexcept
{
    if (nombre <= 0 || buffer.getNumChannels() == 0)
        return;

    const float* gauche = buffer.getReadPointer (0);
    const float* droite = buffer.getNumChannels() > 1 ? buffer.getReadPointer (1) : gauche;
    double bandesMilieu[4], bandesCote[4];

    for (int i = 0; i < nombre; ++i, ++vues)
    {
        const double g = gauche[i], d = droite[i];

        // A sample that is not a number would make every later energy NaN:
        // such frames are left out, as if they were not there.
        if (! std::isfinite (g + d))
            continue;

        milieu.separer ((g + d) * 0.5, bandesMilieu);
        cote.separer ((g - d) * 0.5, bandesCote);

        if (vues >= ignorer)
        {
            for (int k = 0; k < 4; ++k)
            {
                energieMilieu[k] += bandesMilieu[k] * bandesMilieu[k];
                energieCote[k] += bandesCote[k] * bandesCote[k];
                croise[k] += bandesMilieu[k] * bandesCote[k];
            }
        }
    }
}

Mesure Mesureur::resultat() const noexcept
{
    Mesure m;
    double total = 0.0;

    for (int k = 0; k < 4; ++k)
        total += energieMilieu[k] + energieCote[k];

    for (int k = 0; k < 4; ++k)
    {
        m.part[k] = total > 0.0 ? (energieMilieu[k] + energieCote[k]) / total : 0.0;

        // A NaN energy fails every "above" test, like silence.
        if (energieCote[k] > 1e-30)
            m.rapportDb[k] = energieMilieu[k] > 1e-30
                                 ? juce::jlimit (-300.0, 60.0, 10.0 * std::log10 (energieCote[k] / energieMilieu[k]))
                                 : 60.0;
        else
            m.rapportDb[k] = -300.0;

        m.correlation[k] = correlationDe (energieMilieu[k], energieCote[k], croise[k]);
    }

    return m;
}

Mesure mesurer (const juce::AudioBuffer<float>& buffer, double sampleRate, int ignorer)
{
    Mesureur m (sampleRate, ignorer);
    m.ajouter (buffer, buffer.getNumSamples());
    return m.resultat();
}

quilmet::autoreglage::Resultat proposerReglages (const juce::AudioBuffer<float>& capture, double sampleRate)
{
    quilmet::autoreglage::Resultat resultat;

    if (capture.getNumSamples() < 1 || capture.getNumChannels() < 1)
    {
        resultat.erreur = utf8 ("je n'ai rien entendu");
        return resultat;
    }

    // The measurement points are the default crossovers; band 0 always goes mono.
    Reglages travail;
    travail.mono[0] = 100.0f;

    // Bands start as empty, so a one-channel capture keeps stereo false and gets no widening or
    // narrowing.
    Verdict verdicts[4] { Verdict::vide, Verdict::vide, Verdict::vide, Verdict::vide };
    bool stereo = false;

    if (capture.getNumChannels() > 1)
    {
        const auto m = mesurer (capture, sampleRate, 0);

        for (int k = 1; k <= 3; ++k)
        {
            verdicts[k] = juger (k, m.rapportDb[k], m.part[k], travail);
            stereo = stereo || verdicts[k] == Verdict::juste || verdicts[k] == Verdict::elargi
                            || verdicts[k] == Verdict::resserre;
        }

        // At most two corrections: the second simulates the amounts the first one changed, and is
        // skipped when nothing moved.
        if (verifier (capture, sampleRate, verdicts, travail))
            verifier (capture, sampleRate, verdicts, travail);
    }

    resultat.valeurs = {
        { "coupe1", COUPES[0] }, { "coupe2", COUPES[1] }, { "coupe3", COUPES[2] },
        { "elargir1", 0.0f }, { "mono1", 100.0f },
    };

    for (int k = 1; k <= 3; ++k)
    {
        // Both amounts are listed even when one is 0, so applying the proposal also replaces an
        // earlier setting in the opposite direction.
        resultat.valeurs.emplace_back (BANDES[k].elargir, travail.elargir[k]);
        resultat.valeurs.emplace_back (BANDES[k].mono, travail.mono[k]);
    }

    resultat.texte = resume (travail, stereo);
    return resultat;
}
}
