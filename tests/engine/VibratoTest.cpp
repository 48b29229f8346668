// The target note of a held note sung with a wide vibrato, and how fast the target follows a real note
// change, through the whole engine on the test voice. The measurement table is a report outside the
// default run:
//   corla_tests_moteur --gtest_also_run_disabled_tests --gtest_filter='Vibrato.DISABLED_*'

#include "Moteur.h"
#include "VoixSynthetique.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace
{

constexpr double frequence = 48000.0;

// The published target note, sample by sample, of the voice `partition` corrected at Retune Speed 0
// with every note allowed, and the score's written pitch of the same samples (the engine's delay
// removed).
struct Cibles
{
    std::vector<float> cible, ecrite;
};

Cibles corriger (const voix::Partition& partition, float vibrato)
{
    const voix::Rendu rendu = voix::chanter (partition, voix::Voix(), frequence);
    justesse::Moteur moteur;
    moteur.preparer (frequence, 1);
    justesse::Reglages r;
    r.vitesse = 0.0f;
    r.vibrato = vibrato;
    std::vector<float> x = rendu.signal, entree (x.size()), sortie (x.size()), note (x.size());
    for (size_t i = 0; i < x.size(); i += justesse::Moteur::tailleMorceau)
    {
        float* canal = x.data() + i;
        const int n = static_cast<int> (std::min<size_t> (justesse::Moteur::tailleMorceau, x.size() - i));
        moteur.traiter (&canal, 1, n, r, entree.data() + i, sortie.data() + i, note.data() + i);
    }
    const auto delai = static_cast<size_t> (moteur.delai());
    Cibles c;
    c.cible.assign (note.begin() + static_cast<std::ptrdiff_t> (delai), note.end());
    c.ecrite.assign (rendu.hauteurEcrite.begin(),
                     rendu.hauteurEcrite.end() - static_cast<std::ptrdiff_t> (delai));
    return c;
}

// Held notes a third and a fourth apart, legato, with a vibrato.
voix::Partition notesTenues (double profondeurCents, double hz = 5.5)
{
    return voix::Partition()
        .vibrato (hz, profondeurCents)
        .note (57, 1.2)
        .note (60, 1.2)
        .note (64, 1.2)
        .note (62, 1.2);
}

// Share of the steady 10 ms frames (from 150 ms after a written note begins, with a published target)
// whose target is not the written note.
double partDeplacees (const Cibles& c)
{
    const auto trame = static_cast<size_t> (0.01 * frequence);
    const auto installation = static_cast<size_t> (0.15 * frequence);
    int total = 0, deplacees = 0;
    size_t debutNote = 0;
    for (size_t i = 0; i + trame <= c.ecrite.size(); i += trame)
    {
        if (i > 0 && c.ecrite[i] != c.ecrite[i - trame])
            debutNote = i;
        if (c.ecrite[i] <= 0.0f || i < debutNote + installation)
            continue;
        const float cible = c.cible[i + trame / 2];
        if (cible <= 0.0f)
            continue;
        ++total;
        deplacees += cible != c.ecrite[i];
    }
    return total > 0 ? static_cast<double> (deplacees) / total : 1.0;
}

// Seconds from `instantS`, where the written pitch starts moving to `nouvelle`, the score's last note,
// until the published target is that note for good.
double tempsDInstallation (const Cibles& c, double instantS, float nouvelle)
{
    const auto debut = static_cast<size_t> (instantS * frequence);
    size_t dernierAutre = debut;
    for (size_t i = debut; i < c.ecrite.size(); ++i)
        if (c.cible[i] > 0.0f && c.cible[i] != nouvelle)
            dernierAutre = i;
    return static_cast<double> (dernierAutre + 1 - debut) / frequence;
}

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
        EXPECT_LE (partDeplacees (corriger (notesTenues (c.cents, c.hz), c.reglage)), c.partMax);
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
            const auto cibles = corriger (
                voix::Partition().vibrato (5.5, c.profondeur).note (60, instant).saut (60 + c.pas, 0.8),
                0.0f);
            EXPECT_LT (tempsDInstallation (cibles, instant, static_cast<float> (60 + c.pas)), c.limiteS);
        }
}

TEST (Vibrato, DISABLED_FlipsAndSettleTimes)
{
    std::printf ("Steady frames whose target is not the sung note, %% (held notes, vibrato at 5.5 Hz, Retune "
                 "Speed 0)\n");
    std::printf ("%-10s %12s %12s %12s\n", "vibrato", "Vibrato -100", "Vibrato 0", "Vibrato +100");
    for (const double profondeur : {30.0, 60.0, 100.0})
    {
        std::printf ("+/-%-3.0f c  ", profondeur);
        for (const float reglage : {-100.0f, 0.0f, 100.0f})
            std::printf (" %12.1f", 100.0 * partDeplacees (corriger (notesTenues (profondeur), reglage)));
        std::printf ("\n");
    }
    for (const double hz : {4.5, 7.0})
        for (const double decalage : {0.0, 20.0, -20.0})
        {
            auto p = voix::Partition().vibrato (hz, 100.0);
            for (const double m : {57.0, 60.0, 64.0, 62.0})
                p.note (m + decalage / 100.0, 1.2);
            const auto c = corriger (p, -100.0f);
            // The written pitch is off the note by the offset: count against the rounded pitch.
            auto arrondie = c;
            for (auto& e : arrondie.ecrite)
                e = e > 0.0f ? std::round (e) : 0.0f;
            std::printf ("+/-100 c at %.1f Hz, sung %+.0f c: %.1f %%\n", hz, decalage,
                         100.0 * partDeplacees (arrondie));
        }
    std::printf ("Settle time of the target after a step from MIDI 60 (8 vibrato phases: mean / max), ms\n");
    for (const bool legato : {false, true})
        for (const double pas : {1.0, 5.0, -5.0, 9.0})
            for (const double profondeur : {0.0, 50.0, 100.0})
            {
                double somme = 0.0, pire = 0.0;
                for (int k = 0; k < 8; ++k)
                {
                    const double instant = 0.8 + k / (8.0 * 5.5);
                    auto p = voix::Partition().vibrato (5.5, profondeur).note (60, instant);
                    if (legato)
                        p.note (60 + pas, 0.8);
                    else
                        p.saut (60 + pas, 0.8);
                    const double t =
                        tempsDInstallation (corriger (p, 0.0f), instant, static_cast<float> (60 + pas));
                    somme += t;
                    pire = std::max (pire, t);
                }
                std::printf ("%s %+.0f, vibrato +/-%3.0f c: %6.1f / %6.1f\n", legato ? "legato" : "step  ",
                             pas, profondeur, 1000.0 * somme / 8.0, 1000.0 * pire);
            }
}

} // namespace
