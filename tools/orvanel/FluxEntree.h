#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace outil
{
/** An input stream over a file opened without waiting, and kept only when
    it is a regular file: a FIFO or a device put in a file's place after
    its name was checked is refused, never waited on. Reads at a position
    of its own (pread), so the descriptor is never shared state. */
class FluxEntree final : public juce::InputStream
{
public:
    /** Nothing when the file cannot be opened or is not a regular file. */
    static std::unique_ptr<FluxEntree> ouvrir (const juce::File& fichier);
    ~FluxEntree() override;

    juce::int64 getTotalLength() override { return taille; }
    bool isExhausted() override { return position >= taille; }
    int read (void* destination, int nombre) override;
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 nouvellePosition) override;

private:
    FluxEntree (int descripteur, juce::int64 taille);

    const int descripteur;
    const juce::int64 taille;
    juce::int64 position = 0;
};
}
