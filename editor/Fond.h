#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace corla::editeur::decor
{

// The window's background: the embedded picture, covering the window, with the drop shadows of the
// panels baked in. Rendered once per device pixel size and zone list, so a paint costs one blit: the
// blurred shadows are the expensive part. Message thread only.
class Fond
{
public:
    struct Zone
    {
        juce::Rectangle<float> rectangle;
        float rayon = 0.0f;
    };

    // `donnees` (an encoded picture of `taille` bytes) must outlive the object.
    Fond (const void* donnees, int taille);

    // Replaces the shadowed zones; the next drawing rebuilds the cache.
    void poserZones (std::vector<Zone> nouvelles);
    // Draws the background over (0, 0, largeur, hauteur).
    void dessiner (juce::Graphics& g, int largeur, int hauteur);

    // The cached background at device pixel size; invalid until the first drawing.
    const juce::Image& cache() const noexcept { return rendu; }

private:
    void rendre (int pw, int ph, float echelle);

    const void* donnees;
    int taille;
    juce::Image source;
    juce::Image rendu;
    std::vector<Zone> zones;
};

} // namespace corla::editeur::decor
