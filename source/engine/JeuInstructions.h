#pragma once

#include <initializer_list>

namespace orvanel
{
/** The vector instruction sets the engine has kernels for. */
enum class JeuInstructions
{
    portable,   // baseline x86-64 (SSE2) or any other CPU
    avx2,
    avx512      // AVX-512 F, VL and DQ
};

/** Whether this CPU runs the given set. */
inline bool disponible (JeuInstructions jeu) noexcept
{
   #if defined (__x86_64__) && (defined (__GNUC__) || defined (__clang__))
    __builtin_cpu_init();

    switch (jeu)
    {
        case JeuInstructions::avx512:
            return __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl")
                && __builtin_cpu_supports ("avx512dq");
        case JeuInstructions::avx2:
            return __builtin_cpu_supports ("avx2");
        case JeuInstructions::portable:
            return true;
    }

    return false;
   #else
    return jeu == JeuInstructions::portable;
   #endif
}

/** `voulu` if this CPU runs it, otherwise the widest set below it that it runs. */
inline JeuInstructions jouable (JeuInstructions voulu) noexcept
{
    for (const auto jeu : { JeuInstructions::avx512, JeuInstructions::avx2 })
        if (jeu <= voulu && disponible (jeu))
            return jeu;

    return JeuInstructions::portable;
}

/** The set's name as the benchmarks and tests print it. */
inline const char* nomDuJeu (JeuInstructions jeu) noexcept
{
    switch (jeu)
    {
        case JeuInstructions::avx512:   return "avx512";
        case JeuInstructions::avx2:     return "avx2";
        case JeuInstructions::portable: return "portable";
    }

    return "?";
}
}
