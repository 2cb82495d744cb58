/*
 * Runs numbered jobs on several threads and sums up their failures. The threads draw indices from
 * one shared counter, and an exception becomes the text stored at its index. The summary counts
 * the non-empty texts, so sources and failures must share one order.
 */
#include "Lot.h"
#include "Erreurs.h"
#include "Texte.h"

#include <atomic>
#include <thread>

namespace outil
{
std::vector<juce::String> enLot (int nombre, int taches, const std::function<void (int)>& traiter)
{
    std::vector<juce::String> echecs ((size_t) juce::jmax (0, nombre));
    std::atomic<int> prochain { 0 };

    auto travailler = [&]
    {
        for (int i; (i = prochain.fetch_add (1)) < nombre;)
        {
            try
            {
                traiter (i);
            }
            catch (...)
            {
                // An index is drawn once, so no two threads write the same slot and no lock is
                // needed.
                echecs[(size_t) i] = raison (std::current_exception());
            }
        }
    };

    std::vector<std::thread> fils;

    // Starts at 1 because the calling thread works too: 3 files with 8 tasks clamp to 3, so two
    // threads are added.
    for (int t = 1; t < juce::jlimit (1, juce::jmax (1, nombre), taches); ++t)
        fils.emplace_back (travailler);

    travailler();

    for (auto& f : fils)
        f.join();

    return echecs;
}

double maintenant()
{
    return juce::Time::getMillisecondCounterHiRes() / 1000.0;
}

int bilan (const std::vector<Source>& sources, const std::vector<juce::String>& echecs, double debut)
{
    const double secondes = maintenant() - debut;
    int rates = 0;

    for (const auto& e : echecs)
        rates += e.isNotEmpty() ? 1 : 0;

    const int total = (int) sources.size();
    const auto duree = virgule (secondes, 1);
    auto pluriel = [] (int n, const char* mot) { return juce::String (n) + " " + utf8 (mot) + (n > 1 ? "s" : ""); };

    ecrireErreur (pluriel (total, "fichier") + utf8 (" en ") + duree + " s : " + pluriel (total - rates, "réussi")
                  + ", " + juce::String (rates) + utf8 (" en échec"));

    for (size_t i = 0; i < echecs.size(); ++i)
        if (echecs[i].isNotEmpty())
            ecrireErreur ("  " + sources[i].nom + " : " + echecs[i]);

    return rates > 0 ? 1 : 0;
}
}
