#pragma once

// How soon the correction takes hold when a note starts: notes sung off their pitch after silence or a
// consonant, and legato changes to such a note, corrected at Retune Speed 0 with every note allowed.
// What is heard in the output every 2 ms is compared with the note sung.

#include "Correction.h"
#include "VoixSynthetique.h"

#include <cstddef>
#include <string>
#include <vector>

namespace corla::rapports
{

inline constexpr double frequenceAttaques = 48000.0;

// One note to settle on: the performance, where the note starts (the first sample of its event: where
// the voice starts sounding, or the start of the glide from the previous note) and ends, its note and
// the note sung before it legato (0 for none).
struct NoteAttaquee
{
    corla::voix::Rendu rendu;
    size_t debut = 0, fin = 0;
    int note = 0, precedente = 0;
};

enum class Debut
{
    Silence,
    Plosive,
    FricativeS,
    Souffle,
    Legato
};

extern const char* const NOMS_DEBUTS[5];

// Notes of a male voice (MIDI 45 to 59) and a female one (60 to 74) on the five vowels, sung 30 to 40
// cents sharp or flat, starting as `debut` says.
std::vector<NoteAttaquee> notesAttaquees (Debut debut);

// The settle times (seconds from the note's start until the output is heard within 20 cents of the note
// for the rest of it, the note's length when it never is), and the 2 ms steps of the first 150 ms heard
// within 20 cents of another note than it (or, legato, than those from the one before it to it), or read an
// octave or more off by a fresh detector.
struct Installation
{
    std::vector<double> tempsS;
    int jamais = 0;
    int pas = 0, fausses = 0, octaves = 0;

    void ajouter (const Installation& i);
};

Installation mesurerInstallation (const NoteAttaquee& n, const Correcteur& correcteur,
                                  const corla::moteur::Reglages& reglages);

} // namespace corla::rapports
