#pragma once

#include "RazaduvaRezovu.h"

#include <functional>

// A pill-shaped push button with a text (ALL, SCALE). Message thread only.
class RazaduvaRezovu::Pilule final : public juce::Component, public juce::SettableTooltipClient
{
public:
    // `compacte`: small capitals.
    Pilule (juce::String texte, bool compacte);
    ~Pilule() override;

    void paint (juce::Graphics& g) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent& e) override;

    std::function<void()> surClic;

private:
    juce::String texte;
    bool compacte;
    bool survol = false;

    JUCE_DECLARE_NON_COPYABLE (Pilule)
};
