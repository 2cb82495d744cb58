#pragma once

#include "Parametres.h"

#include <optional>

namespace orvanel
{
/** Two settings to compare, "A" and "B". The parameters always hold the
    side chosen; the other side waits here. Each switch applies the other
    side's eleven values as one group of host gestures, so a host records
    it as it does a program. Lasts as long as the processor; not part of the
    saved state. Message thread. */
class ComparaisonAB
{
public:
    enum class Cote { a, b };

    Cote actif() const noexcept { return cote; }

    /** Makes `c` the side the parameters hold: keeps what they hold now as
        the side left, then applies `c`'s values. A side never set yet
        starts as a copy of the other, so the first switch changes nothing
        until one side is edited. */
    void choisir (Cote c, juce::AudioProcessorValueTreeState&);

    /** Copies the side in use to the other. */
    void copier (const juce::AudioProcessorValueTreeState&);

private:
    Cote cote = Cote::a;
    std::optional<parametres::Valeurs> autre;
};
}
