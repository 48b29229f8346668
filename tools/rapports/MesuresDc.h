#pragma once

// The demo phrase under a DC offset or a sub-audio rumble: whether the correction and the key finder
// hear the voice as they do without it, and whether the output keeps the offset as it came in.

#include "Correction.h"
#include "Tonalite.h"
#include "VoixSynthetique.h"

#include <vector>

namespace corla::rapports
{

inline constexpr double frequenceDc = 48000.0;

// The demo phrase at 48 kHz.
corla::voix::Rendu phraseDemo();

// x plus a constant `decalage`; x plus a sine of `hz` and peak `crete`.
std::vector<float> avecDecalage (const std::vector<float>& x, float decalage);
std::vector<float> avecGrondement (const std::vector<float>& x, double hz, double crete);

// The phrase's voiced 10 ms frames corrected with Transpose +3 (defaults otherwise, every note allowed)
// and heard within 20 cents of their note plus 3 semitones, out of the frames the same correction gets
// right without the added sound.
struct Transposition
{
    int voisees = 0, justesPropres = 0, justes = 0;
};

Transposition mesurerTransposition (const corla::voix::Rendu& propre, const std::vector<float>& x,
                                    const Correcteur& correcteur);

// How far the output of x less that of the phrase, below 20 Hz, strays from the sound added to the phrase
// in x, delayed by the latency, at most, in parts of the added sound's peak, with `transposeDemiTons`
// (defaults otherwise).
double ecartDeLAjout (const corla::voix::Rendu& propre, const std::vector<float>& x,
                      const Correcteur& correcteur, float transposeDemiTons);

corla::moteur::Tonalite tonaliteDe (const std::vector<float>& x);

} // namespace corla::rapports
