#pragma once

#include <juce_graphics/juce_graphics.h>

// Brand colours: every palette entry is made from these.
namespace corla::editeur::identite
{
inline const juce::Colour accentClair{0xffffc29a};
inline const juce::Colour accent{0xffff8a4c};
inline const juce::Colour accentFonce{0xffe0532a};
// Text on an accent-filled surface (lit keys, the Auto button after Auto).
inline const juce::Colour texteSurAccent{0xff2a0a12};
inline const juce::Colour verre{0xff2a1236};
inline const juce::Colour toucheTeinte{0xff4a2a4e};
} // namespace corla::editeur::identite

namespace corla::editeur::theme
{

// The window's colours. There is one palette: the window looks the same in light and dark appearance.
struct Palette
{
    juce::Colour fondControle, bordure, contour, textePrincipal, texteSecondaire, texteDiscret, alerte;
    juce::Colour panneauHaut, panneauBas, ecranHaut, ecranBas, noteInterdite, notePermise, courbeEntree;
    juce::Colour piste, toucheBlanche, toucheNoire, contourBlanche, contourNoire, nomToucheNoire;
    juce::Colour toucheSurvolee, toucheVisee, accentClair, accent, etiquetteAuto;
    juce::Colour degradeClair, degradeMoyen, degradeFonce, voyantEteint, ombreBouton, reflet;
    juce::Colour rainureSombre, rainureMoyenne, rainureClaire, logoTexte, logoDebut, logoFin, bulleFond;
    // Where the picture is missing: an undecodable background, or beyond the window's size.
    juce::Colour horsCadre;
    // Factor on the derived text alphas (see alphaTextes).
    float opaciteTextes = 1.0f;
};

// `c` with each of red, green and blue multiplied by 1 / (1 + k), truncated, and alpha `alpha`.
juce::Colour assombri (juce::Colour c, float k, juce::uint8 alpha);
// 255 × min(1, opacite × f), rounded with halves to even.
juce::uint8 alphaTextes (float opacite, float f);
Palette paletteDe (float opaciteTextes);

extern const Palette UNIQUE;

} // namespace corla::editeur::theme
