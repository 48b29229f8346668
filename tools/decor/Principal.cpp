// corla-decor: draws the window's background picture, at twice the window's size, and writes it as a
// baseline JPEG. A diagonal glow from dark violet through magenta to orange, two faint staves, and a
// corrected vocal line stepping between note levels, wobbling a little on each, with a dot per plateau.
// Nothing random: the same file comes out on every run.
//
//   corla-decor editor/decor/decor.jpg

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <iostream>

namespace
{

constexpr int largeur = 2080;
constexpr int hauteur = 1480;
constexpr float pi = juce::MathConstants<float>::pi;

void peindreFond (juce::Graphics& g)
{
    juce::ColourGradient degrade (juce::Colour (0xff12071a), 0, 0, juce::Colour (0xffef7d3e), largeur,
                                  hauteur, false);
    degrade.addColour (0.45, juce::Colour (0xff4a1048));
    degrade.addColour (0.72, juce::Colour (0xffa82a62));
    g.setGradientFill (degrade);
    g.fillAll();

    // A darker veil from the top keeps the header's text readable.
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0x80080410), 0,
                                                       juce::Colour (0x00080410), hauteur * 0.45f));
    g.fillAll();
}

// Two staves of five thin lines; y of their middle lines as fractions of the height.
void peindrePortees (juce::Graphics& g)
{
    g.setColour (juce::Colours::white.withAlpha (0.07f));
    for (float milieu : {0.30f, 0.70f})
        for (int ligne = -2; ligne <= 2; ++ligne)
            g.fillRect (0.0f, hauteur * milieu + ligne * 26.0f, static_cast<float> (largeur), 2.0f);
}

// The vocal line: eight plateaus at note levels, joined by quick eased glides.
void peindreLigne (juce::Graphics& g)
{
    const float niveaux[] = {0.64f, 0.56f, 0.60f, 0.47f, 0.52f, 0.40f, 0.44f, 0.34f};
    constexpr int n = 8;
    const float pas = static_cast<float> (largeur) / n;
    constexpr float glissade = 90.0f;

    const auto y = [&] (float x)
    {
        const int i = juce::jlimit (0, n - 1, static_cast<int> (x / pas));
        float niveau = niveaux[i];
        const float dansPlateau = x - i * pas;
        if (i > 0 && dansPlateau < glissade)
        {
            const float t = dansPlateau / glissade;
            niveau = niveaux[i - 1] + (niveaux[i] - niveaux[i - 1]) * (0.5f - 0.5f * std::cos (pi * t));
        }
        // The sung wobble around each note, fading in after the glide.
        const float vibrato =
            5.0f * std::sin (x * 0.045f) * juce::jlimit (0.0f, 1.0f, (dansPlateau - glissade) / 120.0f);
        return niveau * hauteur + vibrato;
    };

    juce::Path ligne;
    ligne.startNewSubPath (0, y (0));
    for (float x = 4; x <= largeur; x += 4)
        ligne.lineTo (x, y (x));

    const juce::ColourGradient rosePeche (juce::Colour (0xffffc8dc), 0, 0, juce::Colour (0xffffc29a), largeur,
                                          0, false);
    for (const auto& [epaisseur, alpha] : {std::pair{34.0f, 0.06f}, {16.0f, 0.12f}, {5.0f, 0.85f}})
    {
        auto trait = rosePeche;
        trait.multiplyOpacity (alpha);
        g.setGradientFill (trait);
        g.strokePath (ligne, juce::PathStrokeType (epaisseur, juce::PathStrokeType::curved,
                                                   juce::PathStrokeType::rounded));
    }

    g.setGradientFill (rosePeche);
    for (int i = 0; i < n; ++i)
    {
        const float x = i * pas + pas * 0.6f;
        g.fillEllipse (juce::Rectangle<float> (16, 16).withCentre ({x, y (x)}));
    }
}

} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: corla-decor <output.jpg>\n";
        return 2;
    }
    juce::Image image (juce::Image::RGB, largeur, hauteur, true);
    {
        juce::Graphics g (image);
        peindreFond (g);
        peindrePortees (g);
        peindreLigne (g);
    }

    const juce::File sortie = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    sortie.deleteFile();
    juce::FileOutputStream flux (sortie);
    juce::JPEGImageFormat jpeg;
    jpeg.setQuality (0.82f);
    if (!flux.openedOk() || !jpeg.writeImageToStream (image, flux))
    {
        std::cerr << "corla-decor: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
