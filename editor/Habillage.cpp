/*
 * Gives popup menus and tooltips the window's colours and type, and decides where a tooltip goes.
 * JUCE first asks getTooltipBounds() for a place and size, then calls drawTooltip() to paint into
 * it. Both lay the text out through miseEnPage(), so the measured box and the drawn lines agree.
 */
#include "Habillage.h"

#include "Palette.h"
#include "Typographie.h"

namespace corla::editeur::theme
{

namespace
{

// Pixels: a tooltip's lines wrap at this width (about 50 characters of its type, a comfortable measure),
// with this much room around the text, and this gap to the control it explains.
constexpr float largeurBulleMax = 320.0f;
constexpr int margeBulleX = 10, margeBulleY = 7;
constexpr int ecartBulle = 6;

// Change font, line spacing or width only here: separate values for measuring and drawing would
// make lines wrap differently and overflow the box.
juce::TextLayout miseEnPage (const juce::String& texte, juce::Colour couleur)
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::topLeft);
    s.setLineSpacing (2.0f);
    s.append (texte, police (12.5f), couleur);
    juce::TextLayout mise;
    mise.createLayout (s, largeurBulleMax);
    return mise;
}

} // namespace

Habillage::Habillage()
{
    setColour (juce::PopupMenu::backgroundColourId, UNIQUE.bulleFond);
    setColour (juce::PopupMenu::textColourId, UNIQUE.textePrincipal);
    setColour (juce::PopupMenu::headerTextColourId, UNIQUE.accentClair);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, UNIQUE.accent);
    setColour (juce::PopupMenu::highlightedTextColourId, corla::editeur::identite::texteSurAccent);
    setColour (juce::TooltipWindow::backgroundColourId, UNIQUE.bulleFond);
    setColour (juce::TooltipWindow::textColourId, UNIQUE.textePrincipal);
    setColour (juce::TooltipWindow::outlineColourId, UNIQUE.contour);
}

Habillage::~Habillage() = default;

juce::Font Habillage::getPopupMenuFont()
{
    return police (14.0f);
}

void Habillage::drawPopupMenuBackground (juce::Graphics& g, int largeur, int hauteur)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
    g.setColour (UNIQUE.contour);
    g.drawRect (0, 0, largeur, hauteur);
}

juce::Rectangle<int> Habillage::getTooltipBounds (const juce::String& texte, juce::Point<int> souris,
                                                  juce::Rectangle<int> zoneParent)
{
    // The colour has no effect on the measurement, so any will do.
    const auto mise = miseEnPage (texte, juce::Colours::black);
    // Rounded up so that the last fraction of a pixel is not lost: text 287.3 wide gives 288 + 2 ×
    // 10 = 308.
    const int w = static_cast<int> (std::ceil (mise.getWidth())) + 2 * margeBulleX;
    const int h = static_cast<int> (std::ceil (mise.getHeight())) + 2 * margeBulleY;
    const auto controle = controleSous ? controleSous (souris) : juce::Rectangle<int> (souris, souris);
    const int dessous = controle.getBottom() + ecartBulle;
    // In a parent 740 high, a tip 45 high for a control ending at 700 would reach 706 + 45 = 751,
    // so it goes above, ending 6 pixels over the control's top.
    const int y = dessous + h <= zoneParent.getBottom() ? dessous : controle.getY() - ecartBulle - h;
    // Centred on the mouse horizontally, then moved back inside the parent if it crosses an edge.
    return juce::Rectangle<int> (souris.x - w / 2, y, w, h).constrainedWithin (zoneParent);
}

void Habillage::drawTooltip (juce::Graphics& g, const juce::String& texte, int largeur, int hauteur)
{
    const auto zone = juce::Rectangle<int> (largeur, hauteur).toFloat();
    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle (zone, 6.0f);
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    // The half pixel inset keeps the 1 pixel stroke, which is centred on its path, wholly inside
    // the tooltip.
    g.drawRoundedRectangle (zone.reduced (0.5f), 6.0f, 1.0f);
    miseEnPage (texte, findColour (juce::TooltipWindow::textColourId))
        .draw (g, zone.reduced (static_cast<float> (margeBulleX), static_cast<float> (margeBulleY)));
}

Habillage& habillageMenus()
{
    static Habillage instance;
    return instance;
}

} // namespace corla::editeur::theme
