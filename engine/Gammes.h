#pragma once

// Note names, scales and the nearest allowed note. Pure functions, safe on any thread.

namespace corla::moteur
{

// Index = pitch class, 0 = C. Same texts and order as the Key parameter's choices.
extern const char* const NOMS_NOTES[12];

// Same order as the Scale parameter's choices.
extern const char* const NOMS_GAMMES[10];

// The pitch class of MIDI note `note`, 0 (C) to 11 (B), below 0 too (-1 is B).
inline int classeDe (int note)
{
    return ((note % 12) + 12) % 12;
}

// 12-bit mask of the pitch classes of scale `gamme` (clamped to 0..9) on tonic `tonique` (taken mod 12).
int masqueGamme (int tonique, int gamme);

// The allowed MIDI note nearest to `hauteur` (fractional MIDI note). Ties go to the lower note.
// Returns -1 when the mask allows nothing.
int notePlusProche (double hauteur, int masque);

} // namespace corla::moteur
