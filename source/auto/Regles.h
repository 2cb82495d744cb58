#pragma once

#include "engine/Reglages.h"

namespace orvanel::autostereo
{
/** What the first measurement decides for an upper band. */
enum class Verdict
{
    juste,      // already inside its window: left as is
    elargi,     // too narrow: gets a widen amount
    resserre,   // too wide: gets a mono amount
    quasiMono,  // side more than 20 dB below mid: left as is
    vide        // almost no energy, or a one-channel input: left as is
};

/** Target side-to-mid ratio in dB of upper band 1..3 (the width of a typical
    professional mix). The window runs from 1 dB below it to 3 dB above. */
double cibleDb (int bande) noexcept;

/** The amount function: 0 below zero, else min(plafond, 100 x) rounded half away from zero. */
float montant (double x, float plafond) noexcept;

/** Judges upper band 1..3 from its first measurement and writes the first
    estimate of its amounts into `travail`. */
Verdict juger (int bande, double rapportDb, double part, Reglages& travail) noexcept;
}
