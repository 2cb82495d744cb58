#include "Suivi.h"

namespace quilmet::theme
{
Suivi::Suivi (std::function<void (bool)> r)
    : rappel (std::move (r)), sombre (juce::Desktop::getInstance().isDarkModeActive())
{
    juce::Desktop::getInstance().addDarkModeSettingListener (this);
}

Suivi::~Suivi()
{
    juce::Desktop::getInstance().removeDarkModeSettingListener (this);
}

void Suivi::darkModeSettingChanged()
{
    // Where the system keeps no "AppleInterfaceStyle" setting (here), the
    // framework's own query gives the flag.
    appliquer (juce::Desktop::getInstance().isDarkModeActive());
}

void Suivi::appliquer (bool nouveau)
{
    if (nouveau == sombre)
        return;

    sombre = nouveau;

    if (rappel)
        rappel (nouveau);
}
}
