#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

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
