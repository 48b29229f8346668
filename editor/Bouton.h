#pragma once

#include "Fenetre.h"

#include <functional>

namespace corla::editeur
{

// A rotary knob for one continuous parameter, large (RETUNE SPEED) or small. It draws caption, arc,
// ticks, end labels, body, pointer and value itself; a slider without drawing, covering the body, takes
// the mouse and is attached to the parameter, and a field over the value takes a typed one. Both light
// up under the mouse. Message thread only.
class Fenetre::Bouton final : public juce::Component, public juce::SettableTooltipClient
{
public:
    enum class Couleur
    {
        accent = 0,
        clair = 1
    };

    // What a knob shows and which parameter it moves. The texts are UTF-8; a null one is an empty text.
    struct Description
    {
        const char* id;
        const char* titre;
        bool grand;
        Couleur couleur;
        juce::String (*texteValeur) (double);
        const char* gauche; // label at the start of the scale
        const char* droite; // label at its end
        const char* aide;   // line under the value, or null
    };

    Bouton (juce::AudioProcessorValueTreeState& arbre, const Description& description);
    ~Bouton() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    // The tip shows while the mouse is over the slider, which covers the body, or over the value.
    void setTooltip (const juce::String& texte) override;

    juce::Slider& getMolette() noexcept { return molette; }
    // The value under the knob: a click turns it into a text field. Enter applies what is typed (units
    // and a decimal comma allowed, clamped to the range) as one gesture; Escape, a click elsewhere or
    // text that is no number leave the value as it was.
    juce::Label& getSaisie() noexcept { return saisie; }

private:
    // A plain drag covers the range over the variant's distance; with Shift or Ctrl held, ten times as
    // far, for fine steps, from wherever the drag has got to (JUCE's velocity mode stays off).
    class Molette final : public juce::Slider
    {
    public:
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseEnter (const juce::MouseEvent& e) override;
        void mouseExit (const juce::MouseEvent& e) override;

        // Told when the mouse comes over the slider (true) and leaves it.
        std::function<void (bool)> surSurvol;

    private:
        float derniereY = 0.0f;
        double proportion = 0.0; // unsnapped, so that slow fine drags still add up to steps
        bool glisse = false;
    };

    // Takes the click and edits; the knob paints the value itself.
    class Saisie final : public juce::Label
    {
    public:
        void paint (juce::Graphics&) override {}
        // A click (not a drag) released over the value opens the field, its text centred.
        void mouseUp (const juce::MouseEvent& e) override;
        void editorShown (juce::TextEditor* champ) override;
        void mouseEnter (const juce::MouseEvent& e) override;
        void mouseExit (const juce::MouseEvent& e) override;

        std::function<void (bool)> surSurvol;
    };

    void appliquerSaisie();
    juce::Rectangle<float> zoneValeur() const;

    juce::RangedAudioParameter& parametre;
    Molette molette;
    Saisie saisie;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attache;
    juce::String titre, gauche, droite, aide;
    bool grand;
    Couleur couleur;
    juce::String (*texteValeur) (double);
    bool survolMolette = false, survolValeur = false;

    JUCE_DECLARE_NON_COPYABLE (Bouton)
};

} // namespace corla::editeur
