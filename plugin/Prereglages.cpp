/*
 * Holds the factory presets as one constant table, built on the first call and shared by all
 * callers. A preset's place in the table is its program number, so reordering or inserting entries
 * changes what a given number selects.
 */
#include "Prereglages.h"

namespace corla
{

const std::vector<Prereglage>& prereglages()
{
    // Columns: vitesse (ms), humanize (%), vibrato (%), formant (st), preserver, transpose (st), mix (%),
    // sortie (dB).
    const auto reglages = [] (float vitesse, float humanize, float vibrato, float formant, float preserver,
                              float transpose, float mix, float sortie)
    {
        // Pairs each positional argument with its parameter ID. The arguments are all plain
        // floats, so two swapped values in a row below would compile and set the wrong controls.
        return std::vector<std::pair<const char*, float>>{
            {"vitesse", vitesse},     {"humanize", humanize},   {"vibrato", vibrato}, {"formant", formant},
            {"preserver", preserver}, {"transpose", transpose}, {"mix", mix},         {"sortie", sortie}};
    };
    // The first row must repeat the defaults of the parameter layout: 20 ms, Preserve Formants on,
    // Mix 100 % and the rest 0. Changing a default there means changing it here too. In the low
    // voice row, -12 semitones is the octave down and -2 the formant shift.
    static const std::vector<Prereglage> liste{
        {"Quick Natural", "quick-natural",
         "The settings of a fresh instance: notes caught quickly and cleanly, vibrato treated like any "
         "drift.",
         reglages (20, 0, 0, 0, 1, 0, 100, 0)},
        {"Transparent Studio", "transparent-studio",
         "Slow enough that nobody hears a correction; held notes and vibrato are left to live.",
         reglages (150, 40, 60, 0, 1, 0, 100, 0)},
        {"Gentle Lead Vocal", "gentle-lead-vocal",
         "Audibly in tune on a lead line, yet soft on the attacks and kind to the vibrato.",
         reglages (60, 25, 30, 0, 1, 0, 100, 0)},
        {"Hard Robot Steps", "hard-robot-steps",
         "Instant jumps from note to note with the vibrato flattened: the robot effect of rap and trap.",
         reglages (0, 0, -100, 0, 1, 0, 100, 0)},
        {"Live Performance", "live-performance",
         "For the stage, where there is no second take: notes are caught fast, then held ones are let go.",
         reglages (15, 30, 20, 0, 1, 0, 100, 0)},
        {"Low Voice (Octave Down)", "low-voice",
         "The voice an octave lower, its timbre kept and slightly darkened so that it still sounds like a "
         "voice.",
         reglages (20, 10, 0, -2, 1, -12, 100, 0)},
        {"Formant Up (Brighter Voice)", "formant-up", "The same notes sung by a smaller, brighter voice.",
         reglages (40, 20, 20, 4, 1, 0, 100, 0)},
    };
    return liste;
}

} // namespace corla
