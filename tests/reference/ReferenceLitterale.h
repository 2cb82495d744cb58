#pragma once

#include "engine/Reglages.h"

#include <memory>

namespace oracle
{
/** The reference engine compiled a second time without any optimisation,
    so that it computes exactly what its source says: the check that the
    optimised reference, the engine's oracle, is not changed by its compiler. */
class ReferenceLitterale
{
public:
    ReferenceLitterale();
    ~ReferenceLitterale();

    void preparer (double sampleRate);
    void traiter (float* gauche, float* droite, int nombre, const orvanel::Reglages&);

    float correlation() const;
    float largeur (int bande) const;
    float niveau (int bande) const;
    int dernierPoint() const;

private:
    struct Moteur;
    std::unique_ptr<Moteur> moteur;
};
}
