// Built with the reference engine's source into a library of its own, at -O0
// and with the reference's namespace renamed (see cmake/Reference.cmake), so
// that both copies live in one test program.

#include "ReferenceLitterale.h"
#include "MoteurReference.h"

namespace oracle
{
struct ReferenceLitterale::Moteur
{
    essais::MoteurReference reference;
};

ReferenceLitterale::ReferenceLitterale() : moteur (std::make_unique<Moteur>()) {}
ReferenceLitterale::~ReferenceLitterale() = default;

void ReferenceLitterale::preparer (double sampleRate)     { moteur->reference.preparer (sampleRate); }

void ReferenceLitterale::traiter (float* gauche, float* droite, int nombre, const orvanel::Reglages& r)
{
    moteur->reference.traiter (gauche, droite, nombre, r);
}

float ReferenceLitterale::correlation() const             { return moteur->reference.correlation; }
float ReferenceLitterale::largeur (int bande) const       { return moteur->reference.largeurs[bande]; }
float ReferenceLitterale::niveau (int bande) const        { return moteur->reference.niveaux[bande]; }
int ReferenceLitterale::dernierPoint() const              { return moteur->reference.dernierPoint; }
}
