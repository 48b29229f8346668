#pragma once

#include <cmath>

// The pitch scale every part of Corla speaks: MIDI note numbers with A4 = 69 = 440 Hz and twelve notes
// to the octave, and the lowest pitch the detector follows.
namespace corla::moteur
{

// Lowest fundamental the detector looks for: under a low bass E (82 Hz) with room for a singer who goes
// flat, while its longest period (1/70 s) keeps the analysis window and the engine's buffers short.
inline constexpr double frequenceMinimaleHz = 70.0;

inline constexpr double demiTonsParOctave = 12.0;

inline double midiDeFrequence (double frequenceHz)
{
    return 69.0 + demiTonsParOctave * std::log2 (frequenceHz / 440.0);
}

inline double frequenceDeMidi (double midi)
{
    return 440.0 * std::exp2 ((midi - 69.0) / demiTonsParOctave);
}

// How far the notes tuned to A4 = `referenceHz` lie from those of A4 = 440 Hz, semitones: note n of that
// grid is the pitch n + decalageGrille (referenceHz). Exactly 0 at 440 Hz.
inline double decalageGrille (double referenceHz)
{
    return demiTonsParOctave * std::log2 (referenceHz / 440.0);
}

} // namespace corla::moteur
