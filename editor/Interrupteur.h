#pragma once

#include "RazaduvaRezovu.h"

// The on/off switch of a boolean parameter (PRESERVE). It toggles on a release inside its box only.
// Message thread only.
class RazaduvaRezovu::Interrupteur final : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit Interrupteur (juce::RangedAudioParameter& parametre);
    ~Interrupteur() override;

    void paint (juce::Graphics& g) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    // The box, centred: at most 170 px wide.
    juce::Rectangle<int> boite() const;

    juce::ParameterAttachment attache;
    bool actif = false;
    bool survol = false;

    JUCE_DECLARE_NON_COPYABLE (Interrupteur)
};
