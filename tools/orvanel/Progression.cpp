/*
 * Draws and redraws one status line on stderr while work is reported from several threads. The
 * public methods that report take the lock, update the counters and call the private drawing
 * methods, which take none because the mutex is not recursive. Whether a line was ever drawn
 * decides if messages erase and redraw it, and if the destructor ends it.
 */
#include "Progression.h"
#include "Chemins.h"

#include <cstdio>
#include <unistd.h>

namespace outil
{
Progression::Progression (double secondes, int nombreDeFichiers, bool silencieux)
    : total (secondes), fichiers (nombreDeFichiers), actif (! silencieux && ::isatty (STDERR_FILENO) != 0)
{
}

Progression::~Progression()
{
    const std::lock_guard<std::mutex> garde (verrou);

    if (affichee)
    {
        // avancer may have skipped the latest figures, so they are drawn once more before the
        // newline.
        afficher();
        std::fputc ('\n', stderr);
    }
}

void Progression::avancer (double secondes)
{
    const std::lock_guard<std::mutex> garde (verrou);
    faits += secondes;

    // Ten updates a second are plenty for the eye and cost nothing.
    const double maintenant = juce::Time::getMillisecondCounterHiRes();

    if (actif && maintenant - dernierAffichage >= 100.0)
    {
        dernierAffichage = maintenant;
        afficher();
    }
}

void Progression::fichierTermine()
{
    const std::lock_guard<std::mutex> garde (verrou);
    ++termines;

    if (actif)
        afficher();
}

void Progression::ecrire (const juce::String& ligne)
{
    const std::lock_guard<std::mutex> garde (verrou);
    effacer();
    std::fprintf (stderr, "%s\n", lisible (ligne.toStdString()).toRawUTF8());

    if (affichee)
        afficher();

    std::fflush (stderr);
}

void Progression::effacer()
{
    if (affichee)
        std::fputs ("\r\033[K", stderr);
}

void Progression::afficher()
{
    constexpr int LARGEUR = 30;
    // The seconds are summed chunk by chunk: the last ulp must not keep the bar at 99 %.
    const double part = total > 0.0 ? juce::jlimit (0.0, 1.0, faits / total + 1e-9) : 1.0;
    const double secondes = (juce::Time::getMillisecondCounterHiRes() - debut) / 1000.0;
    const double vitesse = secondes > 0.0 ? faits / secondes : 0.0;

    char barre[LARGEUR + 1];
    // Truncated: 50 s done of 200 give a part of 0.25, 7 marks out of 30 and 25 %; done in 2 s,
    // that is x25.
    const int pleins = (int) (part * LARGEUR);

    for (int i = 0; i < LARGEUR; ++i)
        barre[i] = i < pleins ? '#' : '.';

    barre[LARGEUR] = 0;
    std::fprintf (stderr, "\r[%s] %3d %%  x%.0f", barre, (int) (part * 100.0), vitesse);

    if (fichiers > 0)
        std::fprintf (stderr, "  %d/%d fichiers", termines, fichiers);

    // Clears what a longer earlier line left.
    std::fputs ("\033[K", stderr);
    std::fflush (stderr);
    affichee = true;
}
}
