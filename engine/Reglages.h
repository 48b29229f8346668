#pragma once

#include <cstdint>

namespace corla::moteur
{

// The settings the engine reads, taken once per block from the parameters. A default record means:
// every note allowed, 20 ms retune, fully wet, unity gain.
struct Reglages
{
    int32_t tonique = 0;            // key, pitch class 0 (C) to 11 (B)
    int32_t gamme = 0;              // scale index 0 to 9
    uint16_t notes = 0x0FFF;        // allowed pitch classes, bit i for class i
    float vitesseMs = 20.0f;        // retune speed, whole milliseconds
    float humanizePourcent = 0.0f;  // whole percent
    float vibratoPourcent = 0.0f;   // whole percent, -100 to 100
    float formantDemiTons = 0.0f;   // tenths
    bool preserver = true;          // keep formants in place when the pitch moves
    float transposeDemiTons = 0.0f; // whole semitones
    float mixPourcent = 100.0f;     // percent of corrected signal
    float sortieDb = 0.0f;          // output gain, tenths
    // Note Source MIDI: the allowed notes are the pitch classes of the keys held on the MIDI input, in
    // place of `notes`.
    bool notesMidi = false;
    int32_t canalMidi = 0;          // the channel whose keys count, 1 to 16; 0 = any
    float bendPlageDemiTons = 2.0f; // a full pitch bend moves the output this far, whole semitones
    float referenceHz = 440.0f;     // A4, tenths of Hz: note n sounds at referenceHz x 2^((n - 69) / 12)
    // The sung notes go out as MIDI notes (not while bypassed).
    bool notesSortantes = true;
};

inline bool operator== (const Reglages& a, const Reglages& b)
{
    return a.tonique == b.tonique && a.gamme == b.gamme && a.notes == b.notes && a.vitesseMs == b.vitesseMs &&
           a.humanizePourcent == b.humanizePourcent && a.vibratoPourcent == b.vibratoPourcent &&
           a.formantDemiTons == b.formantDemiTons && a.preserver == b.preserver &&
           a.transposeDemiTons == b.transposeDemiTons && a.mixPourcent == b.mixPourcent &&
           a.sortieDb == b.sortieDb && a.notesMidi == b.notesMidi && a.canalMidi == b.canalMidi &&
           a.bendPlageDemiTons == b.bendPlageDemiTons && a.referenceHz == b.referenceHz &&
           a.notesSortantes == b.notesSortantes;
}

} // namespace corla::moteur
