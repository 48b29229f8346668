#pragma once

// Melodies in known keys sung by the test voice, and the key the engine's key finder hears in them.

#include "Airs.h"
#include "Tonalite.h"
#include "VoixSynthetique.h"

#include <vector>

namespace corla::rapports
{

enum class Forme
{
    Gamme,        // scale up and down, tonic triad, cadence: states the key the way an exercise does
    FrereJacques, // the round; in minor, its funeral-march version with a minor third and sixth
    ClairDeLune,  // "Au clair de la lune": five notes, never the fourth or seventh degree
    SurLaSixte    // major-key notes circling the sixth degree: the relative minor's tonic
};

// The melody on the tonic (MIDI), in major or minor: notes as (MIDI, seconds), rests as MIDI 0.
std::vector<corla::voix::NoteMelodie> melodieDans (Forme forme, double tonique, bool mineur);

// How a singer performs a melody: each sung note off by the next deviation of the list (cents, in
// turn), with a vibrato of the given depth at 5.5 Hz.
struct Interpretation
{
    const char* nom;
    std::vector<double> ecarts;
    double vibratoCents;
};

// Notes 10 to 40 cents off, sharp and flat in turn, as in the demo phrase.
extern const std::vector<double> EPARS;

// The melody sung at 48 kHz as the performance says, by a male voice below MIDI 60 and a female one
// from there on: the audio and what was sung.
corla::voix::Rendu chanterInterpretation (Forme forme, double tonique, bool mineur,
                                          const Interpretation& interpretation);
// Its audio alone.
std::vector<float> interpreter (Forme forme, double tonique, bool mineur,
                                const Interpretation& interpretation);

// The first 6 s of `air` on `tonique`, performed as `interpretation` says, by the same voices.
std::vector<float> chanterAir (const Air& air, double tonique, const Interpretation& interpretation);

// Keys found in melodies, by how they relate to the key they are in.
struct Reconnaissance
{
    int total = 0, exactes = 0, paralleles = 0, relatives = 0, autres = 0, sansTonalite = 0;
    void compter (const corla::moteur::Tonalite& trouvee, int tonique, bool mineur);
    double part (int n) const { return total > 0 ? static_cast<double> (n) / total : 0.0; }
};

corla::moteur::Tonalite tonaliteDuSignal (const std::vector<float>& x, double frequenceHz);

} // namespace corla::rapports
