#pragma once

#include <cstdint>

namespace justesse
{

// The settings the engine reads, taken once per block from the parameters. A default record means:
// every note allowed, 20 ms retune, fully wet, unity gain.
struct Reglages
{
    int32_t tonique = 0;     // key, pitch class 0 (C) to 11 (B)
    int32_t gamme = 0;       // scale index 0 to 9
    uint16_t notes = 0x0FFF; // allowed pitch classes, bit i for class i
    float vitesse = 20.0f;   // retune speed, whole milliseconds
    float humanize = 0.0f;   // whole percent
    float vibrato = 0.0f;    // whole percent, -100 to 100
    float formant = 0.0f;    // semitones, tenths
    bool preserver = true;   // keep formants in place when the pitch moves
    float transpose = 0.0f;  // whole semitones
    float mix = 100.0f;      // percent of corrected signal
    float sortie = 0.0f;     // output gain in dB, tenths
};

inline bool operator== (const Reglages& a, const Reglages& b)
{
    return a.tonique == b.tonique && a.gamme == b.gamme && a.notes == b.notes && a.vitesse == b.vitesse &&
           a.humanize == b.humanize && a.vibrato == b.vibrato && a.formant == b.formant &&
           a.preserver == b.preserver && a.transpose == b.transpose && a.mix == b.mix && a.sortie == b.sortie;
}

} // namespace justesse
