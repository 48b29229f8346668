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
// right without the added sound; and how far the output below 20 Hz strays from the added sound
// delayed by the latency, at most, in parts of the added sound's peak.
struct Transposition
{
    int voisees = 0, justesPropres = 0, justes = 0;
    double ecartAjout = 0.0;
};

Transposition mesurerTransposition (const corla::voix::Rendu& propre, const std::vector<float>& ajout,
                                    const Correcteur& correcteur);

corla::moteur::Tonalite tonaliteDe (const std::vector<float>& x);

} // namespace corla::rapports
