#pragma once

#include "Resultat.h"
#include "Tonalite.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// The processor's measurements of captured audio. They allocate and run for a while: worker threads
// only, never the audio thread.
namespace corla
{

// One channel from the captured audio: the mean of channels 0 and 1, or channel 0 alone; channels
// beyond the second are ignored.
std::vector<float> monoDe (const juce::AudioBuffer<float>& audio);

// The pitch histogram and the key of the captured audio, mixed to one channel; the key on the note grid
// `grilleDemiTons` from A4 = 440 Hz (the reference's, moteur::decalageGrille).
corla::moteur::Histogramme histogrammeDe (const juce::AudioBuffer<float>& audio, double frequence);
corla::moteur::Tonalite tonaliteDe (const juce::AudioBuffer<float>& audio, double frequence,
                                    double grilleDemiTons);

// What Auto proposes for a found key: key, scale, the twelve note switches and Retune Speed 50 ms.
// Below a confidence of 0.55 the scale is Chromatic with every switch on, the key still the tonic found.
// A key not found is the failure "not enough singing", with no values.
corla::autoreglage::Resultat resultatDe (const corla::moteur::Tonalite& tonalite);

// The Auto button's measurement: the key of the sung audio on the reference's grid, as values to apply.
corla::autoreglage::Resultat mesurerTonalite (const juce::AudioBuffer<float>& audio, double frequence,
                                              double grilleDemiTons);

// The leader's analysis of the captured audio: "histogramme" (the 120 bins on the 440 Hz grid, the tuning
// sums and the voiced seconds), "secondes", "tonalite" (on the reference's grid; empty when no key was
// found), "confiance" and "sure".
juce::var mesurerPourMix (const juce::AudioBuffer<float>& audio, double frequence, double grilleDemiTons);

} // namespace corla
