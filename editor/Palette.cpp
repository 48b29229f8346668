/*
 * Builds the window's colours from the brand colours, a few fixed tints, and white and black at
 * various opacities. paletteDe fills a whole Palette and makes UNIQUE during static
 * initialisation; assombri supplies its darker shades, while alphaTextes is for callers that
 * derive a text opacity when they paint.
 */
#include "Palette.h"

#include <cmath>

namespace corla::editeur::theme
{

juce::Colour assombri (juce::Colour c, float k, juce::uint8 alpha)
{
    // A negative k would brighten and could push a component past 255. With k = 0.45, the
    // components (42, 18, 54) of verre become (28, 12, 37).
    const auto composante = [k] (juce::uint8 v) { return static_cast<juce::uint8> (v / (1.0f + k)); };
    return juce::Colour (composante (c.getRed()), composante (c.getGreen()), composante (c.getBlue()), alpha);
}

juce::uint8 alphaTextes (float opacite, float f)
{
    // An opacite of 1 and an f of 0.5 give 127.5, which rounds to 128. The min keeps a product
    // above 1 within the byte; neither factor may be negative.
    return static_cast<juce::uint8> (std::nearbyint (255.0f * std::min (1.0f, opacite * f)));
}

Palette paletteDe (float opaciteTextes)
{
    const juce::Colour blanc{0xffffffff};
    const juce::Colour noir{0xff000000};
    Palette p;
    p.fondControle = corla::editeur::identite::verre.withAlpha (juce::uint8 (0xcc));
    p.bordure = blanc.withAlpha (juce::uint8 (0x21));
    p.contour = blanc.withAlpha (juce::uint8 (0x38));
    p.textePrincipal = juce::Colour (0xfffff6f0);
    p.texteSecondaire = juce::Colour (0xffeedcd6);
    p.texteDiscret = juce::Colour (0xa6fff6f0);
    p.alerte = juce::Colour (0xfff59e0b);
    p.panneauHaut = corla::editeur::identite::verre.withAlpha (juce::uint8 (0xc7));
    p.panneauBas = assombri (corla::editeur::identite::verre, 0.45f, 0xdb);
    p.ecranHaut = assombri (corla::editeur::identite::verre, 0.35f, 0xd6);
    p.ecranBas = assombri (corla::editeur::identite::verre, 0.8f, 0xe6);
    p.noteInterdite = corla::editeur::identite::accentClair.withAlpha (juce::uint8 (0x1a));
    p.notePermise = corla::editeur::identite::accentClair.withAlpha (juce::uint8 (0x33));
    p.courbeEntree = juce::Colour (0xffcdbdc8);
    p.piste = assombri (corla::editeur::identite::verre, 0.6f, 0xff);
    p.toucheBlanche = corla::editeur::identite::toucheTeinte;
    p.toucheNoire = assombri (corla::editeur::identite::verre, 0.7f, 0xff);
    p.contourBlanche = noir.withAlpha (juce::uint8 (0x99));
    p.contourNoire = noir;
    p.nomToucheNoire = juce::Colour (0x8cf4efe4);
    p.toucheSurvolee = blanc.withAlpha (juce::uint8 (0x1f));
    p.toucheVisee = blanc.withAlpha (juce::uint8 (0xe6));
    p.accentClair = corla::editeur::identite::accentClair;
    p.accent = corla::editeur::identite::accent;
    p.etiquetteAuto = corla::editeur::identite::accentClair;
    p.degradeClair = corla::editeur::identite::accentClair;
    p.degradeMoyen = corla::editeur::identite::accent;
    p.degradeFonce = corla::editeur::identite::accentFonce;
    p.voyantEteint = corla::editeur::identite::toucheTeinte;
    p.ombreBouton = noir.withAlpha (juce::uint8 (0x73));
    p.reflet = blanc.withAlpha (juce::uint8 (0x14));
    p.rainureSombre = noir.withAlpha (juce::uint8 (0x66));
    p.rainureMoyenne = noir.withAlpha (juce::uint8 (0x52));
    p.rainureClaire = blanc.withAlpha (juce::uint8 (0x12));
    p.logoTexte = blanc;
    p.logoDebut = corla::editeur::identite::accentClair;
    p.logoFin = corla::editeur::identite::accentFonce;
    p.bulleFond = corla::editeur::identite::verre;
    p.horsCadre = juce::Colour (0xff1a1a22);
    // Stored for alphaTextes callers; the colours above do not depend on it.
    p.opaciteTextes = opaciteTextes;
    return p;
}

// The extern declaration in Palette.h gives this const external linkage; without it the object
// would be local to this file. Static initialisers in other source files must not read it, since
// their order relative to this one is not fixed.
const Palette UNIQUE = paletteDe (1.0f);

} // namespace corla::editeur::theme
