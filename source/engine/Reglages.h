#pragma once

namespace orvanel
{
namespace autostereo
{
    /** The three default crossover frequencies in Hz: the parameters' defaults,
        the fixed split points of the stereo measurement and the band map's reset. */
    inline constexpr float COUPES[3] { 120.0f, 800.0f, 5000.0f };
}

/** One snapshot of the eleven parameter values, as plain (not normalised) values.

    The audio callback fills one per block for the engine; the auto-setting rules
    use one as their working settings; the band map reads one to draw the bands.
*/
struct Reglages
{
    /** Crossover limits in Hz, coupe1 to coupe3, in any order. */
    float coupes[3] { autostereo::COUPES[0], autostereo::COUPES[1], autostereo::COUPES[2] };

    /** Widen amount per band in percent, elargir1 to elargir4. */
    float elargir[4] {};

    /** Narrow-to-mono amount per band in percent, mono1 to mono4. */
    float mono[4] {};
};

} // namespace orvanel
