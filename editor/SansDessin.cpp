/*
 * Gives sliders a look-and-feel whose rotary drawing is empty, shared through one static instance.
 */
#include "SansDessin.h"

namespace corla::editeur::theme
{

SansDessin::~SansDessin() = default;

void SansDessin::drawRotarySlider (juce::Graphics&, int, int, int, int, float, float, float, juce::Slider&) {}

SansDessin& sansDessin()
{
    static SansDessin instance;
    return instance;
}

} // namespace corla::editeur::theme
