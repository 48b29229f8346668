#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corla::editeur::theme
{

// The default sans-serif typeface at `hauteur`, bold when `gras`.
juce::Font police (float hauteur, bool gras = false);
// The default monospaced typeface, for numbers that must not jump as they change; the height is
// limited to 0.1 … 10000.
juce::Font chasse (float hauteur, bool gras = false);
// Small capitals convention: every all-capital caption is spaced out by this kerning factor.
inline constexpr float crenageCapitales = 0.16f;

// "+2,5", "−3", "0,0": rounded to `decimales` places with halves away from zero, the minus sign U+2212,
// no sign for zero, a decimal comma.
juce::String signe (double valeur, int decimales);

// Serves the four embedded faces (sans and mono, regular and bold) for the default typeface names, so
// the window looks the same on every machine whatever fonts it has installed.
class Polices final : public juce::LookAndFeel_V4
{
public:
    Polices();
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

private:
    juce::Typeface::Ptr sans, sansGras, mono, monoGras;
};

// Makes the embedded faces the program's default ones. JUCE resolves every font through the default
// look-and-feel, so this reaches the components of every look-and-feel. Message thread; idempotent.
void installerPolices();

} // namespace corla::editeur::theme
