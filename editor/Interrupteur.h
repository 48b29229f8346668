#pragma once

#include "Fenetre.h"
#include "Survolable.h"

namespace corla::editeur
{

// The on/off switch of a boolean parameter (PRESERVE). It toggles on a release inside its box only.
// Message thread only.
class Fenetre::Interrupteur final : public Survolable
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

} // namespace corla::editeur
