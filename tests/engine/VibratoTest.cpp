// The target note of a held note sung with a wide vibrato, and how fast the target follows a real note
// change, through the whole engine on the test voice (MesuresVibrato.h). The measurement table is a
// report: corla-rapports vibrato.

#include "MesuresVibrato.h"

#include <gtest/gtest.h>

namespace
{

using corla::rapports::corrigerVibrato;
using corla::rapports::notesTenues;
using corla::rapports::partDeplacees;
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
