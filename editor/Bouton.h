#pragma once

#include "Fenetre.h"
#include "Saisie.h"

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
