#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace corla::editeur::theme
{

// The stock pieces of the window in its palette and type: the KEY and SCALE menus (a readable orange
// highlight, the current item ticked) and the tooltips (regular type, lines of a readable length, placed
// beside the control they explain so that they never cover its caption). Message thread only.
class Habillage final : public juce::LookAndFeel_V4
{
public:
    Habillage();
    ~Habillage() override;

    juce::Font getPopupMenuFont() override;
    void drawPopupMenuBackground (juce::Graphics& g, int largeur, int hauteur) override;

    juce::Rectangle<int> getTooltipBounds (const juce::String& texte, juce::Point<int> souris,
                                           juce::Rectangle<int> zoneParent) override;
    void drawTooltip (juce::Graphics& g, const juce::String& texte, int largeur, int hauteur) override;

    // The bounds of the control under a point, in the tooltip window's parent's coordinates; the tip
    // goes under it, or over it where there is no room below. Without it, under the mouse.
    std::function<juce::Rectangle<int> (juce::Point<int>)> controleSous;
};

// The instance the menus use: it lives for the whole program, so a menu may outlive its window.
Habillage& habillageMenus();

} // namespace corla::editeur::theme
