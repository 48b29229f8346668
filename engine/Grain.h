#pragma once

#include <cstdint>

namespace corla::moteur
{

// Grain slots: at most this many grains sound at once; a new grain takes a free slot, else the oldest.
inline constexpr int32_t nbGrains = 4;

// One overlap-add grain: a windowed reading of the input rings centred on `temps`. The scheduler fills
// it; the rendering reads it, frees its slot once its fade-out is over and keeps its fade's phasor in it.
struct Grain
{
    bool actif = false;
    double temps = 0.0;    // centre, as an absolute sample time
    double position = 0.0; // input position replayed at `temps` (fractional sample index)
    double taux = 1.0;     // input samples advanced per output sample
    double gain = 1.0;
    double montee = 0.0;      // fade-in length before `temps`, samples
    double descente = -1.0;   // fade-out length after `temps`; -1 until the next grain is known
    double descenteMax = 0.0; // upper bound for `descente`
    bool voise = false;       // replays a pitch mark
    float entree = 0.0f;      // filtered input pitch (MIDI), 0 when unvoiced
    float sortie = 0.0f;      // output pitch (MIDI), 0 when unvoiced
    float note = 0.0f;        // target note (MIDI), 0 when none
    int32_t entendue = -1;    // the MIDI note heard (target plus Transpose), -1 when none

    // Rendering cache: the fade's angle as a phasor (cos, sin) at sample `tFondu`, and its step per
    // sample, so that each sample costs a rotation instead of a sine.
    int64_t tFondu = INT64_MIN;
    bool fonduDescente = false;
    double fonduCos = 1.0, fonduSin = 0.0, pasCos = 1.0, pasSin = 0.0;
};

} // namespace corla::moteur
