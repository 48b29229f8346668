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
    int octaveHaut = 0; // 600 cents or more above
    int octaveBas = 0;  // 600 cents or more below
    int faux = 0;       // 50 to 600 cents away

    void compter (double cents)
    {
        ++voisees;
        if (cents >= 600.0)
            ++octaveHaut;
        else if (cents <= -600.0)
            ++octaveBas;
        else if (std::abs (cents) > 50.0)
            ++faux;
    }
    int horsNote() const { return octaveHaut + octaveBas + faux; }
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
// Speed 0 with every note allowed: the output must be the sung note itself. Frames are read from
// `debutS` seconds on.
Note chanter (bool femme, voix::Voyelle voyelle, int midi, double debutS = 0.0)
{
    voix::Voix v;
    v.facteurFormants = femme ? 1.15 : 1.0;
    v.graine = static_cast<uint64_t> (midi + 100 * femme + 1000 * static_cast<int> (voyelle));
    const auto x =
        voix::chanter (voix::Partition().vibrato (5.5, 15.0).voyelle (voyelle).note (midi, 0.6), v, frequence)
            .signal;

    justesse::Moteur moteur;
    moteur.preparer (frequence, 1);
    justesse::Reglages r;
    r.vitesse = 0.0f;
    std::vector<float> y = x, entree (x.size()), sortie (x.size()), note (x.size());
    for (size_t i = 0; i < y.size(); i += justesse::Moteur::tailleMorceau)
    {
        float* canal = y.data() + i;
        const int n = static_cast<int> (std::min<size_t> (justesse::Moteur::tailleMorceau, y.size() - i));
        moteur.traiter (&canal, 1, n, r, entree.data() + i, sortie.data() + i, note.data() + i);
    }
    const auto debut = static_cast<size_t> (debutS * frequence);
    // The engine's own reading of its input, as it publishes it, every 2 ms.
    Decompte publiee;
    for (size_t i = debut; i < entree.size(); i += static_cast<size_t> (0.002 * frequence))
        if (entree[i] > 0.0f)
            publiee.compter (100.0 * (entree[i] - midi));
    return {lire (x, midi, debut), lire (y, midi, debut), publiee};
}

// The notes that went wrong before the detector checked the period at twice the chosen lag: a
// second harmonic on the first formant (the lower male vowels, the female ones about two semitones
// higher) was read an octave up; at the top of the range, lobes a few decimated samples wide were read
// an octave down. The lowest "o" and "ou" carry their fourth harmonic on the first formant: the first
// frames of the note, too short to show the whole period, read them two octaves up, and the engine used
// to keep the note there, as if the true period that followed were the detector's error. The first
// 70 ms are left out: a fresh detector reading the corrected output can take the first frames of its
// fade-in, where the longer lags reach into silence, an octave up.
TEST (Octaves, NotesWhoseHarmonicsSitOnTheFirstFormantKeepTheirOctave)
{
    struct Cas
    {
        bool femme;
        voix::Voyelle voyelle;
        int midi;
        bool grave = false; // true period shows only after the note's first 50 ms
    };
    using voix::Voyelle;
    const Cas cas[] = {
        {false, Voyelle::I, 50},       {false, Voyelle::O, 55},       {false, Voyelle::OU, 53},
        {false, Voyelle::A, 64},       {false, Voyelle::E, 55},       {true, Voyelle::A, 66},
        {true, Voyelle::E, 58},        {true, Voyelle::I, 52},        {true, Voyelle::O, 58},
        {true, Voyelle::OU, 56},       {false, Voyelle::I, 80},       {false, Voyelle::E, 81},
        {true, Voyelle::I, 80},        {false, Voyelle::I, 73},       {false, Voyelle::OU, 41, true},
        {false, Voyelle::O, 43, true}, {true, Voyelle::OU, 43, true}, {true, Voyelle::O, 45, true},
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (std::string (c.femme ? "female " : "male ") + VOYELLES[static_cast<int> (c.voyelle)] +
                      " at MIDI " + std::to_string (c.midi));
        const Note n = chanter (c.femme, c.voyelle, c.midi, c.grave ? 0.1 : 0.07);
        for (const Decompte* d : {&n.detecteur, &n.publiee, &n.sortie})
        {
            EXPECT_GT (d->voisees, 180);
            EXPECT_LE (d->faux, d->voisees / 50);
        }
        // The low notes keep a stray frame or two past their first 100 ms (below 1 %), where there were
        // two octaves up on every frame.
        const int tolerees = c.grave ? n.publiee.voisees / 100 : 0;
        EXPECT_LE (n.detecteur.octaveHaut + n.detecteur.octaveBas, tolerees);
        EXPECT_LE (n.publiee.octaveHaut + n.publiee.octaveBas, tolerees);
        // The output's reading is the ruler's too: an isolated frame is its own noise, a wrong octave
        // would show in most of them.
        EXPECT_LE (n.sortie.octaveHaut + n.sortie.octaveBas, n.sortie.voisees / 100);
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
    const auto octave = [] (const Decompte* d) { return d->octaveHaut + d->octaveBas > 0; };
    Decompte totaux[nbLectures];
    int notes = 0, notesOctave[nbLectures] = {}, notesOctaveTenues[nbLectures] = {};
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
                for (int k = 0; k < nbLectures; ++k)
                {
                    totaux[k].ajouter (*l[k]);
                    notesOctave[k] += octave (l[k]);
                }
                // Past the first 70 ms, and below MIDI 84 (1047 Hz, above the detector's range).
                if (midi < 84)
                {
                    const Note tenue = chanter (femme, static_cast<voix::Voyelle> (v), midi, 0.07);
                    const auto lt = lectures (tenue);
                    for (int k = 0; k < nbLectures; ++k)
                        notesOctaveTenues[k] += octave (lt[k]);
                }
            }
        std::printf ("\n");
    }
    for (int k = 0; k < nbLectures; ++k)
    {
        const Decompte& d = totaux[k];
        std::printf (
            "%-12s: %d voiced frames, %.2f %% octave up, %.2f %% octave down, %.2f %% 50-600 cents off; "
            "%d of %d notes with a frame an octave off, %d past the first 70 ms below MIDI 84\n",
            noms[k], d.voisees, 100.0 * d.octaveHaut / d.voisees, 100.0 * d.octaveBas / d.voisees,
            100.0 * d.faux / d.voisees, notesOctave[k], notes, notesOctaveTenues[k]);
    }
}

} // namespace
