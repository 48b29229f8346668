#pragma once

#include "Fenetre.h"
#include "Survolable.h"

namespace corla::editeur
{

// Where the allowed notes come from (Note Source): two halves of one pill, SCALE (Key, Scale and the
// note switches) and MIDI (the keys held on the MIDI input); the one in force is lit, a click on the
// other sets it as one host gesture. Message thread only.
class Fenetre::Source final : public SurvolableParZone
{
public:
    explicit Source (juce::RangedAudioParameter& parametre);
    ~Source() override;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    // 0 the SCALE half, 1 the MIDI half, −1 outside.
    int zoneSous (juce::Point<float> p) const override;

    int getIndex() const noexcept { return index; }

private:
    juce::ParameterAttachment attache;
    int index = 0;

    JUCE_DECLARE_NON_COPYABLE (Source)
};

} // namespace corla::editeur
