/*
 * Draws the window's background from a cached bitmap that already contains the picture and the
 * panel shadows. Drawing rebuilds that bitmap when it is missing or its pixel size no longer
 * matches; setting new zones just drops it. The decoded picture is kept apart, so a rebuild does
 * not decode it again.
 */
#include "Fond.h"

#include "Palette.h"

#include <cmath>

namespace corla::editeur::decor
{

Fond::Fond (const void* donneesImage, int tailleImage) : donnees (donneesImage), taille (tailleImage) {}

void Fond::poserZones (std::vector<Zone> nouvelles)
{
    zones = std::move (nouvelles);
    rendu = {};
}

void Fond::dessiner (juce::Graphics& g, int largeur, int hauteur)
{
    // A 1040 × 740 window at scale 1.5 needs a 1560 × 1110 bitmap. Scales under 1 are treated as
    // 1.
    const float echelle = std::max (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const int pw = juce::roundToInt (static_cast<float> (largeur) * echelle);
    const int ph = juce::roundToInt (static_cast<float> (hauteur) * echelle);
    if (pw < 1 || ph < 1)
        return;
    if (!rendu.isValid() || rendu.getWidth() != pw || rendu.getHeight() != ph)
        rendre (pw, ph, echelle);

    const juce::Graphics::ScopedSaveState etat (g);
    g.setOpacity (1.0f);
    g.drawImageTransformed (rendu, juce::AffineTransform::scale (static_cast<float> (largeur) / pw,
                                                                 static_cast<float> (hauteur) / ph));
}

void Fond::rendre (int pw, int ph, float echelle)
{
    // Keyed by the data's address in the image cache, so a reopened window does not decode again.
    if (!source.isValid())
        source = juce::ImageCache::getFromMemory (donnees, taille);

    // The pixels start uninitialised (false), which relies on the fill, or an opaque picture
    // covering the bitmap, to overwrite them.
    rendu = juce::Image (juce::Image::ARGB, pw, ph, false);
    juce::Graphics g (rendu);
    const int sw = source.getWidth();
    const int sh = source.getHeight();
    if (source.isValid() && sw > 0 && sh > 0)
    {
        // Cover the whole image, centred, cropping what overflows.
        const float f = std::max (static_cast<float> (pw) / sw, static_cast<float> (ph) / sh);
        g.drawImageTransformed (
            source, juce::AffineTransform::scale (f).translated ((pw - sw * f) / 2.0f, (ph - sh * f) / 2.0f));
    }
    else
    {
        g.fillAll (corla::editeur::theme::UNIQUE.horsCadre);
    }

    // Added after the picture, which is placed in device pixels; the zones are in window
    // coordinates and need the scale.
    g.addTransform (juce::AffineTransform::scale (echelle));
    const juce::DropShadow ombre (juce::Colours::black.withAlpha (juce::uint8 (0x6b)), 20, {0, 6});
    for (const auto& zone : zones)
    {
        juce::Path forme;
        forme.addRoundedRectangle (zone.rectangle, zone.rayon);
        ombre.drawForPath (g, forme);
    }
}

} // namespace corla::editeur::decor
