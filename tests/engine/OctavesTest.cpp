// Held notes of the test voice read an octave (or more than 50 cents) away from what was sung, by the
// detector on the voice and by a fresh detector on the corrected output (MesuresOctaves.h). The whole
// grid (two singers, five vowels, MIDI 40 to 84) is a report: corla-rapports octaves.

#include "MesuresOctaves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{

using corla::rapports::Decompte;
using corla::rapports::frequenceOctaves;
using corla::rapports::Note;
using corla::rapports::VOYELLES;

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
        corla::voix::Voyelle voyelle;
        int midi;
    };
    using corla::voix::Voyelle;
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
        const Note n = corla::rapports::lireNote (c.femme, c.voyelle, c.midi, 0.07);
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
        corla::voix::Voyelle voyelle;
        int midi;
    };
    using corla::voix::Voyelle;
    for (const Cas& c : {Cas{true, Voyelle::I, 53}, Cas{false, Voyelle::E, 74}, Cas{false, Voyelle::OU, 40}})
    {
        SCOPED_TRACE (std::string (c.femme ? "female " : "male ") + VOYELLES[static_cast<int> (c.voyelle)] +
                      " at MIDI " + std::to_string (c.midi));
        const auto r = corla::rapports::corrigerNote (c.femme, c.voyelle, c.midi);
        const auto periode =
            static_cast<size_t> (std::lround (frequenceOctaves / (440.0 * std::exp2 ((c.midi - 69) / 12.0))));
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
        for (size_t t = latence; t < static_cast<size_t> (0.1 * frequenceOctaves); t += 4)
            pire = std::min (pire, ressemblance (r.sortie, t) - ressemblance (r.voix, t - latence));
        EXPECT_GT (pire, -0.05);
    }
}

} // namespace
