/*
 * Shows a two-way choice as a pill and writes the clicked half to the parameter. The value travels
 * one way round: a click goes to the attachment, whose callback sets index and repaints. Painting
 * then reads index for the lit half and the inherited zoneSurvolee for the hovered one.
 */
#include "Source.h"

#include "Palette.h"
#include "Typographie.h"

namespace corla::editeur
{

using theme::UNIQUE;

namespace
{
const char* const NOMS[2] = {"SCALE", "MIDI"};
} // namespace

Fenetre::Source::Source (juce::RangedAudioParameter& parametre)
    : attache (parametre,
               [this] (float valeur)
               {
                   index = juce::jlimit (0, 1, juce::roundToInt (valeur));
                   repaint();
               })
{
    // index is declared after attache, so its initial 0 is set once attache is built; updating
    // from the body lets the parameter's value replace it.
    attache.sendInitialUpdate();
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

Fenetre::Source::~Source() = default;

int Fenetre::Source::zoneSous (juce::Point<float> p) const
{
    if (!getLocalBounds().toFloat().contains (p))
        return -1;
    // The midpoint belongs to the right half: at a width of 100, x = 50 gives 1.
    return p.x < static_cast<float> (getWidth()) / 2 ? 0 : 1;
}

void Fenetre::Source::mouseDown (const juce::MouseEvent& e)
{
    const int zone = zoneSous (e.position);
    // A press on the half already lit is ignored, so it sends the host no empty gesture.
    if (zone >= 0 && zone != index)
        attache.setValueAsCompleteGesture (static_cast<float> (zone));
}

void Fenetre::Source::paint (juce::Graphics& g)
{
    const auto& p = UNIQUE;
    const juce::Rectangle<float> r (0.5f, 0.5f, std::max (0.0f, static_cast<float> (getWidth()) - 1),
                                    std::max (0.0f, static_cast<float> (getHeight()) - 1));
    const float arrondi = r.getHeight() / 2;
    g.setColour (p.fondControle);
    g.fillRoundedRectangle (r, arrondi);

    const auto moitie = [&r] (int i)
    { return i == 0 ? r.withRight (r.getCentreX()) : r.withLeft (r.getCentreX()); };
    const auto allumee = moitie (index);
    {
        const juce::Graphics::ScopedSaveState etat (g);
        // The whole pill is filled through a clip of one half, which keeps its outer end round and
        // its inner edge straight.
        g.reduceClipRegion (allumee.toNearestInt());
        g.setGradientFill (
            juce::ColourGradient::vertical (p.degradeClair, r.getY(), p.degradeMoyen, r.getBottom()));
        g.fillRoundedRectangle (r, arrondi);
    }
    const int autre = 1 - index;
    // With no zone hovered, zoneSurvolee is −1 and can't equal autre, which is 0 or 1.
    if (zoneSurvolee == autre)
    {
        const juce::Graphics::ScopedSaveState etat (g);
        g.reduceClipRegion (moitie (autre).toNearestInt());
        g.setColour (p.contour);
        g.fillRoundedRectangle (r, arrondi);
    }
    g.setColour (zoneSurvolee == autre ? p.accent : p.contour);
    g.drawRoundedRectangle (r, arrondi, 1);

    g.setFont (theme::police (10, true).withExtraKerningFactor (theme::crenageCapitales));
    for (int i = 0; i < 2; ++i)
    {
        g.setColour (i == index          ? identite::texteSurAccent
                     : zoneSurvolee == i ? p.textePrincipal
                                         : p.texteSecondaire);
        g.drawText (NOMS[i], moitie (i), juce::Justification::centred, false);
    }
}

} // namespace corla::editeur
