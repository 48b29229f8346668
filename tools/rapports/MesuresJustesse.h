#pragma once

// Sung notes snapped to the notes of their key: melodies in known keys and the demo phrase, sung off
// the notes and with vibrato, corrected with Key and Scale set. What is heard in the output, frame by
// frame, is compared with the scale note the singer meant.

#include "Correction.h"
#include "VoixSynthetique.h"

#include <string>
#include <vector>

namespace corla::rapports
{

inline constexpr double frequenceJustesse = 48000.0;

// A performance in a known key: what was sung, and the notes of its key and scale.
struct ChantEnTonalite
{
    std::string nom;
    corla::voix::Rendu rendu;
    int tonique = 0, gamme = 0;
};

// The demo phrase (A minor) and melodies in major and minor keys, a scale exercise and a round, sung
// 10 to 40 cents off the notes with a +/-30 cents vibrato, by a male voice below MIDI 60 and a female
// one above.
std::vector<ChantEnTonalite> chantsEnTonalite();

// 10 ms frames of a corrected performance. A frame is voiced where the score is sung over it; steady
// where its written note has held for 100 ms before it and holds 30 ms after it. The right note is the
// scale note nearest to the written pitch; a frame is right when the pitch heard lies within 20 cents
// of it, wrong when it lies within 20 cents of another scale note.
struct Justesse
{
    int stables = 0, stablesJustes = 0, stablesFaux = 0;
    int voisees = 0, voiseesJustes = 0, voiseesFaux = 0;
    // Cents between the pitch heard and the right note, on the steady frames where a pitch is heard.
    std::vector<double> ecartsStables;

    void ajouter (const Justesse& j);
};

// `chant` through `correcteur` with `reglages`, its Key, Scale and note switches set to the chant's key.
Justesse mesurerJustesse (const ChantEnTonalite& chant, const Correcteur& correcteur,
                          corla::moteur::Reglages reglages);

// The written note of each 10 ms frame of `rendu` where it has held for `avantS` before the frame and
// holds `apresS` after it, else 0.
std::vector<double> notesStables (const corla::voix::Rendu& rendu, double avantS, double apresS);

} // namespace corla::rapports
