#pragma once

#include "Fenetre.h"
#include "Survolable.h"

#include <cstdint>

namespace corla::editeur
{

// The one-octave keyboard of the allowed notes: lit keys are the notes the correction may aim at and a
// ring marks the note aimed at right now. With Note Source on Scale they are the twelve note switches, a
// click switches one and a dot marks the tonic; on MIDI they are the keys held on the MIDI input, and
// clicks and hovering do nothing. Message thread only; it reads the processor's atomics without locks
// and repaints only on a change.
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
    // Reads the source, the lit notes, the tonic and the newest target note; repaints when one of them
    // changed.
    void actualiser();

    std::uint16_t getMasque() const noexcept { return masque; }
    int getTonique() const noexcept { return tonique; }
    int getNoteCourante() const noexcept { return noteCourante; }
    // Whether the lit keys are the ones held on the MIDI input.
    bool estMidi() const noexcept { return midi; }

private:
    corla::Processeur& processeur;
    std::uint16_t masque = 0xFFF;
    int tonique = 0;
    int noteCourante = -1;
    bool midi = false;

    JUCE_DECLARE_NON_COPYABLE (Clavier)
};

} // namespace corla::editeur
