#pragma once

#include "RazaduvaRezovu.h"

// A rotary knob for one continuous parameter, large (RETUNE SPEED) or small. It draws caption, arc,
// ticks, end labels, body, pointer and value itself; a slider without drawing, covering the body, takes
// the mouse and is attached to the parameter. Message thread only.
class RazaduvaRezovu::Bouton final : public juce::Component, public juce::SettableTooltipClient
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
    // The tip shows while the mouse is over the slider, which covers the body.
    void setTooltip (const juce::String& texte) override;

    juce::Slider& getMolette() noexcept { return molette; }

private:
    juce::Slider molette;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attache;
    juce::String titre, gauche, droite, aide;
    bool grand;
    Couleur couleur;
    juce::String (*texteValeur) (double);

    JUCE_DECLARE_NON_COPYABLE (Bouton)
};
