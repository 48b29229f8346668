#pragma once

#include "Fenetre.h"
#include "Saisie.h"

namespace corla::editeur
{

// The reference pitch, "A = 440,0 Hz" in a small box: a vertical drag moves it (Shift or Ctrl for
// tenths of the distance), so does the wheel; a double-click returns it to 440 Hz; a click opens a field
// for a typed value once no second click came (Enter applies it, clamped, as one gesture; Escape, a click
// elsewhere or text that is no number leave it as it was). Message thread only.
class Fenetre::Reference final : public juce::Component,
                                 public juce::SettableTooltipClient,
                                 private juce::Timer
{
public:
    explicit Reference (juce::AudioProcessorValueTreeState& arbre);
    ~Reference() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void setTooltip (const juce::String& texte) override;

    // The text the box shows.
    juce::String texte() const;
    juce::Slider& getMolette() noexcept { return molette; }
    juce::Label& getSaisie() noexcept { return saisie; }
    // Opens the field for a typed value, as a click does once the time of a double-click has passed.
    void ouvrirSaisie();

private:
    void timerCallback() override;
    void appliquerSaisie();

    juce::RangedAudioParameter& parametre;
    Molette molette;
    Saisie saisie;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attache;
    bool survol = false;

    JUCE_DECLARE_NON_COPYABLE (Reference)
};

} // namespace corla::editeur
