#include "Detecteur.h"
#include "Signaux.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

using corla::moteur::Detecteur;

struct Trames
{
    int total = 0;
    int voisees = 0;
    double pireCents = 0.0; // largest |error| of the voiced periods
    double clarteMin = 1.0;
};

// Pushes x and scores the frames completed from sample `debut` on against the true period.
Trames analyser (Detecteur& d, const std::vector<float>& x, size_t debut, double periodeVraie)
{
    Trames t;
    for (size_t i = 0; i < x.size(); ++i)
    {
        if (!d.pousser (x[i]) || i < debut)
            continue;
        ++t.total;
        if (!d.estVoise())
            continue;
        ++t.voisees;
        t.pireCents =
            std::max (t.pireCents, std::abs (corla::essais::cents (periodeVraie, d.periodeTrouvee())));
        t.clarteMin = std::min (t.clarteMin, static_cast<double> (d.clarteTrouvee()));
    }
    return t;
}

TEST (Detecteur, PreparationFollowsTheRate)
{
    struct Cas
    {
        double frequence;
        int facteur, retardMin, retardMax, pas;
    };
    const Cas cas[] = {
        {44100, 4, 11, 160, 22}, {48000, 4, 12, 174, 24}, {96000, 8, 12, 174, 24},
        {16000, 1, 16, 231, 32}, {-1, 4, 12, 174, 24}, // a rate that is not positive means 48 kHz
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.frequence);
        Detecteur d;
        d.preparer (c.frequence);
        EXPECT_EQ (d.facteurDecimation(), c.facteur);
        EXPECT_EQ (d.retardMinimal(), c.retardMin);
        EXPECT_EQ (d.retardMaximal(), c.retardMax);
        EXPECT_EQ (d.pasTrames(), c.pas);
    }
}

// Steady tones over the whole range at the usual rates: every frame after the first 100 ms is voiced
// and within a few cents, for a pure sine and for a tone with five harmonics.
TEST (Detecteur, FindsThePeriodFrom70To1000Hz)
{
    for (const double frequence : {44100.0, 48000.0, 96000.0})
        for (const double f0 : {70.0, 82.0, 110.0, 147.0, 220.0, 311.0, 440.0, 622.0, 880.0, 1000.0})
            for (const int harmoniques : {1, 5})
            {
                SCOPED_TRACE (std::to_string (frequence) + " Hz rate, " + std::to_string (f0) + " Hz, " +
                              std::to_string (harmoniques) + " harmonics");
                Detecteur d;
                d.preparer (frequence);
                const auto x = corla::essais::sonHarmonique (f0, frequence, 0.4, harmoniques);
                const auto t = analyser (d, x, static_cast<size_t> (0.1 * frequence), frequence / f0);
                EXPECT_GT (t.total, 100);
                EXPECT_EQ (t.voisees, t.total);
                EXPECT_LT (t.pireCents, 2.0);
                EXPECT_GT (t.clarteMin, 0.9);
            }
}

// Consonants, breaths, silence and hum must never reach the correction.
TEST (Detecteur, StaysUnvoicedOnNoiseHissFaintSoundAndHum)
{
    struct Cas
    {
        const char* nom;
        std::vector<float> (*son) (double frequence);
    };
    const Cas cas[] = {
        {"loud white noise", [] (double f) { return corla::essais::bruitBlanc (0.5, f, 0.8); }},
        {"quiet white noise", [] (double f) { return corla::essais::bruitBlanc (0.5, f, 0.01); }},
        {"220 Hz at -80 dBFS",
         [] (double f) { return corla::essais::sonHarmonique (220.0, f, 0.5, 5, 1e-4); }},
        {"3.5 kHz tone with its harmonics",
         [] (double f) { return corla::essais::sonHarmonique (3500.0, f, 0.5, 3); }},
        {"60 Hz hum", [] (double f) { return corla::essais::sonHarmonique (60.0, f, 0.5, 1); }},
    };
    for (const double frequence : {44100.0, 48000.0, 96000.0})
        for (const auto& c : cas)
        {
            SCOPED_TRACE (std::string (c.nom) + " at " + std::to_string (frequence));
            Detecteur d;
            d.preparer (frequence);
            const auto t = analyser (d, c.son (frequence), 0, 1.0);
            EXPECT_GT (t.total, 200);
            EXPECT_EQ (t.voisees, 0);
        }
}

