#pragma once

#include "Reglages.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cmath>

namespace corla
{

// A choice's raw value as its index: the nearest integer, halves to even (like the host-facing integer
// texts), not yet clamped to the choices.
inline int indiceDe (float brut)
{
    return static_cast<int> (std::nearbyint (brut));
}

// The live raw value of every parameter at one moment, a named field each, in the parameter's own units:
// what one block's settings are made from. Only floats, so that two snapshots compare by their bytes.
struct Instantane
{
    float tonique = 0.0f, gamme = 0.0f; // choice indices
    float vitesseMs = 0.0f;
    float humanizePourcent = 0.0f;
    float vibratoPourcent = 0.0f;
    float formantDemiTons = 0.0f;
    float preserver = 0.0f; // a switch: on above 0.5
    float transposeDemiTons = 0.0f;
    float mixPourcent = 0.0f;
    float sortieDb = 0.0f;
    std::array<float, 12> notes{}; // the note switches, index = pitch class (0 = C)
    float sourceNotes = 0.0f;      // choice index: 0 Scale, 1 MIDI
    float canalMidi = 0.0f;        // 0 any, 1 to 16
    float bendPlageDemiTons = 0.0f;
    float referenceHz = 0.0f;

    // The engine's settings: each value rounded to its parameter's steps, indices clamped to their range.
    moteur::Reglages reglages() const noexcept;
};

// Typed references to the parameters, found by ID once at construction, each beside the raw value the
// blocks read (which the LV2 form's control ports also write, straight). Reading takes no lock and
// allocates nothing: any thread.
class LiensParametres
{
public:
    template <typename Type> struct Lien
    {
        Type* parametre = nullptr;
        const std::atomic<float>* brut = nullptr;

        float lire() const noexcept { return brut->load (std::memory_order_relaxed); }
    };

    explicit LiensParametres (juce::AudioProcessorValueTreeState& arbre);

    Instantane lire() const noexcept;
    // The note switches as a mask, bit i for pitch class i when its switch reads above 0.5.
    int masqueInterrupteurs() const noexcept;

    Lien<juce::AudioParameterChoice> tonique, gamme;
    Lien<juce::AudioParameterFloat> vitesse, humanize, vibrato, formant;
    Lien<juce::AudioParameterBool> preserver;
    Lien<juce::AudioParameterFloat> transpose, mix, sortie;
    std::array<Lien<juce::AudioParameterBool>, 12> notes;
    Lien<juce::AudioParameterChoice> sourceNotes;
    Lien<juce::AudioParameterInt> canalMidi;
    Lien<juce::AudioParameterFloat> bend, reference;
};

} // namespace corla
