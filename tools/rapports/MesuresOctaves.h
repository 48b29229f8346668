#pragma once

// Held notes of the test voice read an octave (or more than 50 cents) away from what was sung: by a
// fresh detector on the voice, by the engine on its input, and by a fresh detector on the corrected
// output. Each note is held for 0.6 s with a little vibrato (5.5 Hz, +/- 15 cents) and the voice's
// jitter, at 48 kHz, and corrected at Retune Speed 0 with every note allowed: the output must be the
// sung note itself.

#include "VoixSynthetique.h"

#include <cstddef>
#include <vector>

namespace corla::rapports
{

inline constexpr double frequenceOctaves = 48000.0;

extern const char* const VOYELLES[5];

// Voiced frames of one reading, by how far they are from the truth.
struct Decompte
{
    int voisees = 0;
    int octaveHaut = 0;      // 600 cents or more above
    int octaveBas = 0;       // 600 cents or more below
    int faux = 0;            // 50 to 600 cents away
    int derniereOctave = -1; // the last voiced frame an octave off, counted from the first voiced one

    void compter (double cents);
    int octaves() const { return octaveHaut + octaveBas; }
    int horsNote() const { return octaves() + faux; }
    void ajouter (const Decompte& d);
};

// The three readings of a note.
struct Note
{
    Decompte detecteur, sortie, publiee;
};

// A held note of a singer (female: formants x 1.15) on a vowel, and its correction.
struct NoteCorrigee
{
    std::vector<float> voix, sortie;
    std::vector<float> entree; // the engine's input pitch, as it publishes it
};

NoteCorrigee corrigerNote (bool femme, corla::voix::Voyelle voyelle, int midi);

// The input is read from the note's first frame, the output from `debutSortieS` seconds on.
Note lireNote (bool femme, corla::voix::Voyelle voyelle, int midi, double debutSortieS = 0.0);

} // namespace corla::rapports
