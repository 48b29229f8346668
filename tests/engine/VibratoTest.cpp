// The target note of a held note sung with a wide vibrato, and how fast the target follows a real note
// change, through the whole engine on the test voice (MesuresVibrato.h). The measurement table is a
// report: corla-rapports vibrato.

#include "MesuresVibrato.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using corla::rapports::corrigerVibrato;
using corla::rapports::notesTenues;
using corla::rapports::notesTenuesErrantes;
using corla::rapports::partBasculees;
using corla::rapports::partDeplacees;
using corla::rapports::sortieDeCorla;
using corla::rapports::tempsDInstallation;

// The note sung is the target whatever is done with its vibrato: removed (-100), followed at the retune
// speed (0) or kept (+100). Before the note choice followed the vibrato's centre, +/-100 cents moved the
// target on 64 % of the steady frames and +/-60 cents on 4 %.
TEST (Vibrato, WideVibratoKeepsTheTarget)
{
    struct Cas
    {
        double cents, hz;
        float reglage;
        double partMax;
    };
    const Cas cas[] = {
        {60.0, 5.5, -100.0f, 0.0},   {60.0, 5.5, 0.0f, 0.0},     {60.0, 5.5, 100.0f, 0.0},
        {100.0, 5.5, -100.0f, 0.02}, {100.0, 5.5, 100.0f, 0.02}, {100.0, 4.5, -100.0f, 0.02},
        {100.0, 7.0, -100.0f, 0.02},
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (testing::Message()
                      << "+/-" << c.cents << " cents at " << c.hz << " Hz, Vibrato " << c.reglage);
        EXPECT_LE (partDeplacees (corrigerVibrato (notesTenues (c.cents, c.hz), c.reglage)), c.partMax);
    }
}

// A wide vibrato whose rate wanders, on the notes or 20 cents off: once the voice had left one note, its
// swings around the next one were followed in the direction it had left, and a swing reaching 70 cents or
// more past the new note's centre chose the note beyond it (+/-80 cents: 6.4 % of the steady frames around
// 4.5 Hz, 3.6 % over the rates; +/-50 cents: 3.4 %). The choice is now held back by the vibrato's depth
// less 20 cents, at least. What is heard, and the target with the vibrato removed, stay on the note.
TEST (Vibrato, WanderingWideVibratoStaysOnItsNote)
{
    for (const double cents : {50.0, 80.0})
        for (const double hz : {4.5, 5.5, 7.0})
        {
            SCOPED_TRACE (testing::Message() << "+/-" << cents << " cents around " << hz << " Hz");
            double cibles = 0.0, entendues = 0.0;
            for (const double decalage : {0.0, 20.0, -20.0})
            {
                const auto p = notesTenuesErrantes (cents, hz, decalage);
                auto c = corrigerVibrato (p, -100.0f);
                for (auto& e : c.ecrite)
                    e = e > 0.0f ? std::round (e) : 0.0f;
                cibles += partDeplacees (c) / 3.0;
                entendues += partBasculees (p, sortieDeCorla, 0.0f) / 3.0;
            }
            EXPECT_LE (cibles, 0.01);
            EXPECT_LE (entendues, 0.01);
        }
}

// A real note change is followed about as fast as the smoothed pitch shows it: an instant step of one or
// five semitones within 30 ms without vibrato (as before), within 80 ms at any phase of a +/-50 cents
// vibrato (51 ms before), and within a vibrato period under +/-100 cents.
TEST (Vibrato, RealNoteChangesAreFollowed)
{
    struct Cas
    {
        double pas, profondeur, limiteS;
    };
    const Cas cas[] = {
        {1.0, 0.0, 0.03}, {5.0, 0.0, 0.03}, {1.0, 50.0, 0.08}, {5.0, 50.0, 0.08}, {1.0, 100.0, 0.2}};
    for (const auto& c : cas)
        for (int phase = 0; phase < 4; ++phase)
        {
            SCOPED_TRACE (testing::Message()
                          << c.pas << " semitones, vibrato +/-" << c.profondeur << ", phase " << phase);
            const double instant = 0.8 + phase / (4.0 * 5.5);
            const auto cibles = corrigerVibrato (corla::voix::Partition()
                                                     .vibrato (5.5, c.profondeur)
                                                     .note (60, instant)
                                                     .saut (60 + c.pas, 0.8),
                                                 0.0f);
            EXPECT_LT (tempsDInstallation (cibles, instant, static_cast<float> (60 + c.pas)), c.limiteS);
        }
}

} // namespace
