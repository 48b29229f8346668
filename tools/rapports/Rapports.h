#pragma once

// The reports of corla-rapports: measurement tables of the engine on the test voice, printed to
// standard output. They take seconds to a minute and decide nothing; the engine's tests hold the same
// measurements to their limits.

namespace corla::rapports
{

// Held notes of two singers on five vowels, MIDI 40 to 84: the share of voiced frames off the sung note
// for the detector, the engine's input pitch and the corrected output.
void rapportOctaves();

// The exact-key share of the key finder over melodies in known keys, by performance.
void rapportTonalite();

// Steady frames whose target is not the sung note under a wide vibrato, and the settle time of the target
// after a step.
void rapportVibrato();

} // namespace corla::rapports
