#pragma once

#include "engine/JeuInstructions.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace essais
{
/** A test run once for each kernel the engine has. A kernel this CPU cannot
    run is reported as skipped, by name, never silently left out: the test
    script lets only the skips it lists pass. */
class ParNoyau : public ::testing::TestWithParam<orvanel::JeuInstructions>
{
protected:
    void SetUp() override
    {
        if (! orvanel::disponible (GetParam()))
            GTEST_SKIP() << "ce processeur ne sait pas exécuter le noyau " << orvanel::nomDuJeu (GetParam());
    }

    orvanel::JeuInstructions jeu() const { return GetParam(); }
};

inline const auto tousLesNoyaux = ::testing::Values (orvanel::JeuInstructions::avx512,
                                                     orvanel::JeuInstructions::avx2,
                                                     orvanel::JeuInstructions::portable);

inline std::string nomDuNoyau (const ::testing::TestParamInfo<orvanel::JeuInstructions>& info)
{
    return orvanel::nomDuJeu (info.param);
}
}

namespace orvanel
{
/** How GoogleTest names a kernel in its output. */
inline void PrintTo (JeuInstructions jeu, std::ostream* sortie) { *sortie << nomDuJeu (jeu); }
}
