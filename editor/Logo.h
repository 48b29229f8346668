#pragma once

#include <juce_graphics/juce_graphics.h>

namespace corla::editeur
{

// The logo: an icon of nine bars (a corrected pitch line settling on its note) followed by the
// wordmark. The icon starts at `p`, whose y is the level line of the bars; `taille` is the wordmark's
// capital height, its capitals centred on p.y. Message thread (the paths are built on first use).
void dessinerLogo (juce::Graphics& g, juce::Point<float> p, float taille, juce::Colour couleurTexte,
                   float opaciteTexte, juce::Colour couleurDebut, juce::Colour couleurFin);

// Width of the icon in path units, from its left edge: 9 bars of 7 units, 10.5 units apart.
inline constexpr float largeurIcone = 91.0f;

} // namespace corla::editeur
