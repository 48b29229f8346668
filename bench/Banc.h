#pragma once

#include "Processeur.h"

// What the benchmark and the single-pass driver share: the sung material and a processor set up to
// correct it.
namespace corla::banc
{

constexpr double frequence = 48000.0;

// The demo phrase: notes on and off pitch, vibrato, consonants, a breath and silence. Stereo gets a
// quieter copy on the right so the two channels differ.
juce::AudioBuffer<float> voixChantee (int canaux);

// Prepares `processeur` for `canaux` channels and blocks of `tailleBloc` samples at `frequence`, in A
// minor with the default 20 ms retune so the correction works on every voiced note.
void preparer (corla::Processeur& processeur, int canaux, int tailleBloc);

// Sets parameter `id` to the plain value `brut`, as a host would.
void regler (corla::Processeur& processeur, const juce::String& id, float brut);

// Runs processBlock over the whole of `voix` in blocks of `tailleBloc` samples, through `tampon`; the
// output is kept in `sortie` (the size of `voix`) when given.
void chanter (corla::Processeur& processeur, const juce::AudioBuffer<float>& voix,
              juce::AudioBuffer<float>& tampon, int tailleBloc, juce::AudioBuffer<float>* sortie = nullptr);

} // namespace corla::banc
