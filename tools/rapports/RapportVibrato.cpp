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
            for (auto& e : arrondie.ecrite)
                e = e > 0.0f ? std::round (e) : 0.0f;
            std::printf ("+/-100 c at %.1f Hz, sung %+.0f c: %.1f %%\n", hz, decalage,
                         100.0 * partDeplacees (arrondie));
        }
}

} // namespace

void rapportVibrato()
{
    imprimerDeplacees();
    std::printf ("Settle time of the target after a step from MIDI 60 (8 vibrato phases: mean / max), ms\n");
    for (const bool legato : {false, true})
        for (const double pas : {1.0, 5.0, -5.0, 9.0})
            for (const double profondeur : {0.0, 50.0, 100.0})
            {
                double somme = 0.0, pire = 0.0;
                for (int k = 0; k < 8; ++k)
                {
                    const double instant = 0.8 + k / (8.0 * 5.5);
                    auto p = corla::voix::Partition().vibrato (5.5, profondeur).note (60, instant);
                    if (legato)
                        p.note (60 + pas, 0.8);
                    else
                        p.saut (60 + pas, 0.8);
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
