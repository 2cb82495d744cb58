#include "RapportRatios.h"

#include "engine/JeuInstructions.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

int main (int argc, char** argv)
{
    // The processors measured here join the link like any instance: on ports
    // of their own, never the default ones.
    setenv ("QUILMET_PORT_ESSAI", "52710", 1);

   #if defined (__x86_64__)
    std::string jeu = "x86-64";
    __builtin_cpu_init();
    if (__builtin_cpu_supports ("avx2")) jeu += " avx2";
    if (__builtin_cpu_supports ("fma")) jeu += " fma";
    if (__builtin_cpu_supports ("avx512f")) jeu += " avx512f";
    benchmark::AddCustomContext ("jeu_instructions", jeu);
   #endif
    benchmark::AddCustomContext ("noyau_moteur", orvanel::nomDuJeu (orvanel::jouable (orvanel::JeuInstructions::avx512)));

    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    RapportRatios rapport;
    benchmark::RunSpecifiedBenchmarks (&rapport);
    benchmark::Shutdown();
    return 0;
}
