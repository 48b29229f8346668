#include "Ecran.h"

#include "Palette.h"

using brenvik::theme::UNIQUE;

RazaduvaRezovu::Ecran::Ecran() = default;

void RazaduvaRezovu::Ecran::paint (juce::Graphics& g)
{
    const auto zone = getLocalBounds().toFloat();
    g.setGradientFill (
        juce::ColourGradient::vertical (UNIQUE.ecranHaut, 0, UNIQUE.ecranBas, zone.getHeight()));
    g.fillRoundedRectangle (zone, 10);
    g.setColour (UNIQUE.bordure);
    g.drawRoundedRectangle (zone.reduced (0.5f), 10, 1);
}
