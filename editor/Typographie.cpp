/*
 * Builds fonts from JUCE's default typeface names and formats signed numbers for display. The
 * names lead to the embedded faces once installerPolices has made Polices the default
 * look-and-feel; until then, the look-and-feel already in place resolves them.
 */
#include "Typographie.h"

#include "PolicesIntegrees.h"

#include <cmath>

namespace corla::editeur::theme
{

juce::Font police (float hauteur, bool gras)
{
    return juce::Font (hauteur, gras ? juce::Font::bold : juce::Font::plain);
}

juce::Font chasse (float hauteur, bool gras)
{
    // The style name matters later: getTypefaceForFont tells the two monospaced faces apart by
    // isBold.
    return juce::Font (juce::Font::getDefaultMonospacedFontName(), gras ? "Bold" : "Regular",
                       juce::jlimit (0.1f, 10000.0f, hauteur));
}

juce::String signe (double valeur, int decimales)
{
    const double m = std::pow (10.0, decimales);
    const double x = valeur * m;
    // The largest double below one half: halves still round away from zero (x.5 + 0.49999999999999994
    // rounds to the next integer), while 0.49999999999999994 itself is not pushed up to 1.
    const double r = std::trunc (x + 0.49999999999999994 * (x > 0 ? 1.0 : x < 0 ? -1.0 : 0.0)) / m;
    juce::String chiffres = decimales > 0 ? juce::String (std::abs (r), decimales).replaceCharacter ('.', ',')
                                          : juce::String (static_cast<juce::int64> (std::abs (r)));
    // The sign is taken from the rounded value: −0.04 at one decimal rounds to zero and shows
    // "0,0" without a minus.
    if (r > 0)
        return "+" + chiffres;
    if (r < 0)
        return juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92")) + chiffres;
    return chiffres;
}

namespace
{
juce::Typeface::Ptr face (const char* donnees, int taille)
{
    return juce::Typeface::createSystemTypefaceFor (donnees, static_cast<size_t> (taille));
}
} // namespace

Polices::Polices()
    : sans (face (polices::DejaVuSans_ttf, polices::DejaVuSans_ttfSize)),
      sansGras (face (polices::DejaVuSansBold_ttf, polices::DejaVuSansBold_ttfSize)),
      mono (face (polices::DejaVuSansMono_ttf, polices::DejaVuSansMono_ttfSize)),
      monoGras (face (polices::DejaVuSansMonoBold_ttf, polices::DejaVuSansMonoBold_ttfSize))
{
}

juce::Typeface::Ptr Polices::getTypefaceForFont (const juce::Font& font)
{
    if (font.getTypefaceName() == juce::Font::getDefaultSansSerifFontName())
        return font.isBold() ? sansGras : sans;
    if (font.getTypefaceName() == juce::Font::getDefaultMonospacedFontName())
        return font.isBold() ? monoGras : mono;
    // A font that asks for a typeface by any other name still gets JUCE's usual lookup.
    return juce::LookAndFeel_V4::getTypefaceForFont (font);
}

void installerPolices()
{
    // Static because JUCE keeps a reference to the default look-and-feel without owning it.
    static Polices polices;
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &polices)
        return;
    juce::LookAndFeel::setDefaultLookAndFeel (&polices);
    // Faces resolved before this point (a host's or the stand-alone window's) would otherwise stay cached.
    juce::Typeface::clearTypefaceCache();
}

} // namespace corla::editeur::theme
