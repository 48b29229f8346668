#pragma once

namespace corla::moteur
{

// The centre of a sung vibrato, for the note choice.
//
// A held note sung with a wide vibrato swings up and down around its centre several times a second; the
// nearest note to the pitch itself would flip to the neighbouring note at every swing. This follows the
// peaks and troughs of the smoothed pitch. While they come back regularly (half-periods of 50 to 140 ms,
// swings of +/-20 to +/-120 cents of similar depth) the note is chosen on their midpoint. A real note
// change leaves the band of the swings: from then on the pitch itself is followed again, at once, but only
// in the direction it left and held back by the part of the depth that could otherwise carry the choice
// past the new note; the first regular swing on the new note
// gives its centre. Without a vibrato the pitch itself is followed, unchanged.
//
// Plain state updated once per voiced grain on the audio thread: no allocation, no lock.
class SuiviVibrato
{
public:
    // A new note after silence, a consonant or a released leap, starting at `hauteur`: the swings are
    // followed afresh. A vibrato's depth is the singer's and outlives the gap: when it is wider than about
    // +/-55 cents, the note chosen at the start is kept until a swing on the new note gives its centre or
    // the voice leaves the band of one swing around where it started.
    void repartir (double hauteur) noexcept;

    // Feeds the smoothed input pitch (MIDI) `dt` seconds after the previous one; returns the pitch to
    // choose the note on: the vibrato's centre while the voice swings around it, else about `hauteur`.
    double suivre (double hauteur, double dt) noexcept;

    // Whether the note may change now in direction `sens` (+1 up, -1 down): after the voice left its
    // vibrato, only along the move, not with the swings that carry on around it.
    bool permet (int sens) const noexcept { return !attente && depart * sens >= 0; }

private:
    void tourner (double hauteur) noexcept;
    void oublier() noexcept;

    int sens = 1;         // +1 while the pitch rises towards a peak, -1 towards a trough
    double extreme = 0.0; // highest (rising) or lowest (falling) pitch since the last turn
    double oppose = 0.0;  // the extreme before it, of the other kind
    bool opposeConnu = false;
    // Half the distance between the last two extremes when that swing could be a vibrato's, 0 when it
    // could not, -1 when it held a note change (the next swing is not compared with it).
    double balancePrecedente = 0.0;
    double depuisTournant = 0.0; // seconds since the last turn
    double profondeur = 0.0;     // depth (+/-) of the vibrato last seen, semitones; 0 when none
    double centre = 0.0;         // midpoint of its last regular swing
    bool centreConnu = false;    // that midpoint describes the voice now
    bool attente = false;        // a new note with a known depth whose centre is not measured yet
    bool sortie = false;         // the voice left the band since the last turn
    int depart = 0;              // direction in which it left, 0 while it has not
    double extremeDepart = 0.0;  // furthest pitch reached in that direction
};

} // namespace corla::moteur
