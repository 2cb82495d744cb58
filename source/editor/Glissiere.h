#pragma once

#include "Molette.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace orvanel
{
/** The framework's horizontal slider, driven the way the band sliders are:
    a left press puts the value under the mouse and a drag follows it, Shift
    or Ctrl ten times finer; double-click or Alt-click resets it; each notch of
    the wheel moves it one step of the parameter's range per hundred, ten
    times finer with Shift or Ctrl, one host gesture per burst; the right
    button opens the value menu and the middle one does nothing.

    The slider stays bound to its parameter by the framework's attachment;
    what it cannot see (the wheel's burst, a reset) it brackets in gestures
    on the parameter itself. */
class Glissiere final : public juce::Slider
{
public:
    explicit Glissiere (juce::RangedAudioParameter&);
    ~Glissiere() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    /** Sets `valeur` as one complete gesture, when it changes anything. */
    void poser (double valeur);

    /** The value a press at `x` puts, on the drawn track. */
    double valeurEn (int x);

    /** Told of every press, before it acts (the owner closes its field). */
    std::function<void()> onPresse;

    /** Opens the field for typing the value (set by the owner). */
    std::function<void()> saisir;

    /** Shows the right button's menu (under the mouse; a test looks at it instead). */
    std::function<void (juce::PopupMenu)> montrerMenu;

    juce::RangedAudioParameter& parametre;

private:
    double parDefaut() const;
    void fixer (double valeur);

    RafaleMolette molette;
    double debutMolette = 0.0, cransMolette = 0.0;

    bool enGlisse = false, fin = false, relatif = false;
    int xAncre = 0, source = -1;   // where and by which pointer the slider is held
    double valeurAncre = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Glissiere)
};
}
