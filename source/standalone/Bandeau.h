#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace orvanel::autonome
{
/** The strip above the plug-in's window that says the input is muted, with
    a button to the audio settings. Its button never takes the keyboard: a
    Tab or a Return meant for the window must not open a dialog. */
class Bandeau final : public juce::Component
{
public:
    explicit Bandeau (std::function<void()> ouvrirReglages);

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr int HAUTEUR = 30;

    juce::Label texte;
    juce::TextButton bouton;
};
}
