/*
 * Draws and runs a two-state switch bound to one boolean parameter. A release in the box writes
 * the opposite value to the parameter; the attachment's callback then updates actif and asks for a
 * repaint, so the drawing follows the parameter whether the change came from here or from the
 * host. Hit test and drawing share boite(), but paint repeats some of its vertical numbers.
 */
#include "Interrupteur.h"

#include "Palette.h"
#include "Typographie.h"

namespace corla::editeur
{

using theme::police;
using theme::UNIQUE;

namespace
{
// Pixels: in a wider column the box keeps the width of the other controls' boxes, centred.
constexpr int largeurBoiteMax = 170;
} // namespace

Fenetre::Interrupteur::Interrupteur (juce::RangedAudioParameter& parametre)
    : attache (parametre,
               [this] (float valeur)
               {
                   actif = valeur > 0.5f;
                   repaint();
               })
{
    // Calls the lambda above with the current value, so actif is right before the first paint. It
    // belongs in the body: actif is declared after attache, so its own initialiser has run by now
    // and cannot overwrite the result.
    attache.sendInitialUpdate();
}

Fenetre::Interrupteur::~Interrupteur() = default;

juce::Rectangle<int> Fenetre::Interrupteur::boite() const
{
    // A column 200 wide gives a box of 170 starting at x = 15; a column 120 wide gives a box of
    // 120 starting at 0.
    const int tw = std::min (getWidth(), largeurBoiteMax);
    return {(getWidth() - tw) / 2, 24, tw, 34};
}

void Fenetre::Interrupteur::mouseUp (const juce::MouseEvent& e)
{
    if (boite().contains (e.getPosition()))
        attache.setValueAsCompleteGesture (actif ? 0.0f : 1.0f);
}

void Fenetre::Interrupteur::paint (juce::Graphics& g)
{
    const auto& p = UNIQUE;
    const auto b = boite().toFloat();
    const float tx = b.getX();
    const float tw = b.getWidth();

    g.setColour (p.textePrincipal);
    g.setFont (police (11.5f, true).withExtraKerningFactor (theme::crenageCapitales));
    g.drawText ("PRESERVE", juce::Rectangle<int> (0, 0, getWidth(), std::min (getHeight(), 16)),
                juce::Justification::centred, true);

    g.setColour (survol ? p.contour : p.fondControle);
    g.fillRoundedRectangle (b, 7);
    g.setColour (actif ? p.accent.withAlpha (juce::uint8 (0xcc)) : p.contour);
    g.drawRoundedRectangle (tx + 0.5f, 24.5f, std::max (0.0f, tw - 1), 33, 7, 1);

    // 41 is the middle of the box, 24 + 34 / 2. This and the literal 24, 33 and 34 in this method
    // must change together with boite().
    const juce::Point<float> voyant (tx + 20, 41);
    if (actif)
    {
        g.setColour (p.accent.withAlpha (juce::uint8 (0x40)));
        g.fillEllipse (juce::Rectangle<float> (18, 18).withCentre (voyant));
    }
    g.setColour (actif ? p.accent : p.voyantEteint);
    g.fillEllipse (juce::Rectangle<float> (9, 9).withCentre (voyant));

    g.setColour (actif ? p.textePrincipal : p.texteSecondaire);
    g.setFont (police (12, true));
    g.drawText (actif ? "On" : "Off", juce::Rectangle<float> (tx + 34, 24, std::max (0.0f, tw - 34), 34),
                juce::Justification::centredLeft, true);

    g.setColour (actif ? p.accentClair.withAlpha (theme::alphaTextes (p.opaciteTextes, 0.9f))
                       : p.texteDiscret);
    g.setFont (police (10.5f));
    g.drawText (actif ? "le timbre reste naturel" : "le timbre suit la note",
                juce::Rectangle<float> (tx - 20, 63, tw + 40, 13), juce::Justification::centred, true);
}

} // namespace corla::editeur
