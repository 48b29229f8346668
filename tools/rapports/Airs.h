#pragma once

// Short melodies in known keys for the key finder, written without it in mind: well-known tunes as
// their scores have them, and melodies drawn at random by rules of tonal writing (steps more than
// leaps, phrases that end long on a note of the tonic chord, the raised seventh leading home in minor).

#include "VoixSynthetique.h"

#include <cstdint>
#include <string>
#include <vector>

namespace corla::rapports
{

// A melody on its tonic: notes as (semitones above the tonic, beats), rests as a negative number of
// beats; a beat lasts `battementS`.
struct Air
{
    std::string nom;
    bool mineur = false;
    double battementS = 0.3;
    std::vector<corla::voix::NoteMelodie> notes;
};

// Twenty tunes in major keys and eight in minor keys.
const std::vector<Air>& airsConnus();

// `nombre` melodies drawn from `graine` on, major and minor in turn.
std::vector<Air> airsEngendres (int nombre, uint64_t graine);

// The first `dureeS` seconds of the melody on `tonique` (MIDI), sung again after a 0.2 s breath when it is
// shorter, as the voice sings it (MIDI, seconds; rests as MIDI 0).
std::vector<corla::voix::NoteMelodie> debutDe (const Air& air, double tonique, double dureeS);

} // namespace corla::rapports
