#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corla::editeur::theme
{

// For the knobs' sliders: they take the mouse while the knob paints itself.
class SansDessin final : public juce::LookAndFeel_V4
{
public:
    ~SansDessin() override;
    void drawRotarySlider (juce::Graphics&, int, int, int, int, float, float, float, juce::Slider&) override;
};

// The one instance every knob uses.
SansDessin& sansDessin();

} // namespace corla::editeur::theme
