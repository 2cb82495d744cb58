#pragma once

#include <cstdint>

namespace orvanel
{
/** What the user is listening to, besides the settings: monitoring only. It
    is never a parameter, never saved, never sent over the link, and the
    engine reaches it by fading over about 5 ms.

    With `Ecoute {}` (or every band soloed) the output is the engine's normal
    output, bit for bit.
*/
struct Ecoute
{
    /** The signal heard after the engine. */
    enum class Signal : std::uint8_t
    {
        tout,         // the output as it is
        cotesSeuls,   // only its side: L = S, R = -S
        milieuSeul    // only its mid: L = R = M
    };

    /** Bit b set: band b (0 = lowest) is soloed; what is heard is the soloed
        bands' mid plus their side as the engine sets it. 0 (or all four
        bits): no solo. */
    std::uint8_t solo = 0;

    Signal signal = Signal::tout;

    /** L = R = (L + R) / 2 of what the above gives. */
    bool mono = false;

    static constexpr std::uint8_t TOUTES_LES_BANDES = 0b1111;

    /** Whether the output is the normal one. */
    bool neutre() const noexcept
    {
        const auto bandes = solo & TOUTES_LES_BANDES;
        return (bandes == 0 || bandes == TOUTES_LES_BANDES) && signal == Signal::tout && ! mono;
    }

    bool operator== (const Ecoute& autre) const noexcept
    {
        return (solo & TOUTES_LES_BANDES) == (autre.solo & TOUTES_LES_BANDES) && signal == autre.signal && mono == autre.mono;
    }

    bool operator!= (const Ecoute& autre) const noexcept { return ! operator== (autre); }
};

} // namespace orvanel
