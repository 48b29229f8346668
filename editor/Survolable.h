#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corla::editeur
{

// A clickable control of the window: it carries a tooltip and lights up while the mouse is over it.
class Survolable : public juce::Component, public juce::SettableTooltipClient
{
public:
    void mouseEnter (const juce::MouseEvent&) override { poserSurvol (true); }
    void mouseExit (const juce::MouseEvent&) override { poserSurvol (false); }

protected:
    bool survol = false;

private:
    void poserSurvol (bool dessus)
    {
        survol = dessus;
        repaint();
    }
};

// A control made of several clickable zones (arrows, keys): it lights the zone under the mouse and
// repaints only when that zone changes.
class SurvolableParZone : public juce::Component, public juce::SettableTooltipClient
{
public:
    void mouseMove (const juce::MouseEvent& e) override { poserZone (zoneSous (e.position)); }
    void mouseExit (const juce::MouseEvent&) override { poserZone (-1); }

    // The zone under `p`, −1 for none.
    virtual int zoneSous (juce::Point<float> p) const = 0;
    int getZoneSurvolee() const noexcept { return zoneSurvolee; }

protected:
    int zoneSurvolee = -1;

private:
    void poserZone (int zone)
    {
        if (zone == zoneSurvolee)
            return;
        zoneSurvolee = zone;
        repaint();
    }
};

} // namespace corla::editeur
