#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace orvanel
{
/** Notches of a wheel event: one per click of a wheel (whatever size the
    platform gives it), a fraction for a touchpad's smooth scrolling; up or
    to the right is positive. */
double crans (const juce::MouseWheelDetails&) noexcept;

/** Whether Shift or Ctrl asks for ten times finer steps. */
inline bool reglageFin (const juce::ModifierKeys& touches) noexcept
{
    return touches.isShiftDown() || touches.isCtrlDown();
}

/** What a step, a notch or a pixel of drag is worth when `touches` ask for fine steps. */
inline double pasFin (const juce::ModifierKeys& touches) noexcept
{
    return reglageFin (touches) ? 0.1 : 1.0;
}

/** A burst of wheel notches as one host gesture: `commencer` runs at the
    first notch, `finir` once the wheel has rested for a moment (or at
    `terminer`, when a click or the window's closing cuts the burst short). */
class RafaleMolette final : private juce::Timer
{
public:
    RafaleMolette (std::function<void()> commencer, std::function<void()> finir);
    ~RafaleMolette() override;

    /** Called at each notch: opens the burst if none is open, and pushes its end back. */
    void cran();

    /** Closes the burst now, if one is open. */
    void terminer();

    bool enCours() const noexcept { return ouverte; }

    /** How long the wheel rests before the gesture ends. */
    static constexpr int PAUSE_MS = 400;

private:
    void timerCallback() override;

    std::function<void()> commencer, finir;
    bool ouverte = false;
};
}
