#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quilmet::theme
{
/** Follows the system's dark-mode setting and calls `rappel` with the new
    flag when it changes. Registered with the desktop for its whole life. */
class Suivi : public juce::DarkModeSettingListener
{
public:
    explicit Suivi (std::function<void (bool)> rappel);
    ~Suivi() override;

    void darkModeSettingChanged() override;

    /** Takes a newly read flag: calls `rappel` when it differs from `sombre`. */
    void appliquer (bool nouveau);

    std::function<void (bool)> rappel;
    bool sombre = false;
};
}
