#pragma once

#include "RazaduvaRezovu.h"
#include "Survolable.h"

// The on/off switch of a boolean parameter (PRESERVE). It toggles on a release inside its box only.
// Message thread only.
class RazaduvaRezovu::Interrupteur final : public Survolable
{
public:
    explicit Interrupteur (juce::RangedAudioParameter& parametre);
    ~Interrupteur() override;

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    // The box, centred: at most 170 px wide.
    juce::Rectangle<int> boite() const;

    juce::ParameterAttachment attache;
    bool actif = false;

    JUCE_DECLARE_NON_COPYABLE (Interrupteur)
};
