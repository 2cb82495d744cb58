#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace outil
{
/** A buffered output stream over a file descriptor it does not own. The
    writers that use it report a failure as "false" at best; this stream
    keeps the first system error (an errno value), so that the caller can
    say why, even for what a writer's destructor wrote last. */
class FluxDescripteur final : public juce::OutputStream
{
public:
    FluxDescripteur (int descripteur, int& premiereErreur);
    ~FluxDescripteur() override;

    void flush() override;
    bool setPosition (juce::int64 nouvellePosition) override;
    juce::int64 getPosition() override { return position; }
    bool write (const void* donnees, size_t nombre) override;

private:
    bool vider();

    const int descripteur;
    int& erreur;
    std::vector<char> tampon;
    juce::int64 position = 0;
};
}