// A tone whose second harmonic dominates. With the fundamental 16 dB below it, the odd harmonics still
// carry 2.5 % of the energy: the detector hears them and finds the true period from the first frame.
// At 24 dB below, under 1 %, every frame on its own looks periodic at half the period and a tone heard
// alone from the start is taken at the octave above; sung right after the clearer note of the same
// pitch it must keep the note's period (octave guard).
TEST (Detecteur, WeakFundamentalIsHeardOrHeldByTheOctaveGuard)
{
    const double frequence = 48000.0, f0 = 200.0;
    const auto ton = [&] (double secondes, double fondamentale)
    {
        std::vector<float> x (static_cast<size_t> (secondes * frequence));
        for (size_t i = 0; i < x.size(); ++i)
        {
            const double t = static_cast<double> (i) / frequence;
            x[i] = static_cast<float> (0.5 * std::sin (2 * M_PI * 2 * f0 * t) +
                                       fondamentale * std::sin (2 * M_PI * f0 * t));
        }
        return x;
    };

    Detecteur seul;
    seul.preparer (frequence);
    const auto t =
        analyser (seul, ton (0.4, 0.03), static_cast<size_t> (0.1 * frequence), frequence / (2 * f0));
    ASSERT_GT (t.voisees, 100);
    EXPECT_LT (t.pireCents, 2.0);

    // The first note lasts a whole number of periods, so the change of timbre keeps the waveform's phase.
    // The frames whose window straddles the change are not scored.
    Detecteur d;
    d.preparer (frequence);
    const auto clair = analyser (d, ton (0.2, 0.08), 0, frequence / f0);
    const auto garde = analyser (d, ton (0.3, 0.03), static_cast<size_t> (0.03 * frequence), frequence / f0);
    EXPECT_GT (clair.voisees, 80);
    EXPECT_EQ (clair.voisees, clair.total);
    EXPECT_LT (clair.pireCents, 2.0);
    EXPECT_GT (garde.voisees, 120);
    EXPECT_EQ (garde.voisees, garde.total);
    EXPECT_LT (garde.pireCents, 2.0);
}

TEST (LisseurPeriode, MedianOfThreeSmoothsJitterButPassesRealChanges)
{
    struct Cas
    {
        const char* nom;
        std::vector<double> periodes;
        double attendue; // result of the last push
    };
    const Cas cas[] = {
        {"first two frames pass as they are", {100.0, 102.0}, 102.0},
        {"jitter within 3 % gives the median", {100.0, 102.0, 101.0}, 101.0},
        {"jitter, newest is the largest", {100.0, 101.0, 102.5}, 101.0},
        {"a real change passes at once", {100.0, 100.0, 112.0}, 112.0},
        {"the frame after a change", {100.0, 112.0, 112.5}, 112.0},
        {"only the last three count", {150.0, 100.0, 101.0, 100.5}, 100.5},
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        corla::moteur::LisseurPeriode lisseur;
        double p = 0.0;
        for (const double periode : c.periodes)
            p = lisseur.lisser (periode);
        EXPECT_DOUBLE_EQ (p, c.attendue);
    }
}

// A sudden attack after silence is not a steady voice yet: it waits until the level has settled.
TEST (Detecteur, AttackWaitsForTheLevelToSettle)
{
    const double frequence = 48000.0;
    auto x = std::vector<float> (static_cast<size_t> (0.1 * frequence), 0.0f);
    const auto note = corla::essais::sonHarmonique (220.0, frequence, 0.2, 3);
    x.insert (x.end(), note.begin(), note.end());
    Detecteur d;
    d.preparer (frequence);
    double premierVoise = -1.0;
    for (size_t i = 0; i < x.size() && premierVoise < 0.0; ++i)
        if (d.pousser (x[i]) && d.estVoise())
            premierVoise = static_cast<double> (i) / frequence - 0.1;
    // The comparison window sits 12 ms behind the newest period: not before that has filled.
    EXPECT_GT (premierVoise, 0.012);
    EXPECT_LT (premierVoise, 0.04);
}

// Re-preparing at another rate forgets everything: the frames match those of a fresh detector.
TEST (Detecteur, PreparingAgainRestartsFromScratch)
{
    const auto x = corla::essais::sonHarmonique (180.0, 44100.0, 0.2, 4);
    Detecteur frais, reutilise;
    reutilise.preparer (96000.0);
    for (const float v : corla::essais::sonHarmonique (300.0, 96000.0, 0.2, 2))
        reutilise.pousser (v);
    frais.preparer (44100.0);
    reutilise.preparer (44100.0);
    for (const float v : x)
    {
        ASSERT_EQ (frais.pousser (v), reutilise.pousser (v));
        ASSERT_EQ (frais.estVoise(), reutilise.estVoise());
        ASSERT_EQ (frais.periodeTrouvee(), reutilise.periodeTrouvee());
        ASSERT_EQ (frais.clarteTrouvee(), reutilise.clarteTrouvee());
    }
}

} // namespace
