#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <utility>
#include <vector>

namespace orvanel
{
/** Display names of the four bands, lowest first (UTF-8). */
inline constexpr const char* NOMS_BANDES[4] { "Grave", "Bas-médium", "Haut-médium", "Aigu" };

namespace parametres
{
    inline constexpr int NOMBRE_COUPES = 3;
    inline constexpr int NOMBRE_BANDES = 4;
    inline constexpr int NOMBRE = NOMBRE_COUPES + 2 * NOMBRE_BANDES;

    /** Range of each crossover limit in Hz, coupe1 to coupe3. */
    inline constexpr float COUPE_MIN[NOMBRE_COUPES] { 30.0f, 100.0f, 500.0f };
    inline constexpr float COUPE_MAX[NOMBRE_COUPES] { 2000.0f, 8000.0f, 16000.0f };

    /** The eleven plain values, in the order of ids(). */
    using Valeurs = std::array<float, NOMBRE>;

    /** IDs, with a 0-based index: idCoupe (0) is "coupe1". */
    juce::String idCoupe (int index);
    juce::String idElargir (int bande);
    juce::String idMono (int bande);

    /** The eleven IDs in registration order: coupe1..3, then elargir and mono band by band. */
    const juce::StringArray& ids();

    /** The eleven display names, in the same order. */
    const juce::StringArray& noms();

    /** The complete parameter layout, filled in registration order. */
    juce::AudioProcessorValueTreeState::ParameterLayout creerDisposition();

    /** The range of the parameter with this ID, with its mapping and snap. */
    juce::NormalisableRange<float> plage (const juce::String& id);

    /** What the parameter holds after being set to `valeur`: clamped, mapped
        to its normalised position and back, and snapped, as a host's setting. */
    float ajuster (const juce::String& id, float valeur);

    /** Whether two sets of values are the same setting: each within a
        millionth of its normalised range, what mapping a value there and
        back (as a host or a saved state does) may move it. */
    bool memes (const Valeurs&, const Valeurs&);

    /** Sets each (ID, plain value) as one complete gesture, begin, set, end,
        as a move of a control would: the host records one undoable,
        automatable edit per value. Values are clamped to their range; unknown
        IDs and values that are not numbers are skipped. Message thread. */
    void poserEnGestes (juce::AudioProcessorValueTreeState&, const std::vector<std::pair<juce::String, float>>& valeurs);
}

} // namespace orvanel
