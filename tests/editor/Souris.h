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

// The Linux message loop's single step, which JUCE's own dispatch loop calls; modal loops, which would
// expose it, are off in this build.
namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

// Delivers the messages controls posted to themselves (a text field's Enter and Escape arrive so), as
// the message loop would; no test runs one.
inline void distribuerMessages()
{
    for (int n = 0; n < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++n)
    {
    }
}
