#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace corla::editeur
{

// The parts of a control that sets a value by drag and by typing: the knobs, the reference pitch.

// A slider without drawing, attached to its parameter (which also sets its double-click and Alt-click
// return value to the default). A plain vertical drag covers the range over its drag sensitivity; with
// Shift or Ctrl held, ten times as far, for fine steps, from wherever the drag has got to (JUCE's
// velocity mode stays off). Message thread only.
class Molette final : public juce::Slider
{
public:
    Molette();
    ~Molette() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;

    // Told when the mouse comes over the slider (true) and leaves it.
    std::function<void (bool)> surSurvol;
    // Told when a press ends without a drag (no Alt, no menu click), with its count of clicks in a row.
    std::function<void (int)> surClic;

private:
    float derniereY = 0.0f;
    double proportion = 0.0; // unsnapped, so that slow fine drags still add up to steps
    bool glisse = false;
};

// The field over a value that takes a typed one; the control paints the value itself. A click (not a
// drag) released over it opens it, its text centred. Message thread only.
class Saisie final : public juce::Label
{
public:
    Saisie();

    void paint (juce::Graphics&) override {}
    void mouseUp (const juce::MouseEvent& e) override;
    void editorShown (juce::TextEditor* champ) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;

    std::function<void (bool)> surSurvol;
};

// A control's tip on its slider and its field as well: JUCE shows the tip of the component under the mouse.
void poserBulle (const juce::String& texte, Molette& molette, Saisie& saisie);

// A typed value: a number with an optional sign (the minus sign U+2212 too), decimal point or comma,
// and an optional unit after it ("35 ms", "−3", "+1,5 dB", "432 Hz"); nothing for any other text.
std::optional<double> valeurTapee (const juce::String& saisie);

} // namespace corla::editeur
