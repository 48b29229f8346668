#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdlib>

// Pixels of `image` inside `zone` (1× coordinates) whose colour is within `ecart` of `couleur` on each
// channel.
inline int pixelsProches (const juce::Image& image, juce::Rectangle<int> zone, juce::Colour couleur,
                          int ecart = 24)
{
    int n = 0;
    for (int y = zone.getY(); y < zone.getBottom(); ++y)
        for (int x = zone.getX(); x < zone.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            n += std::abs (p.getRed() - couleur.getRed()) <= ecart &&
                 std::abs (p.getGreen() - couleur.getGreen()) <= ecart &&
                 std::abs (p.getBlue() - couleur.getBlue()) <= ecart;
        }
    return n;
}

// Pixels of `image` inside `zone` brighter than `seuil` on every channel: light text on the dark window.
inline int pixelsClairs (const juce::Image& image, juce::Rectangle<int> zone, int seuil = 150)
{
    int n = 0;
    for (int y = zone.getY(); y < zone.getBottom(); ++y)
        for (int x = zone.getX(); x < zone.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            n += p.getRed() > seuil && p.getGreen() > seuil && p.getBlue() > seuil;
        }
    return n;
}
