#pragma once

#include "RazaduvaRezovu.h"

// A choice box's place in the window (KEY, SCALE); the box itself comes with the other controls.
class RazaduvaRezovu::Choix final : public juce::Component, public juce::SettableTooltipClient
{
public:
    Choix() = default;

private:
    JUCE_DECLARE_NON_COPYABLE (Choix)
};
