/*
 * Desktop notifications and outside calls meet in changer(), which drops repeated values;
 * construction records the current appearance without calling back.
 */
#include "Suivi.h"

namespace brenvik::theme
{

Suivi::Suivi (std::function<void (bool)> rappelInstalle)
    : rappel (std::move (rappelInstalle)), sombre (juce::Desktop::getInstance().isDarkModeActive())
{
    juce::Desktop::getInstance().addDarkModeSettingListener (this);
}

Suivi::~Suivi()
{
    juce::Desktop::getInstance().removeDarkModeSettingListener (this);
}

void Suivi::darkModeSettingChanged()
{
    changer (juce::Desktop::getInstance().isDarkModeActive());
}

void Suivi::changer (bool nouveau)
{
    if (nouveau == sombre)
        return;
    // Stored before the callback, so code it runs already sees the new value.
    sombre = nouveau;
    if (rappel)
        rappel (nouveau);
}

} // namespace brenvik::theme
