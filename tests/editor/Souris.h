#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A synthetic mouse event on `composant` at `position` (its own coordinates), for driving controls
// without a display.
inline juce::MouseEvent evenement (juce::Component& composant, juce::Point<float> position,
                                   juce::ModifierKeys touches = juce::ModifierKeys::leftButtonModifier,
                                   juce::Point<float> depart = {}, int clics = 1)
{
    const auto maintenant = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, touches,
                             juce::MouseInputSource::defaultPressure, 0, 0, 0, 0, &composant, &composant,
                             maintenant, depart, maintenant, clics, position != depart);
}
