/*
 * Sweeps a grid of held notes and counts the frames where a pitch reading leaves the sung note,
 * for three readings taken along the signal path. imprimerNote prints a cell as soon as it is
 * measured and adds its counts to Totaux; imprimerTotaux turns those sums into shares once the
 * grid is complete. The top row, MIDI 84, is summed apart so that it doesn't weigh on the shares
 * of the others.
 */
#include "MesuresOctaves.h"
#include "Rapports.h"

#include <array>
#include <cstdio>
#include <string>

namespace corla::rapports
{

namespace
{

// Readings: a fresh detector on the input, the engine's published input pitch, a fresh detector on the
// output.
constexpr int nbLectures = 3;
// Same order as the array built by lectures: both are indexed by the same k.
const char* const NOMS_LECTURES[nbLectures] = {"detector", "engine input", "output"};

// The pointers lead into n, which must outlive the array; a temporary Note would leave them
// dangling.
std::array<const Decompte*, nbLectures> lectures (const Note& n)
{
    return {&n.detecteur, &n.publiee, &n.sortie};
}

double pour100 (int n, int sur)
{
    return sur > 0 ? 100.0 * n / sur : 0.0;
}

// The sums over the grid: below MIDI 84 by singer and vowel, and for the MIDI 84 row (1047 Hz, above the
// detector's range) apart.
struct Totaux
{
    // parVoix is indexed by singer (false, male, is 0), vowel, then reading.
    Decompte parVoix[2][5][nbLectures], haut[nbLectures];
    // notes and notesOctave include the MIDI 84 row, notesSortieTenue does not, so their counts
    // have different bases: 450 notes on the full grid, 440 below MIDI 84.
    int notes = 0, notesOctave[nbLectures] = {}, notesSortieTenue = 0;
    std::string fautives;
};

// One note's cell of the grid, added to the sums.
void imprimerNote (bool femme, int v, int midi, Totaux& t)
{
    const Note n = lireNote (femme, static_cast<corla::voix::Voyelle> (v), midi);
    // A reading without voiced frames prints 0, the same as one with no error.
    const auto part = [] (const Decompte* d)
    { return d->voisees > 0 ? 100.0 * d->horsNote() / d->voisees : 0.0; };
    const auto l = lectures (n);
    std::printf ("  %4.0f/%3.0f/%-4.0f", part (l[0]), part (l[1]), part (l[2]));
    ++t.notes;
    std::string fautes;
    for (int k = 0; k < nbLectures; ++k)
    {
        (midi < 84 ? t.parVoix[femme][v][k] : t.haut[k]).ajouter (*l[k]);
        // Adds one per note, however many of its frames are an octave off.
        t.notesOctave[k] += l[k]->octaves() > 0;
        if (l[k]->octaves() > 0)
            fautes += std::string (" ") + NOMS_LECTURES[k] + " " + std::to_string (l[k]->octaveHaut) +
                      " up " + std::to_string (l[k]->octaveBas) + " down (last at voiced frame " +
                      std::to_string (l[k]->derniereOctave) + ");";
    }
    // Faults at MIDI 84 are not listed by name, though notesOctave has counted them.
    if (!fautes.empty() && midi < 84)
        t.fautives += std::string (femme ? "  female " : "  male ") + VOYELLES[v] + " " +
                      std::to_string (midi) + ":" + fautes + "\n";
    // The output past its first 70 ms, below MIDI 84.
    if (midi < 84)
        t.notesSortieTenue +=
            lireNote (femme, static_cast<corla::voix::Voyelle> (v), midi, 0.07).sortie.octaves() > 0;
}

void imprimerTotaux (const Totaux& t)
{
    std::printf ("\nMIDI 40-83, share of voiced frames an octave up / an octave down, %%:\n%-10s", "");
    for (const char* nom : NOMS_LECTURES)
        std::printf (" %17s", nom);
    std::printf ("\n");
    // Adds counts, not percentages, so each cell weighs by its voiced frames: 1 off in 100 and 0
    // in 300 make 0.25 %, not 0.5 %.
    Decompte totaux[nbLectures];
    for (const bool femme : {false, true})
        for (int v = 0; v < 5; ++v)
        {
            std::printf ("%-7s %-2s", femme ? "female" : "male", VOYELLES[v]);
            for (int k = 0; k < nbLectures; ++k)
            {
                const Decompte& d = t.parVoix[femme][v][k];
                std::printf ("     %5.2f / %5.2f", pour100 (d.octaveHaut, d.voisees),
                             pour100 (d.octaveBas, d.voisees));
                totaux[k].ajouter (d);
            }
            std::printf ("\n");
        }
    std::printf ("Notes below MIDI 84 with a frame an octave off:\n%s", t.fautives.c_str());
    for (int k = 0; k < nbLectures; ++k)
    {
        // d covers MIDI 40 to 83; the MIDI 84 share comes from t.haut, and the closing note count
        // from both.
        const Decompte& d = totaux[k];
        std::printf (
            "%-12s: MIDI 40-83: %d voiced frames, %.2f %% octave up, %.2f %% octave down, %.2f %% 50-600 "
            "cents off; MIDI 84: %.0f %% off; %d of %d notes with a frame an octave off (MIDI 84 "
            "included)\n",
            NOMS_LECTURES[k], d.voisees, pour100 (d.octaveHaut, d.voisees), pour100 (d.octaveBas, d.voisees),
            pour100 (d.faux, d.voisees), pour100 (t.haut[k].horsNote(), t.haut[k].voisees), t.notesOctave[k],
            t.notes);
    }
    std::printf ("output past its first 70 ms: %d notes below MIDI 84 with a frame an octave off\n",
                 t.notesSortieTenue);
}

} // namespace

void rapportOctaves()
{
    Totaux t;
    std::printf ("Share of voiced frames off the sung note (octave or > 50 cents), detector / engine input / "
                 "output, %%\n");
    std::printf ("MIDI");
    for (const char* singer : {"male", "female"})
        for (const char* v : VOYELLES)
            std::printf (" %9s %-4s", singer, v);
    std::printf ("\n");
    // Ten cells a row, singers outside and vowels inside, the order in which the heading was
    // printed. Below MIDI 84 each cell reads its note twice, the second time for the output past
    // its start.
    for (int midi = 40; midi <= 84; ++midi)
    {
        std::printf ("%4d", midi);
        for (const bool femme : {false, true})
            for (int v = 0; v < 5; ++v)
                imprimerNote (femme, v, midi, t);
        std::printf ("\n");
    }
    imprimerTotaux (t);
}

} // namespace corla::rapports
