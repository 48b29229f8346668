#pragma once

// The target note of held notes sung with a wide vibrato, and how fast the target follows a real note
// change, through the whole engine on the test voice at 48 kHz, corrected at Retune Speed 0 with every
// note allowed.

#include "Correction.h"
#include "VoixSynthetique.h"

#include <vector>

namespace corla::rapports
{

inline constexpr double frequenceVibrato = 48000.0;

// The published target note, sample by sample, of the voice `partition` corrected with the Vibrato
// setting `vibrato`, and the score's written pitch of the same samples (the engine's delay removed).
struct Cibles
{
    std::vector<float> cible, ecrite;
};

Cibles corrigerVibrato (const corla::voix::Partition& partition, float vibrato);

// Held notes a third and a fourth apart, legato (MIDI 57, 60, 64, 62, 1.2 s each), with a vibrato.
corla::voix::Partition notesTenues (double profondeurCents, double hz = 5.5);

// The same notes sung `decalageCents` off, with a vibrato whose rate wanders by up to 15 % around `hz` from
// one 150 ms stretch to the next, as a singer's does.
corla::voix::Partition notesTenuesErrantes (double profondeurCents, double hz, double decalageCents = 0.0);

// Share of the steady 10 ms frames of `partition` (as partDeplacees counts them) heard within 20 cents of
// a semitone next to the note nearest to the written pitch, through `correcteur` at Retune Speed 0 with every
// note allowed and the Vibrato setting `vibrato`.
double partBasculees (const corla::voix::Partition& partition, const Correcteur& correcteur, float vibrato);

// Share of the steady 10 ms frames (from 150 ms after a written note begins, with a published target)
// whose target is not the written note.
double partDeplacees (const Cibles& c);

// Seconds from `instantS`, where the written pitch starts moving to `nouvelle`, the score's last note,
// until the published target is that note for good.
double tempsDInstallation (const Cibles& c, double instantS, float nouvelle);

} // namespace corla::rapports
