#pragma once

#include "engine/Ecoute.h"

#include <atomic>
#include <cstdint>

/** The listening the window asks for, read by the audio callback at every
    block: one atomic word, so a block never sees half a change. */
class EcouteEnCours
{
public:
    void poser (const orvanel::Ecoute& e) noexcept
    {
        mot.store ((std::uint32_t) (e.solo & orvanel::Ecoute::TOUTES_LES_BANDES)
                       | (std::uint32_t) signalConnu ((std::uint32_t) e.signal) << 4 | (e.mono ? 1u << 6 : 0u),
                   std::memory_order_relaxed);
    }

    orvanel::Ecoute lire() const noexcept
    {
        const auto m = mot.load (std::memory_order_relaxed);
        orvanel::Ecoute e;
        e.solo = (std::uint8_t) (m & orvanel::Ecoute::TOUTES_LES_BANDES);
        e.signal = signalConnu ((m >> 4) & 3u);
        e.mono = (m & (1u << 6)) != 0;
        return e;
    }

    /** Back to the normal output (the window closes), through the engine's fade. */
    void finir() noexcept { poser ({}); }

private:
    /** A value that names no signal is the whole output: it never spills
        into the other fields, nor reads back as a mode the window cannot name. */
    static orvanel::Ecoute::Signal signalConnu (std::uint32_t valeur) noexcept
    {
        return valeur <= (std::uint32_t) orvanel::Ecoute::Signal::milieuSeul ? (orvanel::Ecoute::Signal) valeur
                                                                             : orvanel::Ecoute::Signal::tout;
    }

    std::atomic<std::uint32_t> mot { 0 };
};
