#pragma once

#include "RazaduvaRezovu.h"

// The pitch display's panel. For now it draws its background only; the curves and the note panel come
// with the display itself.
class RazaduvaRezovu::Ecran final : public juce::Component, public juce::SettableTooltipClient
{
public:
    Ecran();
    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE (Ecran)
};
