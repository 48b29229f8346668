#pragma once

#include "JeuMidi.h"
#include "Reglages.h"
#include "SuiviVibrato.h"

#include <cstdint>

namespace corla::moteur
{

// The correction trajectory: the output pitch of each voiced grain, from the input pitch at the mark
// the grain replays.
//
// The input pitch is cleaned first: an apparent jump of an octave, an octave and a fifth or two
// octaves is taken for a detector error for up to 0.15 s, a leap of more than seven semitones holds
// the previous pitch for 15 ms and then releases the note, and a median of three removes the rest of
// the outliers; a note whose first grains read it octaves up is followed down when its true period
// shows within 50 ms. The note is chosen on the input pitch smoothed over 12 ms with 15 cents of
// hysteresis, or, while the voice swings around it with a vibrato, on the vibrato's centre
// (SuiviVibrato.h), so that a wide vibrato never reaches the next note. The deviation from the note is
// split by three cascaded 60 ms smoothers into a slow part (drift, scoops) and a fast part (vibrato);
// both are followed by one-pole filters at the retune speed and what the filters have caught up with
// is removed. Humanize slows the followers down on held notes; the vibrato setting scales the fast
// part's removal; transposition and the pitch bend come last. The notes lie on the grid of the reference
// pitch: note n at referenceHz x 2^((n - 69) / 12), which the whole choice works in; a target whose
// pitch class is no longer allowed (a key let go) is left at once for the nearest allowed note.
//
// Pitches are fractional MIDI notes, times seconds. Plain state, stepped on the audio thread once per
// voiced grain: nothing allocates, locks or waits. A default-constructed trajectory is free (follows no
// note); assigning a fresh one resets it.
class Trajectoire
{
public:
    // The output pitch stays within MIDI 16 (20.6 Hz) and 108 (4186 Hz): the resynthesis never receives
    // an absurd period.
    static constexpr double sortieMinMidi = 16.0, sortieMaxMidi = 108.0;

    // The three pitches of a grain: the filtered input pitch, the output pitch (transposed and bent,
    // within MIDI 16 .. 108) and the target note's pitch on the reference's grid (0 when no note is
    // allowed); and the note heard, the target's number plus Transpose (-1 when no note is allowed).
    struct Hauteurs
    {
        double entree, sortie, note;
        int32_t entendue;
    };

    // One voiced grain: `midi` is the input pitch at its mark, `dt` (at least one sample period) the
    // time since the previous grain, `jeu` what the MIDI input plays at the grain's input time; reads the
    // allowed notes (the switches, or with Note Source MIDI the keys held), Retune Speed, Humanize,
    // Vibrato, Transpose, Bend Range and the reference of `reglages`.
    Hauteurs corriger (double midi, double dt, const Reglages& reglages, const Jeu& jeu = {}) noexcept;

    // An unvoiced grain came: the next voiced grain chooses its note afresh.
    void liberer() noexcept { verrouille = false; }

    // Whether a note is being followed, and the output pitch of the last voiced grain: what the
    // scheduler predicts the next grain's length from.
    bool suitUneNote() const noexcept { return verrouille; }
    double derniereSortie() const noexcept { return sortie; }

private:
    // Steps 1 and 2: the cleaned input pitch into hauteurFiltree; true for a fresh start.
    bool filtrerEntree (double midi, double dt) noexcept;
    double sansErreurHarmonique (double midi, double dt) noexcept;
    void repartirDe (double midi) noexcept;
    void pousserMediane (double midi) noexcept;
    // The note for the filtered pitch x, and the deviation from it: its whole value and its slow part.
    struct Ecart
    {
        double total, lent;
    };
    Ecart choisirNote (double x, int masque) noexcept;
    Ecart suivreNote (double x, double dt, int masque) noexcept;
    // The corrected pitch, before transposition.
    double retirerEcart (Ecart ecart, double dt, const Reglages& reglages) noexcept;

    bool verrouille = false;
    double cible = 0.0;        // the note followed (a whole MIDI note)
    double hauteurChoix = 0.0; // the input pitch smoothed for the note choice
    SuiviVibrato vibratoChoix;
    double medianes[3] = {};
    int32_t nbMedianes = 0;
    double hauteurFiltree = 0.0;
    double tempsOctaveS = 0.0;       // seconds an octave-like error has been folded in a row
    double tempsDepuisDepartS = 0.0; // since the note was last chosen afresh
    double tempsSautS = 0.0;         // seconds a leap has lasted
    double ecartLisse[3] = {};       // the three smoothers of the deviation, semitones
    double suiviLent = 0.0;          // the part of the slow deviation already removed
    double suiviRapide = 0.0;        // the part of the fast deviation already removed
    double tempsSurNoteS = 0.0;      // since the target note was chosen
    double sortie = 0.0;             // output pitch of the last voiced grain
    // The grid of the last reference seen: how far its notes lie from those of A4 = 440 Hz, semitones.
    float referenceVueHz = 440.0f;
    double grilleDemiTons = 0.0;
};

} // namespace corla::moteur
