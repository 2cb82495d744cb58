#include "Progression.h"

#include <cstdio>
#include <unistd.h>

namespace outil
{
Progression::Progression (juce::int64 t, double sampleRate, bool silencieux)
    : total (t), frequence (sampleRate), actif (! silencieux && ::isatty (STDERR_FILENO) != 0)
{
}

Progression::~Progression()
{
    if (actif && derniers > 0)
    {
        afficher (derniers);
        std::fputc ('\n', stderr);
    }
}

void Progression::avancer (juce::int64 faits)
{
    derniers = faits;

    // Ten updates a second are plenty for the eye and cost nothing.
    const double maintenant = juce::Time::getMillisecondCounterHiRes();

    if (actif && maintenant - dernierAffichage >= 100.0)
    {
        dernierAffichage = maintenant;
        afficher (faits);
    }
}

void Progression::afficher (juce::int64 faits)
{
    constexpr int LARGEUR = 30;
    const double part = total > 0 ? juce::jlimit (0.0, 1.0, (double) faits / (double) total) : 1.0;
    const double secondes = (juce::Time::getMillisecondCounterHiRes() - debut) / 1000.0;
    const double vitesse = secondes > 0.0 ? ((double) faits / frequence) / secondes : 0.0;

    char barre[LARGEUR + 1];
    const int pleins = (int) (part * LARGEUR);

    for (int i = 0; i < LARGEUR; ++i)
        barre[i] = i < pleins ? '#' : '.';

    barre[LARGEUR] = 0;
    std::fprintf (stderr, "\r[%s] %3d %%  x%.0f", barre, (int) (part * 100.0), vitesse);
    std::fflush (stderr);
}
}
