/*
 * Draws the logo from three SVG path strings. They are parsed once into shared paths; a call
 * copies these, transforms the copies to the requested size and place, then fills the icon with a
 * gradient and the wordmark with a flat colour. Distances derive from taille, so the proportions
 * hold at any size.
 */
#include "Logo.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace corla::editeur
{

namespace
{

// Capsules 7 units wide with round ends of radius 3.5; y grows downwards. Three uneven bars, then six
// level ones: a sung line reaching its note.
const char* const BARRES = "M4.5 53.5L4.5 86.5A3.5 3.5 0 0 0 11.5 86.5L11.5 53.5A3.5 3.5 0 0 0 4.5 53.5Z"
                           "M15 33.5L15 86.5A3.5 3.5 0 0 0 22 86.5L22 33.5A3.5 3.5 0 0 0 15 33.5Z"
                           "M25.5 57.5L25.5 86.5A3.5 3.5 0 0 0 32.5 86.5L32.5 57.5A3.5 3.5 0 0 0 25.5 57.5Z"
                           "M36 43.5L36 86.5A3.5 3.5 0 0 0 43 86.5L43 43.5A3.5 3.5 0 0 0 36 43.5Z"
                           "M46.5 43.5L46.5 86.5A3.5 3.5 0 0 0 53.5 86.5L53.5 43.5A3.5 3.5 0 0 0 46.5 43.5Z"
                           "M57 43.5L57 86.5A3.5 3.5 0 0 0 64 86.5L64 43.5A3.5 3.5 0 0 0 57 43.5Z"
                           "M67.5 43.5L67.5 86.5A3.5 3.5 0 0 0 74.5 86.5L74.5 43.5A3.5 3.5 0 0 0 67.5 43.5Z"
                           "M78 43.5L78 86.5A3.5 3.5 0 0 0 85 86.5L85 43.5A3.5 3.5 0 0 0 78 43.5Z"
                           "M88.5 43.5L88.5 86.5A3.5 3.5 0 0 0 95.5 86.5L95.5 43.5A3.5 3.5 0 0 0 88.5 43.5Z";

// Short capsules above bars 3, 5 and 7.
const char* const REPERES = "M36 27.5L36 29.5A3.5 3.5 0 0 0 43 29.5L43 27.5A3.5 3.5 0 0 0 36 27.5Z"
                            "M57 30.5L57 32.5A3.5 3.5 0 0 0 64 32.5L64 30.5A3.5 3.5 0 0 0 57 30.5Z"
                            "M78 32.5L78 33.5A3.5 3.5 0 0 0 85 33.5L85 32.5A3.5 3.5 0 0 0 78 32.5Z";

// "Corla" in font units: baseline at y = 0, capitals 750 high, strokes 150 wide, built from circles and
// bars (a C open on the right, rings for o and a, a stem with a quarter-ring shoulder for r).
const char* const MARQUE =
    "M658.2 -640.2A375 375 0 1 0 658.2 -109.8L552.1 -215.9A225 225 0 1 1 552.1 -534.1Z"
    "M1298 -280A280 280 0 1 1 738 -280A280 280 0 1 1 1298 -280Z"
    "M1148 -280A130 130 0 1 0 888 -280A130 130 0 1 0 1148 -280Z"
    "M1368 0L1368 -310A250 250 0 0 1 1618 -560L1668 -560L1668 -410L1618 -410A100 100 0 0 0 1518 -310L1518 0Z"
    "M1738 0L1738 -780L1888 -780L1888 0Z"
    "M2518 -280A280 280 0 1 1 1958 -280A280 280 0 1 1 2518 -280Z"
    "M2368 -280A130 130 0 1 0 2108 -280A130 130 0 1 0 2368 -280Z"
    "M2368 -560L2518 -560L2518 0L2368 0Z";

struct Traces
{
    juce::Path barres = juce::Drawable::parseSVGPath (BARRES);
    juce::Path reperes = juce::Drawable::parseSVGPath (REPERES);
    // The rings of o and a are two circles drawn in opposite directions, so the path's default
    // non-zero winding leaves the inner one empty. Even-odd filling would also cut out the area
    // where the stem of a overlaps its ring.
    juce::Path marque = juce::Drawable::parseSVGPath (MARQUE);
};

const Traces& lesTraces()
{
    // Parsed on the first call and then kept; a caller copies a path before transforming it.
    static const Traces traces;
    return traces;
}

} // namespace

void dessinerLogo (juce::Graphics& g, juce::Point<float> p, float taille, juce::Colour couleurTexte,
                   float opaciteTexte, juce::Colour couleurDebut, juce::Colour couleurFin)
{
    const auto& traces = lesTraces();
    const float s = 1.5f * taille / 80.0f;
    // Brings the point (4.5, 50) of the path units onto p, 4.5 being the left edge of the first
    // bar. For taille = 15, s is 0.28125 and the icon is 91 * s = 25.6 px wide.
    const auto versIcone = juce::AffineTransform::translation (-4.5f, -50.0f).scaled (s).translated (p);
    auto barres = traces.barres;
    auto reperes = traces.reperes;
    barres.applyTransform (versIcone);
    reperes.applyTransform (versIcone);

    // Joint bounds of bars and markers, taken after the transform, so that one gradient runs
    // across both.
    juce::Rectangle<float> u;
    for (const auto* chemin : {&barres, &reperes})
        if (!chemin->getBounds().isEmpty())
            u = u.isEmpty() ? chemin->getBounds() : u.getUnion (chemin->getBounds());

    const juce::Graphics::ScopedSaveState etat (g);
    g.setGradientFill (
        juce::ColourGradient (couleurDebut, u.getBottomLeft(), couleurFin, u.getTopRight(), false));
    g.setOpacity (1.0f);
    g.fillPath (barres);
    g.setOpacity (0.38f);
    g.fillPath (reperes);

    auto marque = traces.marque;
    // The C's left edge lies at 18 font units; the last term cancels it, which makes the visible
    // gap after the icon 0.35 * taille. For taille = 15 the scale is 0.02 and the C starts 25.6 +
    // 5.25 = 30.8 px to the right of p.x. The baseline sits half a capital height below p.y.
    marque.applyTransform (juce::AffineTransform::scale (taille / 750.0f)
                               .translated (p.x + largeurIcone * s + 0.35f * taille - 18.0f * taille / 750.0f,
                                            p.y + taille / 2.0f));
    // Capped because a float above 255 does not fit the cast below: an opaque colour with a factor
    // of 2 gives 510, then 255.
    const float alpha = std::min (255.0f, std::round (couleurTexte.getFloatAlpha() * 255.0f * opaciteTexte));
    g.setOpacity (1.0f);
    g.setColour (couleurTexte.withAlpha (static_cast<juce::uint8> (alpha)));
    g.fillPath (marque);
}

} // namespace corla::editeur
