/*
 * An empty override leaves rotary sliders undrawn, and one function-local static instance serves
 * every caller.
 */
#include "SansDessin.h"

namespace brenvik::theme
{

SansDessin::~SansDessin() = default;

void SansDessin::drawRotarySlider (juce::Graphics&, int, int, int, int, float, float, float, juce::Slider&) {}

SansDessin& sansDessin()
{
    static SansDessin instance;
    return instance;
}

} // namespace brenvik::theme
