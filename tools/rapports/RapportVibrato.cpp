/*
 * Prints how steady the engine's target note stays under vibrato, then how soon it follows a real
 * change of note. The scores are built here or by the notesTenues functions, corrected through
 * corrigerVibrato, and reduced to shares by partDeplacees or to times by tempsDInstallation.
 * Steady rates come first, then wandering ones, where the audio is also judged through
 * partBasculees, with fat1 beside it when available.
 */
#include "Fat1.h"
#include "MesuresVibrato.h"
#include "Rapports.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace corla::rapports
{

namespace
{

// Held notes with a vibrato at 5.5 Hz, then at other rates and sung off the notes.
void imprimerDeplacees()
{
    std::printf ("Steady frames whose target is not the sung note, %% (held notes, vibrato at 5.5 Hz, Retune "
                 "Speed 0)\n");
    std::printf ("%-10s %12s %12s %12s\n", "vibrato", "Vibrato -100", "Vibrato 0", "Vibrato +100");
    for (const double profondeur : {30.0, 60.0, 100.0})
    {
        std::printf ("+/-%-3.0f c  ", profondeur);
        for (const float reglage : {-100.0f, 0.0f, 100.0f})
            std::printf (" %12.1f",
                         100.0 * partDeplacees (corrigerVibrato (notesTenues (profondeur), reglage)));
        std::printf ("\n");
    }
    for (const double hz : {4.5, 7.0})
        for (const double decalage : {0.0, 20.0, -20.0})
        {
            auto p = corla::voix::Partition().vibrato (hz, 100.0);
            for (const double m : {57.0, 60.0, 64.0, 62.0})
                p.note (m + decalage / 100.0, 1.2);
            const auto c = corrigerVibrato (p, -100.0f);
            // The written pitch is off the note by the offset: count against the rounded pitch.
            auto arrondie = c;
            // Sung 20 cents off, 57.2 and 56.8 both become 57, the whole note the target is
            // compared with. Rests stay at 0, which partDeplacees skips.
            for (auto& e : arrondie.ecrite)
                e = e > 0.0f ? std::round (e) : 0.0f;
            std::printf ("+/-100 c at %.1f Hz, sung %+.0f c: %.1f %%\n", hz, decalage,
                         100.0 * partDeplacees (arrondie));
        }
}

// Wide vibratos whose rate wanders, sung on the notes and 20 cents off, at hard retune: the target moved
// (the engine's published target, Vibrato -100 and 0) and the output heard a semitone off (Vibrato 0),
// beside fat1's output.
void imprimerErrants()
{
    const Correcteur fat1 = correcteurFat1();
    std::printf ("Wandering vibrato rate (+/-15 %% every 150 ms), sung on the notes and 20 cents off, Retune "
                 "Speed 0, every note allowed: steady frames whose target is not the sung note, and heard a "
                 "semitone off, %%\n");
    std::printf ("%-24s %13s %13s %13s %12s\n", "vibrato", "target, -100", "target, 0", "heard, 0",
                 fat1 ? "fat1 heard" : "");
    for (const double profondeur : {30.0, 50.0, 80.0})
    {
        // Two levels of sums: lignes gathers the three offsets of one rate, sommes the three rates
        // of one depth. n grows by 3 per rate and ends at 9, so the closing row is the plain mean
        // of nine performances.
        double sommes[4] = {};
        int n = 0;
        for (const double hz : {4.5, 5.5, 7.0})
        {
            // Targets with Vibrato -100 and 0, heard through Corla and fat1 with Vibrato 0.
            double lignes[4] = {};
            for (const double decalage : {0.0, 20.0, -20.0})
            {
                const auto p = notesTenuesErrantes (profondeur, hz, decalage);
                for (int k = 0; k < 2; ++k)
                {
                    auto cibles = corrigerVibrato (p, k == 0 ? -100.0f : 0.0f);
                    // Needed for the targets only: partBasculees, given the score itself, rounds
                    // the written pitch on its own.
                    for (auto& e : cibles.ecrite)
                        e = e > 0.0f ? std::round (e) : 0.0f;
                    lignes[k] += partDeplacees (cibles);
                }
                lignes[2] += partBasculees (p, sortieDeCorla, 0.0f);
                // Without fat1 this adds a zero that is never printed, as both printing loops
                // leave out the fourth column.
                lignes[3] += fat1 ? partBasculees (p, fat1, 0.0f) : 0.0;
            }
            std::printf ("+/-%2.0f c around %.1f Hz    ", profondeur, hz);
            for (int k = 0; k < 4; ++k)
            {
                // lignes holds the sum of three shares: 0.02, 0.03 and 0.04 print as 3.0 %.
                if (k < 3 || fat1)
                    std::printf (" %13.1f", 100.0 * lignes[k] / 3.0);
                sommes[k] += lignes[k];
            }
            std::printf ("\n");
            n += 3;
        }
        std::printf ("+/-%2.0f c, every rate      ", profondeur);
        for (int k = 0; k < (fat1 ? 4 : 3); ++k)
            std::printf (" %13.1f", 100.0 * sommes[k] / n);
        std::printf ("\n");
    }
}

} // namespace

// Runs the two tables of held notes, then times the target after a single change of note. Each
// case is repeated with the change at eight points of the vibrato cycle, since the settle time may
// depend on where the pitch stands at that moment; the mean and the worst are printed.
void rapportVibrato()
{
    imprimerDeplacees();
    imprimerErrants();
    std::printf ("Settle time of the target after a step from MIDI 60 (8 vibrato phases: mean / max), ms\n");
    for (const bool legato : {false, true})
        for (const double pas : {1.0, 5.0, -5.0, 9.0})
            for (const double profondeur : {0.0, 50.0, 100.0})
            {
                double somme = 0.0, pire = 0.0;
                for (int k = 0; k < 8; ++k)
                {
                    // One cycle at 5.5 Hz lasts about 182 ms, so each k delays the change by an
                    // eighth of it: k = 4 puts it half a cycle later, at about 0.891 s. k = 8
                    // would repeat the phase of k = 0.
                    const double instant = 0.8 + k / (8.0 * 5.5);
                    auto p = corla::voix::Partition().vibrato (5.5, profondeur).note (60, instant);
                    if (legato)
                        p.note (60 + pas, 0.8);
                    else
                        p.saut (60 + pas, 0.8);
                    // instant is also the length of the first note, so timing starts where the
                    // second begins. The new note must be given exactly, as it is compared with
                    // the target by equality; 60 + pas is whole for every step listed.
                    const double t = tempsDInstallation (corrigerVibrato (p, 0.0f), instant,
                                                         static_cast<float> (60 + pas));
                    somme += t;
                    pire = std::max (pire, t);
                }
                std::printf ("%s %+.0f, vibrato +/-%3.0f c: %6.1f / %6.1f\n", legato ? "legato" : "step  ",
                             pas, profondeur, 1000.0 * somme / 8.0, 1000.0 * pire);
            }
}

} // namespace corla::rapports
