/*
 * Gathers times per item by benchmark name while results arrive, then prints the variants against
 * their baselines once all have run.
 */
#include "RapportRatios.h"

#include <cstdio>

void RapportRatios::ReportRuns (const std::vector<Run>& runs)
{
    ConsoleReporter::ReportRuns (runs);

    for (const auto& run : runs)
    {
        // With --benchmark_repetitions the median stands for the benchmark.
        const bool mediane = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";

        // Single iterations of a repeated benchmark are skipped, since they share the run name
        // under which its median is stored.
        if (! mediane && (run.run_type != Run::RT_Iteration || run.repetitions > 1))
            continue;

        const auto items = run.counters.find ("items_per_second");

        // A zero rate is left out because it is the divisor here; 200 million items per second
        // becomes 5 ns.
        if (items != run.counters.end() && items->second.value > 0)
            mesures[run.run_name.str()] = 1e9 / items->second.value;
    }
}

void RapportRatios::Finalize()
{
    ConsoleReporter::Finalize();

    std::printf ("\n%-50s %14s %14s %8s\n", "variante", "ns/élément", "référence", "ratio");

    for (const auto& [nom, ns] : mesures)
    {
        // "BM_x/variante/args" against "BM_x/reference/args" (args may be absent).
        const auto premier = nom.find ('/');

        if (premier == std::string::npos)
            continue;

        // Without args, find returns npos, which min turns into the name's length, so the tail
        // taken for the lookup is empty.
        const auto second = std::min (nom.find ('/', premier + 1), nom.size());

        const auto variante = nom.substr (premier + 1, second - premier - 1);

        if (variante == "reference")
            continue;

        const auto reference = mesures.find (nom.substr (0, premier) + "/reference" + nom.substr (second));

        if (reference == mesures.end())
            continue;

        std::printf ("%-50s %14.2f %14.2f %8.3f\n", nom.c_str(), ns, reference->second, ns / reference->second);
    }
}
