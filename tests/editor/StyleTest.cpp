// The window's shared style: number texts, derived colours, font limits and faces, the logo and the
// background cache.
#include "Fond.h"
#include "Logo.h"
#include "Palette.h"
#include "Typographie.h"

#include <gtest/gtest.h>

namespace
{

using namespace corla::editeur::theme;

TEST (Style, SigneRoundsHalvesAwayFromZeroWithTheMinusSignAndADecimalComma)
{
    const juce::String moins = juce::String::fromUTF8 ("\xe2\x88\x92");
    // A value that rounds to zero loses its sign, so -0.04 and -0.0 give a bare zero, while -0.05
    // with one decimal is half a tenth and goes out to one tenth. The double just below 0.5 must
    // give 0: adding 0.5 and taking the floor would give 1, because the sum itself rounds up to 1.
    const struct
    {
        double valeur;
        int decimales;
        juce::String attendu;
    } cas[] = {{2.46, 1, "+2,5"},
               {-3.0, 0, moins + "3"},
               {0.04, 1, "0,0"},
               {-0.04, 1, "0,0"},
               {-0.05, 1, moins + "0,1"},
               {12.0, 0, "+12"},
               {0.5, 0, "+1"},
               {-0.0, 0, "0"},
               {0.49999999999999994, 0, "0"},
               {-12.0, 1, moins + "12,0"}};
    for (const auto& c : cas)
        EXPECT_EQ (signe (c.valeur, c.decimales), c.attendu) << c.valeur << " with " << c.decimales;
}

TEST (Style, DarkenedColoursTruncateTheirComponentsAndTextAlphasRoundHalvesToEven)
{
    // 11 / 1.6 = 6.875 and 200 / 1.6 = 125: truncated, not rounded; the alpha is replaced.
    EXPECT_EQ (assombri (juce::Colour (0xff0bc80b), 0.6f, 0x40).getARGB(), 0x40067d06u);
    EXPECT_EQ (assombri (juce::Colour (0x00ffffff), 0.0f, 0xff).getARGB(), 0xffffffffu);

    // Halves to even: 127.5 gives 128 (80), 229.5 gives 230 (E6); never above 255.
    EXPECT_EQ (alphaTextes (1.0f, 0.5f), 0x80);
    EXPECT_EQ (alphaTextes (1.0f, 0.9f), 0xe6);
    EXPECT_EQ (alphaTextes (2.0f, 0.9f), 0xff);
}

TEST (Style, FontsAreTheEmbeddedFacesAndTheMonospacedHeightIsLimited)
{
    installerPolices();
    const struct
    {
        juce::Font font;
        const char* famille;
        const char* style;
    } cas[] = {{police (12), "DejaVu Sans", "Book"},
               {police (12, true), "DejaVu Sans", "Bold"},
               {chasse (12), "DejaVu Sans Mono", "Book"},
               {chasse (12, true), "DejaVu Sans Mono", "Bold"}};
    for (const auto& c : cas)
    {
        // The face the font resolves to is checked, not the name it asked for, so a substitution
        // by another font shows.
        const auto face = c.font.getTypefacePtr();
        ASSERT_NE (face, nullptr);
        EXPECT_EQ (face->getName(), c.famille);
        EXPECT_EQ (face->getStyle(), c.style);
    }
    // A height outside 0.1 to 10000 is brought to the nearer limit.
    EXPECT_FLOAT_EQ (chasse (0.05f).getHeight(), 0.1f);
    EXPECT_FLOAT_EQ (chasse (20000.0f).getHeight(), 10000.0f);
}

TEST (Style, LogoIconAndWordmarkKeepTheirProportions)
{
    // At capital height 15 the icon is 91 × 0.28125 = 25.6 px wide, the wordmark starts 0.35 × 15 =
    // 5.25 px after it and its capitals span 15 px centred on the level line. Drawn 4× larger to measure.
    constexpr float zoom = 4.0f;
    juce::Image image (juce::Image::ARGB, 400, 120, true);
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (zoom));
        corla::editeur::dessinerLogo (g, {0, 15}, 15, juce::Colours::white, 1, juce::Colours::red,
                                      juce::Colours::blue);
    }
    std::vector<int> colonnes;
    int haut = image.getHeight(), bas = 0;
    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt (x, y).getAlpha() > 128)
            {
                if (colonnes.empty() || colonnes.back() != x)
                    colonnes.push_back (x);
                // The wordmark's capital C: the first letter right of the icon (the bars are 4 px apart).
                if (x > 120 && x < 185)
                {
                    haut = std::min (haut, y);
                    bas = std::max (bas, y);
                }
            }
    ASSERT_FALSE (colonnes.empty());
    EXPECT_EQ (colonnes.front(), 0);
    const auto trou =
        std::adjacent_find (colonnes.begin(), colonnes.end(), [] (int a, int b) { return b > a + 8; });
    ASSERT_NE (trou, colonnes.end());
    EXPECT_NEAR (*trou + 1, 25.6f * zoom, 1.5f) << "icon width";
    EXPECT_NEAR (*(trou + 1), (25.6f + 5.25f) * zoom, 1.5f) << "gap before the wordmark";
    EXPECT_NEAR (haut, (15 - 7.5f) * zoom, 1.5f);
    EXPECT_NEAR (bas + 1, (15 + 7.5f) * zoom, 1.5f);
}

// Paints the background into an image of the window's size times `echelle`, as a screen of that scale
// would.
void peindre (corla::editeur::decor::Fond& fond, float echelle)
{
    juce::Image ecran (juce::Image::ARGB, juce::roundToInt (1040 * echelle), juce::roundToInt (740 * echelle),
                       true);
    juce::Graphics g (ecran);
    g.addTransform (juce::AffineTransform::scale (echelle));
    fond.dessiner (g, 1040, 740);
}

TEST (Style, TheBackgroundIsCachedAtDevicePixelSizeAndRebuiltOnlyForNewZones)
{
    const char pasUneImage[] = "not a picture";
    corla::editeur::decor::Fond fond (pasUneImage, sizeof (pasUneImage));
    fond.poserZones ({{{16, 56, 1008, 226}, 10}});

    for (const float echelle : {2.0f, 1.0f})
    {
        peindre (fond, echelle);
        const auto cache = fond.cache();
        EXPECT_EQ (cache.getWidth(), juce::roundToInt (1040 * echelle));
        EXPECT_EQ (cache.getHeight(), juce::roundToInt (740 * echelle));
        // An undecodable picture leaves the plain colour, with the shadows on it.
        const int x = juce::roundToInt (4 * echelle);
        EXPECT_EQ (cache.getPixelAt (x, x).getARGB(), 0xff1a1a22u);
        EXPECT_NE (
            cache.getPixelAt (juce::roundToInt (500 * echelle), juce::roundToInt (290 * echelle)).getARGB(),
            0xff1a1a22u);

        peindre (fond, echelle);
        EXPECT_EQ (fond.cache(), cache) << "repainted at the same size: no rebuild";
        fond.poserZones ({{{16, 290, 1008, 84}, 10}});
        peindre (fond, echelle);
        EXPECT_NE (fond.cache(), cache) << "new zones: rebuilt";
    }
}

} // namespace
