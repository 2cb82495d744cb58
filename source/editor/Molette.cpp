#include "Molette.h"

#include <cmath>

namespace orvanel
{
double crans (const juce::MouseWheelDetails& molette) noexcept
{
    // As the framework's slider reads it: a sideways scroll counts when it is
    // the larger one, and right means up.
    const float brut = std::abs (molette.deltaX) > std::abs (molette.deltaY) ? -molette.deltaX : molette.deltaY;
    const double delta = (double) brut * (molette.isReversed ? -1.0 : 1.0);

    // A wheel's click is 50/256 on Linux and 60/256 on Windows (120 units at
    // half scale); a fast spin can report several at once. A touchpad
    // scrolls smoothly and moves in proportion.
    constexpr double unCran = 50.0 / 256.0;

    if (molette.isSmooth || delta == 0.0)
        return delta / unCran;

    return std::copysign (juce::jmax (1.0, std::round (std::abs (delta) / unCran)), delta);
}

RafaleMolette::RafaleMolette (std::function<void()> debut, std::function<void()> fin)
    : commencer (std::move (debut)), finir (std::move (fin))
{
}

RafaleMolette::~RafaleMolette()
{
    terminer();
}

void RafaleMolette::cran()
{
    if (! ouverte)
    {
        ouverte = true;
        commencer();
    }

    startTimer (PAUSE_MS);
}

void RafaleMolette::terminer()
{
    stopTimer();

    if (ouverte)
    {
        ouverte = false;
        finir();
    }
}

void RafaleMolette::timerCallback()
{
    terminer();
}
}
