/*
 * Supplies melodies whose key is known in advance, from a fixed table of tunes or from a seeded
 * generator, and lays them out in time. Both sources give notes relative to the tonic, with a
 * negative length for a rest. debutDe turns such a melody into absolute MIDI pitches and seconds,
 * cut or repeated to the length asked for. The generator is written out here and its state lives
 * inside one melody, so results depend only on the arguments.
 */
#include "Airs.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace corla::rapports
{

namespace
{

using Notes = std::vector<corla::voix::NoteMelodie>;

Air air (const char* nom, bool mineur, double battementS, Notes notes)
{
    return {nom, mineur, battementS, std::move (notes)};
}

// Splitmix64: the same melodies on every machine.
class Tirage
{
public:
    explicit Tirage (uint64_t graine) : etat (graine * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    uint64_t suivant()
    {
        // The state moves by an odd constant, so it runs through all 2^64 values before it
        // repeats; the rest only scrambles the copy returned. The order of calls is part of the
        // result: one draw added, removed or moved changes what follows it in a melody.
        uint64_t z = (etat += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // One of the n values, evenly.
    template <typename T, size_t N> T parmi (const T (&valeurs)[N]) { return valeurs[suivant() % N]; }
    bool piece() { return (suivant() & 1) != 0; }

private:
    uint64_t etat;
};

} // namespace

// The table is built on the first call and lives until the program ends, so the reference stays
// valid and later calls build nothing.
const std::vector<Air>& airsConnus()
{
    // Each pair is semitones from the tonic, then beats. In the first tune {7, 2} is a fifth above
    // the tonic for 2 beats of 0.35 s, so 0.7 s; on MIDI 60 it sounds as 67. Values below 0 lie
    // under the tonic. No tune here holds a rest, so the only silences come from debutDe.
    static const std::vector<Air> airs{
        air ("Twinkle, Twinkle", false, 0.35,
             {{0, 1}, {0, 1}, {7, 1}, {7, 1}, {9, 1}, {9, 1}, {7, 2}, {5, 1}, {5, 1}, {4, 1}, {4, 1},
              {2, 1}, {2, 1}, {0, 2}, {7, 1}, {7, 1}, {5, 1}, {5, 1}, {4, 1}, {4, 1}, {2, 2}}),
        air ("Ode to Joy", false, 0.35,
             {{4, 1}, {4, 1}, {5, 1},   {7, 1},   {7, 1}, {5, 1}, {4, 1}, {2, 1},   {0, 1},   {0, 1},
              {2, 1}, {4, 1}, {4, 1.5}, {2, 0.5}, {2, 2}, {4, 1}, {4, 1}, {5, 1},   {7, 1},   {7, 1},
              {5, 1}, {4, 1}, {2, 1},   {0, 1},   {0, 1}, {2, 1}, {4, 1}, {2, 1.5}, {0, 0.5}, {0, 2}}),
        air ("Mary Had a Little Lamb", false, 0.3,
             {{4, 1}, {2, 1}, {0, 1}, {2, 1}, {4, 1}, {4, 1}, {4, 2}, {2, 1}, {2, 1},
              {2, 2}, {4, 1}, {7, 1}, {7, 2}, {4, 1}, {2, 1}, {0, 1}, {2, 1}, {4, 1},
              {4, 1}, {4, 1}, {4, 1}, {2, 1}, {2, 1}, {4, 1}, {2, 1}, {0, 4}}),
        air ("Happy Birthday", false, 0.35,
             {{-5, 0.75},
              {-5, 0.25},
              {-3, 1},
              {-5, 1},
              {0, 1},
              {-1, 2},
              {-5, 0.75},
              {-5, 0.25},
              {-3, 1},
              {-5, 1},
              {2, 1},
              {0, 2},
              {-5, 0.75},
              {-5, 0.25},
              {7, 1},
              {4, 1},
              {0, 1},
              {-1, 1},
              {-3, 2}}),
        air ("Jingle Bells", false, 0.3,
             {{4, 1},   {4, 1},   {4, 2}, {4, 1}, {4, 1},   {4, 2},   {4, 1}, {7, 1}, {0, 1.5},
              {2, 0.5}, {4, 4},   {5, 1}, {5, 1}, {5, 1.5}, {5, 0.5}, {5, 1}, {4, 1}, {4, 1},
              {4, 0.5}, {4, 0.5}, {4, 1}, {2, 1}, {2, 1},   {4, 1},   {2, 2}, {7, 2}}),
        air ("When the Saints", false, 0.3,
             {{0, 1},
              {4, 1},
              {5, 1},
              {7, 4},
              {0, 1},
              {4, 1},
              {5, 1},
              {7, 4},
              {0, 1},
              {4, 1},
              {5, 1},
              {7, 2},
              {4, 2},
              {0, 2},
              {4, 2},
              {2, 4}}),
        air ("Row, Row, Row Your Boat", false, 0.2,
             {{0, 3}, {0, 3},  {0, 2},  {2, 1},  {4, 3}, {4, 2}, {2, 1}, {4, 2}, {5, 1},
              {7, 6}, {12, 1}, {12, 1}, {12, 1}, {7, 1}, {7, 1}, {7, 1}, {4, 1}, {4, 1},
              {4, 1}, {0, 1},  {0, 1},  {0, 1},  {7, 2}, {5, 1}, {4, 2}, {2, 1}, {0, 6}}),
        air ("Amazing Grace", false, 0.4,
             {{-5, 1},
              {0, 2},
              {4, 0.5},
              {0, 0.5},
              {4, 2},
              {2, 1},
              {0, 2},
              {-3, 1},
              {-5, 2},
              {-5, 1},
              {0, 2},
              {4, 0.5},
              {0, 0.5},
              {4, 2},
              {2, 1},
              {7, 3}}),
        air ("Brahms' Lullaby", false, 0.35,
             {{4, 0.5}, {4, 0.5}, {7, 2}, {4, 0.5}, {4, 0.5}, {7, 2}, {4, 0.5}, {7, 0.5}, {12, 1},  {11, 1.5},
              {9, 0.5}, {9, 1},   {7, 1}, {2, 0.5}, {4, 0.5}, {5, 1}, {2, 1},   {2, 0.5}, {4, 0.5}, {5, 2}}),
        air ("London Bridge", false, 0.3,
             {{7, 1.5}, {9, 0.5}, {7, 1}, {5, 1}, {4, 1}, {5, 1},   {7, 2},   {2, 1},
              {4, 1},   {5, 2},   {4, 1}, {5, 1}, {7, 2}, {7, 1.5}, {9, 0.5}, {7, 1},
              {5, 1},   {4, 1},   {5, 1}, {7, 2}, {2, 2}, {7, 2},   {4, 1},   {0, 3}}),
        air ("Oh! Susanna", false, 0.3,
             {{0, 0.5}, {2, 0.5}, {4, 1}, {7, 1},   {7, 1.5}, {9, 0.5}, {7, 1},   {4, 1}, {0, 1.5}, {2, 0.5},
              {4, 1},   {4, 1},   {2, 1}, {0, 1},   {2, 3},   {0, 0.5}, {2, 0.5}, {4, 1}, {7, 1},   {7, 1.5},
              {9, 0.5}, {7, 1},   {4, 1}, {0, 1.5}, {2, 0.5}, {4, 1},   {4, 1},   {2, 1}, {2, 1},   {0, 4}}),
        air ("Yankee Doodle", false, 0.25,
             {{0, 1}, {0, 1}, {2, 1},  {4, 1},  {0, 1},  {4, 1},  {2, 1}, {-5, 1}, {0, 1}, {0, 1},
              {2, 1}, {4, 1}, {0, 2},  {-1, 2}, {0, 1},  {0, 1},  {2, 1}, {4, 1},  {5, 1}, {4, 1},
              {2, 1}, {0, 1}, {-1, 1}, {-5, 1}, {-3, 1}, {-1, 1}, {0, 2}, {0, 2}}),
        air ("Auld Lang Syne", false, 0.35,
             {{-5, 1},  {0, 1.5}, {0, 0.5},  {0, 1},   {4, 1},   {2, 1.5}, {0, 0.5}, {2, 1},
              {4, 0.5}, {2, 0.5}, {0, 1.5},  {0, 0.5}, {4, 1},   {7, 1},   {9, 3},   {9, 1},
              {7, 1.5}, {4, 0.5}, {4, 1},    {0, 1},   {2, 1.5}, {0, 0.5}, {2, 1},   {4, 0.5},
              {2, 0.5}, {0, 1.5}, {-3, 0.5}, {-3, 1},  {-5, 1},  {0, 3}}),
        air ("Kumbaya", false, 0.35,
             {{0, 1},
              {4, 1},
              {7, 1},
              {7, 2},
              {7, 1},
              {9, 1},
              {9, 1},
              {7, 2},
              {0, 1},
              {4, 1},
              {7, 1},
              {7, 2},
              {7, 1},
              {5, 1},
              {4, 1},
              {2, 3}}),
        air ("Joy to the World", false, 0.35,
             {{12, 1},
              {11, 0.75},
              {9, 0.25},
              {7, 1.5},
              {5, 0.5},
              {4, 1},
              {2, 1},
              {0, 1.5},
              {7, 0.5},
              {9, 1.5},
              {9, 0.5},
              {11, 1.5},
              {11, 0.5},
              {12, 3}}),
        air ("Silent Night", false, 0.25,
             {{7, 3},
              {9, 1},
              {7, 2},
              {4, 6},
              {7, 3},
              {9, 1},
              {7, 2},
              {4, 6},
              {14, 4},
              {14, 2},
              {11, 6},
              {12, 4},
              {12, 2},
              {7, 6}}),
        air ("Deck the Halls", false, 0.3,
             {{7, 1.5},
              {5, 0.5},
              {4, 1},
              {2, 1},
              {0, 1},
              {2, 1},
              {4, 1},
              {0, 1},
              {2, 0.5},
              {4, 0.5},
              {5, 0.5},
              {2, 0.5},
              {4, 1.5},
              {2, 0.5},
              {0, 1},
              {-1, 1},
              {0, 2}}),
        air ("Old MacDonald", false, 0.3,
             {{0, 1}, {0, 1}, {0, 1},  {-5, 1}, {-3, 1}, {-3, 1}, {-5, 2}, {4, 1},  {4, 1},  {2, 1},
              {2, 1}, {0, 3}, {-5, 1}, {0, 1},  {0, 1},  {0, 1},  {-5, 1}, {-3, 1}, {-3, 1}, {-5, 2}}),
        air ("Camptown Races", false, 0.25,
             {{7, 1}, {7, 1}, {4, 1}, {7, 1}, {9, 1}, {7, 1}, {4, 2}, {4, 1}, {2, 3}, {4, 1}, {2, 3}, {7, 1},
              {7, 1}, {4, 1}, {7, 1}, {9, 1}, {7, 1}, {4, 2}, {2, 1}, {2, 1}, {4, 1}, {2, 1}, {0, 4}}),
        air ("Michael, Row the Boat", false, 0.3,
             {{0, 1}, {4, 1},   {7, 2},   {4, 1}, {7, 1}, {9, 1}, {7, 3}, {4, 1}, {7, 1}, {9, 1}, {7, 3},
              {4, 1}, {7, 1.5}, {4, 0.5}, {5, 1}, {4, 1}, {2, 2}, {0, 1}, {2, 1}, {4, 1}, {2, 1}, {0, 4}}),
        air ("Greensleeves", true, 0.25,
             {{0, 2},
              {3, 4},
              {5, 2},
              {7, 3},
              {8, 1},
              {7, 2},
              {5, 4},
              {2, 2},
              {-2, 3},
              {0, 1},
              {2, 2},
              {3, 4},
              {0, 2},
              {0, 3},
              {-1, 1},
              {0, 2},
              {2, 4},
              {-1, 2},
              {-5, 4}}),
        air ("Korobeiniki", true, 0.3,
             {{7, 1},
              {2, 0.5},
              {3, 0.5},
              {5, 1},
              {3, 0.5},
              {2, 0.5},
              {0, 1},
              {0, 0.5},
              {3, 0.5},
              {7, 1},
              {5, 0.5},
              {3, 0.5},
              {2, 1.5},
              {3, 0.5},
              {5, 1},
              {7, 1},
              {3, 1},
              {0, 1},
              {0, 2}}),
        air ("Bella Ciao", true, 0.3,
             {{-5, 0.5}, {0, 0.5},  {2, 0.5}, {3, 0.5}, {0, 2},   {-5, 0.5}, {0, 0.5}, {2, 0.5}, {3, 0.5},
              {0, 2},    {-5, 0.5}, {0, 0.5}, {2, 0.5}, {3, 1},   {2, 0.5},  {0, 0.5}, {3, 1},   {2, 0.5},
              {0, 0.5},  {7, 1},    {7, 1},   {7, 1},   {5, 0.5}, {7, 0.5},  {8, 1},   {8, 2}}),
        air ("God Rest Ye Merry, Gentlemen", true, 0.3,
             {{0, 1}, {0, 1}, {7, 1}, {7, 1}, {5, 1}, {3, 1}, {2, 1}, {0, 1}, {-2, 1}, {0, 1}, {2, 1},
              {3, 1}, {5, 1}, {7, 3}, {0, 1}, {0, 1}, {7, 1}, {7, 1}, {5, 1}, {3, 1},  {2, 1}, {0, 1}}),
        air ("Funeral March (Chopin)", true, 0.45,
             {{0, 1},
              {0, 0.75},
              {0, 0.25},
              {0, 1},
              {3, 0.75},
              {2, 0.25},
              {2, 0.75},
              {0, 0.25},
              {0, 0.75},
              {-1, 0.25},
              {0, 2}}),
        air ("Hatikvah", true, 0.35,
             {{0, 1}, {2, 1}, {3, 1}, {5, 1}, {7, 2}, {7, 2}, {8, 1}, {7, 1}, {8, 1}, {12, 1},
              {7, 4}, {5, 2}, {5, 1}, {3, 2}, {3, 1}, {2, 1}, {0, 1}, {2, 1}, {3, 1}, {0, 2}}),
        air ("Katyusha", true, 0.3,
             {{0, 1.5},
              {2, 0.5},
              {3, 1.5},
              {0, 0.5},
              {3, 0.5},
              {3, 0.5},
              {2, 0.5},
              {0, 0.5},
              {2, 1},
              {-5, 1},
              {2, 1.5},
              {3, 0.5},
              {5, 1.5},
              {2, 0.5},
              {5, 0.5},
              {5, 0.5},
              {3, 0.5},
              {2, 0.5},
              {0, 2}}),
        air ("Fuer Elise", true, 0.2,
             {{7, 1},  {6, 1},  {7, 1}, {6, 1}, {7, 1},  {2, 1},  {5, 1}, {3, 1}, {0, 2},
              {-9, 1}, {-5, 1}, {0, 1}, {2, 2}, {-5, 1}, {-1, 1}, {2, 1}, {3, 2}, {-5, 1},
              {7, 1},  {6, 1},  {7, 1}, {6, 1}, {7, 1},  {2, 1},  {5, 1}, {3, 1}, {0, 2}}),
    };
    return airs;
}

// Builds each melody phrase by phrase: a walk over scale degrees, a long closing note on the tonic
// chord, then perhaps a breath. The walk counts degrees, not semitones, so its notes stay in the
// scale. A count of 0 or less gives an empty list.
std::vector<Air> airsEngendres (int nombre, uint64_t graine)
{
    static constexpr int MAJEUR[7] = {0, 2, 4, 5, 7, 9, 11};
    // The natural minor, with its seventh at 10; the raised one, 11, is added only just before a
    // closing tonic.
    static constexpr int MINEUR[7] = {0, 2, 3, 5, 7, 8, 10};
    std::vector<Air> airs;
    for (int k = 0; k < nombre; ++k)
    {
        // A generator per melody keeps melody k the same however many are asked for. The mode
        // follows k and not the seed, so "drawn 11" is minor as the second melody from 10 but
        // major as the first from 11.
        Tirage t (graine + static_cast<uint64_t> (k));
        Air a;
        a.mineur = (k % 2) == 1;
        a.nom = std::string ("drawn ") + std::to_string (graine + static_cast<uint64_t> (k));
        // The lengths below are already seconds, and a beat of 1 lets debutDe multiply them
        // without change.
        a.battementS = 1.0;
        const int* gamme = a.mineur ? MINEUR : MAJEUR;
        // Scale steps from the tonic; the melody starts on a note of the tonic chord.
        int degre = t.parmi ({0, 2, 4, 7});
        // Rounding down, where integer division would round towards zero, keeps the index from 0
        // to 6 below the tonic too. Degree -1 gives octave -1 and index 6, so 11 - 12 = -1 in
        // major; degree 9 gives octave 1 and index 2, so 4 + 12 = 16.
        const auto demiTons = [gamme] (int d)
        {
            const int octave = static_cast<int> (std::floor (d / 7.0));
            return gamme[d - 7 * octave] + 12 * octave;
        };
        double duree = 0.0;
        // Tested between phrases only, so a phrase is never cut. One lasts at most 8 x 0.6 + 0.3 +
        // 0.8 + 0.2 = 6.1 s, which keeps the total under 12.6 s.
        while (duree < 6.5)
        {
            const int longueur = t.parmi ({5, 6, 7, 8});
            for (int n = 0; n < longueur; ++n)
            {
                // A value listed twice is drawn twice as often: 0.3 and 0.4 each have two chances
                // in six.
                const double d = t.parmi ({0.2, 0.3, 0.3, 0.4, 0.4, 0.6});
                // Written before the degree moves, so a melody opens on its starting note, and a
                // later phrase on the closing note of the one before.
                a.notes.push_back ({static_cast<double> (demiTons (degre)), d});
                duree += d;
                // Six of the eleven steps are a single degree, and the list sums to 0, so the walk
                // leans neither up nor down away from its limits. Those are -3 and 9, in major -5
                // and 16 semitones; at 9 a step up gives 9 again, a repeated note.
                degre = std::clamp (degre + t.parmi ({-2, -1, -1, -1, 0, 1, 1, 1, 2, 3, -3}), -3, 9);
            }
            // The phrase ends long on the tonic chord, the tonic itself more often than not; in minor the
            // step up to the tonic is often the raised seventh.
            const int fin = t.parmi ({0, 0, 0, 7, 2, 4});
            // Moves the drawn degree by whole octaves to the one nearest the walk, at most three
            // steps away. From degree 6 with `fin` 0, 6 / 7 rounds to 1 and gives 7; from 2 with
            // `fin` 7, -5 / 7 rounds to -1 and gives 0. The result may pass the walk's limits:
            // from 9 with `fin` 4 it is 11, and the next step is clamped back.
            const int proche = fin + 7 * static_cast<int> (std::lround ((degre - fin) / 7.0));
            // The coin comes last in the test, so it is drawn only for a minor melody about to end
            // on a tonic; moving it ahead would shift the draws of the others.
            if ((proche % 7) == 0 && a.mineur && t.piece())
            {
                // The degree under the tonic, raised by a semitone: for degree 7 that is 10 + 1 =
                // 11, just below 12.
                a.notes.push_back ({static_cast<double> (demiTons (proche - 1) + 1), 0.3});
                duree += 0.3;
            }
            a.notes.push_back ({static_cast<double> (demiTons (proche)), 0.8});
            duree += 0.8;
            degre = proche;
            if (t.piece())
            {
                // The sign marks the rest and debutDe ignores its pitch, while `duree` grows by
                // the positive length.
                a.notes.push_back ({0.0, -0.2});
                duree += 0.2;
            }
        }
        airs.push_back (std::move (a));
    }
    return airs;
}

// Goes through the notes as often as needed while `temps` counts the seconds laid down so far.
// Each length is capped at what remains: with 0.4 s left, a note of 0.7 s is cut to 0.4 s. A
// dureeS of 0 or less gives an empty list.
std::vector<corla::voix::NoteMelodie> debutDe (const Air& air, double tonique, double dureeS)
{
    // A tune shorter than that is sung again after a breath, as songs repeat their phrases.
    constexpr double reprise = 0.2;
    std::vector<corla::voix::NoteMelodie> notes;
    double temps = 0.0;
    while (temps < dureeS)
    {
        for (const auto& n : air.notes)
        {
            if (temps >= dureeS)
                break;
            const double d = std::min (std::abs (n.dureeS) * air.battementS, dureeS - temps);
            notes.push_back ({n.dureeS < 0.0 ? 0.0 : tonique + n.midi, d});
            temps += d;
        }
        // No breath follows a tune that already fills the time. The breath also moves `temps` on
        // when a melody has no notes, without which the outer loop would never end.
        if (temps < dureeS)
        {
            const double d = std::min (reprise, dureeS - temps);
            notes.push_back ({0.0, d});
            temps += d;
        }
    }
    return notes;
}

} // namespace corla::rapports
