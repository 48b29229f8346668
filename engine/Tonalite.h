#pragma once

// Key finding from a few seconds of recorded voice: a pitch histogram built by a private detector,
// folded to twelve pitch classes after removing the singer's overall tuning offset, then correlated
// with major and minor key profiles (the Krumhansl-Schmuckler method, on how often each degree sounds in
// tonal music); the notes held longest, where phrases come to rest, lean towards the keys whose tonic
// chord they belong to.
//
// Pure functions apart from the temporary detector. They allocate, so they belong on a worker thread,
// never on the audio thread; any number may run at once.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace corla::moteur
{

struct Histogramme
{
    // Clarity-weighted seconds spent in each 10-cent bin of the octave by the note centre (below) around
    // each frame; bin i is centred i x 10 cents above C, so bin 10 x p is the centre of pitch class p.
    double cases[120] = {};
    // Weighted sums of cos and sin of 2 pi x (distance of each frame's note centre from its nearest
    // semitone); the centre is the median pitch of the voiced run over 90 ms on either side of the frame,
    // so that vibrato does not count. Their angle is the singer's tuning offset, averaged on the circle
    // so that a singer about 50 cents off, whose pitches round to either side, still gives one consistent
    // offset; their length, against the total weight, says how well the notes agree on it.
    double sommeCos = 0.0;
    double sommeSin = 0.0;
    // Seconds of voiced analysis frames counted.
    double dureeVoisee = 0.0;
    // The part of `cases` sung on held notes: where the note centre stayed on one semitone for half a
    // second or more.
    double tenues[120] = {};
};

struct Tonalite
{
    bool trouvee = false; // false when there was too little voiced material
    int32_t tonique = 0;  // pitch class, 0 = C .. 11 = B
    bool mineur = false;
    double confiance = 0.0;   // 0..1
    double correlation = 0.0; // of the best key, -1..1
    // Best correlation minus the best correlation of a key with a different note set (the relative
    // major or minor shares the note set and does not count).
    double marge = 0.0;
    double duree = 0.0; // seconds of voice the decision rests on
    // Singer's tuning offset from the equal-tempered grid of the reference pitch (A = 440 Hz unless
    // told otherwise), cents, -50..50, as removed before the fold: 0 when the notes scatter too widely
    // to share one.
    double decalage = 0.0;
    double profil[12] = {}; // folded pitch-class profile, index = pitch class
};

// Major and minor key profiles (how often each degree sounds, from the tonic upwards), centred on their
// means. Sums of squares: 0.7945576666666666 and 0.7398049166666666.
extern const std::array<double, 12> PROFIL_MAJEUR;
extern const std::array<double, 12> PROFIL_MINEUR;

// Runs a detector over `n` mono samples at `frequenceHz` and accumulates the steady voiced frames.
// A null buffer, n = 0 or a rate <= 0 gives an all-zero histogram.
Histogramme histogrammeDe (const float* x, size_t n, double frequenceHz);

// The most likely key of the histogram, on the note grid of a reference that lies `grilleDemiTons` from
// A4 = 440 Hz (decalageGrille in Hauteur.h); `trouvee` is false below 1.5 s of voiced frames. The tuning
// offset is removed only when the note centres agree on it (resultant length at least half the weight).
// On equal correlations the smaller tonic wins, then major over minor.
Tonalite tonaliteDe (const Histogramme& h, double grilleDemiTons = 0.0);

// "C Major", "Eb Minor", ...; the tonic is clamped to 0..11.
std::string nomTonalite (const Tonalite& t);

} // namespace corla::moteur
