#pragma once

// The reports of corla-rapports: measurement tables of the engine on the test voice, printed to
// standard output. They take seconds to a minute and decide nothing; the engine's tests hold the same
// measurements to their limits.

namespace corla::rapports
{

// Sung melodies in known keys corrected with Key and Scale set: frames heard on the right scale note, on
// a wrong one, and how far from the right one, beside fat1.
void rapportJustesse();

// The settle time of the correction after a note starts, by how it starts, beside fat1.
void rapportAttaques();

// The demo phrase under a DC offset or a rumble: corrected with Transpose +3 as without it, the added
// sound kept in the output, and the key Auto finds.
void rapportDc();

// Held notes of two singers on five vowels, MIDI 40 to 84: the share of voiced frames off the sung note
// for the detector, the engine's input pitch and the corrected output.
void rapportOctaves();

// The exact-key share of the key finder over melodies in known keys, by performance.
void rapportTonalite();

// Steady frames whose target is not the sung note under a wide vibrato, and the settle time of the target
// after a step.
void rapportVibrato();

} // namespace corla::rapports
