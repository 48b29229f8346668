/*
 * Draws a rounded push button and calls surClic when the mouse is released inside it. The owner
 * assigns surClic after construction; the button itself keeps no pressed or selected state, and
 * its look depends on survol and compacte.
 */
#include "Pilule.h"

#include "Palette.h"
#include "Typographie.h"

namespace corla::editeur
{

using theme::UNIQUE;

Fenetre::Pilule::Pilule (juce::String texteAffiche, bool styleCompact)
    : texte (std::move (texteAffiche)), compacte (styleCompact)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

Fenetre::Pilule::~Pilule() = default;

void Fenetre::Pilule::mouseUp (const juce::MouseEvent& e)
{
    // A release outside the bounds cancels the click. surClic is tested because calling an empty
    // std::function throws.
    if (getLocalBounds().contains (e.getPosition()) && surClic)
        surClic();
}

void Fenetre::Pilule::paint (juce::Graphics& g)
{
    const juce::Rectangle<float> r (0.5f, 0.5f, std::max (0.0f, static_cast<float> (getWidth()) - 1),
                                    std::max (0.0f, static_cast<float> (getHeight()) - 1));
    g.setColour (survol ? UNIQUE.contour : UNIQUE.fondControle);
    // A radius of half the height makes the ends semicircles: a button 24 high gives a rectangle
    // of 23 and a radius of 11.5.
    g.fillRoundedRectangle (r, r.getHeight() / 2);
    g.setColour (survol ? UNIQUE.accent : UNIQUE.contour);
    g.drawRoundedRectangle (r, r.getHeight() / 2, 1);
    g.setFont (compacte ? theme::police (10, true).withExtraKerningFactor (theme::crenageCapitales)
                        : theme::police (12.5f, true));
    g.setColour (survol ? UNIQUE.textePrincipal : UNIQUE.texteSecondaire);
    g.drawText (texte, getLocalBounds(), juce::Justification::centred, true);
}

} // namespace corla::editeur
