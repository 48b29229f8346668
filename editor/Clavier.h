#pragma once

#include "RazaduvaRezovu.h"

// The allowed-notes keyboard's place in the window; its keys come with the keyboard itself.
class RazaduvaRezovu::Clavier final : public juce::Component, public juce::SettableTooltipClient
{
public:
    Clavier() = default;

private:
    JUCE_DECLARE_NON_COPYABLE (Clavier)
};
