#pragma once

#include "Fenetre.h"
#include "Survolable.h"

#include <cstdint>

namespace corla::editeur
{

// The one-octave keyboard of the twelve note switches: lit keys are the notes the correction may aim
// at, a click switches one; a dot marks the tonic and a ring the note aimed at right now.
// Message thread only; it reads the processor's atomics without locks and repaints only on a change.
class Fenetre::Clavier final : public SurvolableParZone
{
public:
    explicit Clavier (corla::Processeur& processeurSuivi);
    ~Clavier() override;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;

    // Key i (pitch class, 0 = C) in the component's coordinates.
    juce::Rectangle<float> touche (int i) const;
    // The key under `p`, black keys first; −1 for none (the gaps between white keys belong to none).
    int zoneSous (juce::Point<float> p) const override;
    // Reads the switches, the tonic and the newest target note; repaints when one of them changed.
    void actualiser();

    std::uint16_t getMasque() const noexcept { return masque; }
    int getTonique() const noexcept { return tonique; }
    int getNoteCourante() const noexcept { return noteCourante; }

private:
    corla::Processeur& processeur;
    std::uint16_t masque = 0xFFF;
    int tonique = 0;
    int noteCourante = -1;

    JUCE_DECLARE_NON_COPYABLE (Clavier)
};

} // namespace corla::editeur
