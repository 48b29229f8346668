// Held notes of the test voice read an octave (or more than 50 cents) away from what was sung, by the
// detector on the voice and by a fresh detector on the corrected output. The whole grid (two singers,
// five vowels, MIDI 40 to 84 at 48 kHz) is a report outside the default run:
//   corla_tests_moteur --gtest_also_run_disabled_tests --gtest_filter='Octaves.DISABLED_*'

#include "Moteur.h"
#include "Signaux.h"
#include "VoixSynthetique.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

namespace
{

constexpr double frequence = 48000.0;

// Voiced frames of one reading, by how far they are from the truth.
struct Decompte
{
    int voisees = 0;
    int octaveHaut = 0;      // 600 cents or more above
    int octaveBas = 0;       // 600 cents or more below
    int faux = 0;            // 50 to 600 cents away
    int derniereOctave = -1; // the last voiced frame an octave off, counted from the first voiced one

    void compter (double cents)
    {
        if (std::abs (cents) >= 600.0)
            derniereOctave = voisees;
        ++voisees;
        if (cents >= 600.0)
            ++octaveHaut;
        else if (cents <= -600.0)
            ++octaveBas;
        else if (std::abs (cents) > 50.0)
            ++faux;
    }
    int octaves() const { return octaveHaut + octaveBas; }
    int horsNote() const { return octaves() + faux; }
    void ajouter (const Decompte& d)
    {
        voisees += d.voisees;
        octaveHaut += d.octaveHaut;
        octaveBas += d.octaveBas;
        faux += d.faux;
    }
};

struct Note
{
    Decompte detecteur, sortie, publiee;
};

const char* const VOYELLES[] = {"a", "e", "i", "o", "ou"};

// Every voiced frame of a fresh detector over x from sample `debut` on, against the held note `midi`.
Decompte lire (const std::vector<float>& x, double midi, size_t debut)
{
    Decompte d;
    for (const double h : essais::hauteursDetectees (x, frequence, debut))
        d.compter (100.0 * (h - midi));
    return d;
}

// A held note with a little vibrato (5.5 Hz, +/- 15 cents) and the voice's jitter, corrected at Retune
// Speed 0 with every note allowed: the output must be the sung note itself.
struct Rendu
{
    std::vector<float> voix, sortie, entree; // entree: the engine's input pitch as it publishes it
};

Rendu corriger (bool femme, voix::Voyelle voyelle, int midi)
{
    voix::Voix v;
    v.facteurFormants = femme ? 1.15 : 1.0;
    v.graine = static_cast<uint64_t> (midi + 100 * femme + 1000 * static_cast<int> (voyelle));
    Rendu rendu;
    rendu.voix =
        voix::chanter (voix::Partition().vibrato (5.5, 15.0).voyelle (voyelle).note (midi, 0.6), v, frequence)
            .signal;

    justesse::Moteur moteur;
    moteur.preparer (frequence, 1);
    justesse::Reglages r;
    r.vitesse = 0.0f;
    const size_t n = rendu.voix.size();
    rendu.sortie = rendu.voix;
    rendu.entree.resize (n);
    std::vector<float> sortie (n), note (n);
    for (size_t i = 0; i < n; i += justesse::Moteur::tailleMorceau)
    {
        float* canal = rendu.sortie.data() + i;
        const int nb = static_cast<int> (std::min<size_t> (justesse::Moteur::tailleMorceau, n - i));
        moteur.traiter (&canal, 1, nb, r, rendu.entree.data() + i, sortie.data() + i, note.data() + i);
    }
    return rendu;
}

// The input is read from the note's first frame, the output from `debutSortieS` seconds on.
Note chanter (bool femme, voix::Voyelle voyelle, int midi, double debutSortieS = 0.0)
{
    const Rendu r = corriger (femme, voyelle, midi);
    // The engine's own reading of its input, as it publishes it, every 2 ms.
    Decompte publiee;
    for (size_t i = 0; i < r.entree.size(); i += static_cast<size_t> (0.002 * frequence))
        if (r.entree[i] > 0.0f)
            publiee.compter (100.0 * (r.entree[i] - midi));
    return {lire (r.voix, midi, 0), lire (r.sortie, midi, static_cast<size_t> (debutSortieS * frequence)),
            publiee};
}

// The notes that went wrong before the detector checked the period at twice the chosen lag: a
// second harmonic on the first formant (the lower male vowels, the female ones about two semitones
// higher) was read an octave up; at the top of the range, lobes a few decimated samples wide were read
// an octave down. The lowest "o" and "ou" carry their fourth harmonic on the first formant: the first
// frames of the note, whose longer lags still reach into the silence before it, read them two octaves
// up, and now and then a frame within the note did too. The corrected "e" near 1 kHz was re-read an
// octave down: its grains alternate slightly from one period to the next, above the band where a voice
// an octave lower would show its fundamental. The output's first 70 ms are left out: a fresh detector
// reading the corrected output can take the first frames of its fade-in an octave off.
TEST (Octaves, NotesWhoseHarmonicsSitOnTheFirstFormantKeepTheirOctave)
{
    struct Cas
    {
        bool femme;
        voix::Voyelle voyelle;
        int midi;
    };
    using voix::Voyelle;
    const Cas cas[] = {
        {false, Voyelle::I, 50}, {false, Voyelle::O, 55}, {false, Voyelle::OU, 53}, {false, Voyelle::A, 64},
        {false, Voyelle::E, 55}, {true, Voyelle::A, 66},  {true, Voyelle::E, 58},   {true, Voyelle::I, 52},
        {true, Voyelle::O, 58},  {true, Voyelle::OU, 56}, {false, Voyelle::I, 80},  {false, Voyelle::E, 81},
        {true, Voyelle::I, 80},  {false, Voyelle::I, 73}, {false, Voyelle::OU, 41}, {false, Voyelle::O, 43},
        {true, Voyelle::OU, 43}, {true, Voyelle::O, 45},  {true, Voyelle::O, 46},   {true, Voyelle::E, 76},
        {true, Voyelle::E, 83},
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (std::string (c.femme ? "female " : "male ") + VOYELLES[static_cast<int> (c.voyelle)] +
                      " at MIDI " + std::to_string (c.midi));
        const Note n = chanter (c.femme, c.voyelle, c.midi, 0.07);
        for (const Decompte* d : {&n.detecteur, &n.publiee, &n.sortie})
        {
            EXPECT_GT (d->voisees, 180);
            EXPECT_LE (d->faux, d->voisees / 50);
        }
        EXPECT_EQ (n.detecteur.octaves(), 0);
        EXPECT_EQ (n.publiee.octaves(), 0);
        // The output's reading is the ruler's too: an isolated frame is its own noise, a wrong octave
        // would show in most of them.
        EXPECT_LE (n.sortie.octaves(), n.sortie.voisees / 100);
    }
}

// Where the grains take over from the replay of the input at a note's start, the output stays as
// periodic from one period to the next as the voice itself. A first grain out of step with the replay,
// or a fade-in shorter than the replay's fade-out, made one period unlike its neighbours: a click, and
// the first frames of the output read an octave off.
TEST (Octaves, GrainsTakeOverFromTheReplayWithoutBreakingThePeriod)
{
    struct Cas
    {
        bool femme;
        voix::Voyelle voyelle;
        int midi;
    };
    using voix::Voyelle;
    for (const Cas& c : {Cas{true, Voyelle::I, 53}, Cas{false, Voyelle::E, 74}, Cas{false, Voyelle::OU, 40}})
    {
        SCOPED_TRACE (std::string (c.femme ? "female " : "male ") + VOYELLES[static_cast<int> (c.voyelle)] +
                      " at MIDI " + std::to_string (c.midi));
        const Rendu r = corriger (c.femme, c.voyelle, c.midi);
        const auto periode =
            static_cast<size_t> (std::lround (frequence / (440.0 * std::exp2 ((c.midi - 69) / 12.0))));
        // Normalised correlation of the period starting at t with the next one.
        const auto ressemblance = [periode] (const std::vector<float>& x, size_t t)
        {
            double ab = 0.0, aa = 0.0, bb = 0.0;
            for (size_t k = t; k < t + periode; ++k)
            {
                ab += static_cast<double> (x[k]) * x[k + periode];
                aa += static_cast<double> (x[k]) * x[k];
                bb += static_cast<double> (x[k + periode]) * x[k + periode];
            }
            return ab / std::sqrt (aa * bb + 1e-30);
        };
        // The first 100 ms of the output against the voice 10 ms earlier.
        const size_t latence = 480;
        double pire = 1.0;
        for (size_t t = latence; t < static_cast<size_t> (0.1 * frequence); t += 4)
            pire = std::min (pire, ressemblance (r.sortie, t) - ressemblance (r.voix, t - latence));
        EXPECT_GT (pire, -0.05);
    }
}

TEST (Octaves, DISABLED_WholeGridOfTheTestVoice)
{
    // Readings: a fresh detector on the input, the engine's published input pitch, a fresh detector on
    // the output.
    constexpr int nbLectures = 3;
    const char* const noms[nbLectures] = {"detector", "engine input", "output"};
    const auto lectures = [] (const Note& n) {
        return std::array<const Decompte*, nbLectures>{&n.detecteur, &n.publiee, &n.sortie};
    };
    // Totals below MIDI 84 by singer and vowel, and for the MIDI 84 row (1047 Hz, above the detector's
    // range) apart.
    Decompte parVoix[2][5][nbLectures], haut[nbLectures];
    int notes = 0, notesOctave[nbLectures] = {}, notesSortieTenue = 0;
    std::string fautives;
    std::printf ("Share of voiced frames off the sung note (octave or > 50 cents), detector / engine input / "
                 "output, %%\n");
    std::printf ("MIDI");
    for (const char* singer : {"male", "female"})
        for (const char* v : VOYELLES)
            std::printf (" %9s %-4s", singer, v);
    std::printf ("\n");
    for (int midi = 40; midi <= 84; ++midi)
    {
        std::printf ("%4d", midi);
        for (const bool femme : {false, true})
            for (int v = 0; v < 5; ++v)
            {
                const Note n = chanter (femme, static_cast<voix::Voyelle> (v), midi);
                const auto part = [] (const Decompte* d)
                { return d->voisees > 0 ? 100.0 * d->horsNote() / d->voisees : 0.0; };
                const auto l = lectures (n);
                std::printf ("  %4.0f/%3.0f/%-4.0f", part (l[0]), part (l[1]), part (l[2]));
                ++notes;
                std::string fautes;
                for (int k = 0; k < nbLectures; ++k)
                {
                    (midi < 84 ? parVoix[femme][v][k] : haut[k]).ajouter (*l[k]);
                    notesOctave[k] += l[k]->octaves() > 0;
                    if (l[k]->octaves() > 0)
                        fautes += std::string (" ") + noms[k] + " " + std::to_string (l[k]->octaveHaut) +
                                  " up " + std::to_string (l[k]->octaveBas) + " down (last at voiced frame " +
                                  std::to_string (l[k]->derniereOctave) + ");";
                }
                if (!fautes.empty() && midi < 84)
                    fautives += std::string (femme ? "  female " : "  male ") + VOYELLES[v] + " " +
                                std::to_string (midi) + ":" + fautes + "\n";
                // The output past its first 70 ms, below MIDI 84.
                if (midi < 84)
                    notesSortieTenue +=
                        chanter (femme, static_cast<voix::Voyelle> (v), midi, 0.07).sortie.octaves() > 0;
            }
        std::printf ("\n");
    }
    const auto pour100 = [] (int n, int sur) { return sur > 0 ? 100.0 * n / sur : 0.0; };
    std::printf ("\nMIDI 40-83, share of voiced frames an octave up / an octave down, %%:\n%-10s", "");
    for (const char* nom : noms)
        std::printf (" %17s", nom);
    std::printf ("\n");
    Decompte totaux[nbLectures];
    for (const bool femme : {false, true})
        for (int v = 0; v < 5; ++v)
        {
            std::printf ("%-7s %-2s", femme ? "female" : "male", VOYELLES[v]);
            for (int k = 0; k < nbLectures; ++k)
            {
                const Decompte& d = parVoix[femme][v][k];
                std::printf ("     %5.2f / %5.2f", pour100 (d.octaveHaut, d.voisees),
                             pour100 (d.octaveBas, d.voisees));
                totaux[k].ajouter (d);
            }
            std::printf ("\n");
        }
    std::printf ("Notes below MIDI 84 with a frame an octave off:\n%s", fautives.c_str());
    for (int k = 0; k < nbLectures; ++k)
    {
        const Decompte& d = totaux[k];
        std::printf (
            "%-12s: MIDI 40-83: %d voiced frames, %.2f %% octave up, %.2f %% octave down, %.2f %% 50-600 "
            "cents off; MIDI 84: %.0f %% off; %d of %d notes with a frame an octave off (MIDI 84 "
            "included)\n",
            noms[k], d.voisees, pour100 (d.octaveHaut, d.voisees), pour100 (d.octaveBas, d.voisees),
            pour100 (d.faux, d.voisees), pour100 (haut[k].horsNote(), haut[k].voisees), notesOctave[k],
            notes);
    }
    std::printf ("output past its first 70 ms: %d notes below MIDI 84 with a frame an octave off\n",
                 notesSortieTenue);
}

} // namespace
