#pragma once

#include "Entree.h"

#include <cstdint>

namespace corla::moteur
{

// The sung notes as MIDI notes, timed on the output: a note-on at the start of each note heard (the
// target plus Transpose), a note-off when it ends or the voice stops.
//
// It follows the notes of the grains as their centres are reached, that is as they are heard; the target
// the trajectory follows is already steady through vibrato and scoops (hysteresis, the vibrato's centre).
// A note sung after silence or a consonant starts with its first grain: the detector has taken most of
// the 30 ms a note-on may come after its audio. A note reached from another one without a break counts
// once it has been the target for 10 ms with the voice's pitch within half a semitone of it, so that the
// notes a legato move passes through, and those the target lags on after it, make no note of their own;
// the note left ends with it. A note ends 10 ms after its last grain when the voice stops (a dropout of a
// few frames ends nothing), at most 25 ms after when the voice goes on to a note that has not counted
// yet. Each message goes out at the output sample where it is decided: never before the audio it
// describes. The velocity is the note's level: the peak of the mono input over the 20 ms before, -60 dBFS
// giving 1 and 0 dBFS 127, linear in dB.
//
// Plain state on the audio thread: nothing allocates, locks or waits.
class NotesChantees
{
public:
    // One message: the note-on `numero` at `velocite` (1 to 127), or its note-off (`velocite` 0), at the
    // output sample `instant`.
    struct Message
    {
        int64_t instant;
        uint8_t numero, velocite;
    };

    // What one grain decides: at most a note-off and a note-on.
    struct Decision
    {
        Message messages[2];
        int32_t nb = 0;
    };

    // Silent, for `frequenceHz`.
    void preparer (double frequenceHz) noexcept;

    // The centre of a grain is reached at output sample `instant`: `entendue` is the MIDI note it makes
    // heard (-1 for none: unvoiced, or nothing to correct to), `hauteur` the voice's pitch there and
    // `cible` the pitch of the target it is pulled to (MIDI, before Transpose). A note may start only when
    // `pourUneNote` (the caller has room for it and its end).
    Decision suivre (int64_t instant, int32_t entendue, double hauteur, double cible, const Entree& entree,
                     bool pourUneNote) noexcept;

    // Silent from now on, without a message: the caller has ended the note itself, or sends none.
    void oublier() noexcept;

    // The note on now, -1 for none.
    int32_t sonnante() const noexcept { return enCours; }

private:
    uint8_t velociteDe (const Entree& entree) const noexcept;

    int64_t confirmation = 720;
    int64_t fenetreNiveau = 960;
    int64_t attenteLegato = 1200;
    int32_t enCours = -1;
    int64_t finDepuis = -1; // since when the grains have not been those of the note on
    // The note the grains go to that is not on yet, since when, and whether it came after a grain without
    // a note.
    int32_t candidate = -1;
    int64_t debutCandidate = 0;
    bool apresSilence = true;
    bool precedentSansNote = true;
    // Since when the voice's pitch has been near the candidate's target, -1 while it is not.
    int64_t procheDepuis = -1;
};

} // namespace corla::moteur
