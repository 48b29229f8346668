// The correction trajectory on its own: input pitches go in grain by grain, output pitches come out.
// Through audio the detector and the marks would blur the thresholds these tests aim at.

#include "Trajectoire.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

using corla::moteur::Reglages;

struct Grain
{
    double entree, sortie, cible;
};

// A sung line as held pitches: (MIDI, seconds), one grain every `dt` seconds.
struct Tenue
{
    double midi, secondes;
};

class Trajectoire : public ::testing::Test
{
protected:
    corla::moteur::Trajectoire trajectoire;

    std::vector<Grain> jouer (const Reglages& r, const std::vector<Tenue>& ligne, double dt = 0.004)
    {
        trajectoire = corla::moteur::Trajectoire{};
        std::vector<Grain> grains;
        for (const auto& t : ligne)
            for (long i = std::lround (t.secondes / dt); i > 0; --i)
            {
                const auto hauteurs = trajectoire.corriger (t.midi, dt, r);
                grains.push_back ({t.midi, hauteurs.sortie, hauteurs.note});
            }
        return grains;
    }

    static Reglages vitesse (float ms)
    {
        Reglages r;
        r.vitesseMs = ms;
        return r;
    }
};

TEST_F (Trajectoire, SpeedZeroPutsEveryGrainExactlyOnTheNote)
{
    for (const auto& g : jouer (vitesse (0.0f), {{60.4, 0.5}}))
        ASSERT_EQ (g.sortie, 60.0);
}

// The note changes only when the smoothed pitch is nearer to another note by more than 15 cents.
TEST_F (Trajectoire, HysteresisKeepsTheNoteUntilFifteenCentsPastHalfway)
{
    struct Cas
    {
        double depart, derive, cibleFinale;
    };
    const Cas cas[] = {
        {60.2, 60.55, 60.0}, // 61 is nearer by 10 cents only
        {60.2, 60.58, 61.0}, // nearer by 16 cents
        {60.5, 60.5, 60.0},  // a fresh start exactly halfway takes the lower note
        {59.8, 59.44, 60.0}, // same downwards
        {59.8, 59.42, 59.0},
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.derive);
        const auto grains = jouer (vitesse (20.0f), {{c.depart, 0.1}, {c.derive, 0.4}});
        EXPECT_EQ (grains.front().cible, std::round (c.depart - 1e-9));
        EXPECT_EQ (grains.back().cible, c.cibleFinale);
        EXPECT_NEAR (grains.back().sortie, c.cibleFinale, 0.005);
    }
}

// A leap of more than seven semitones holds the old pitch for 15 ms, then starts the new note afresh
// from the sung pitch. A slow retune shows it best: the output follows the voice, except for the
// hold. Seven semitones exactly is an ordinary note change, followed at once (the target walks up
// with the 12 ms smoothed pitch).
TEST_F (Trajectoire, LeapsAboveSevenSemitonesHoldThenRestartTheNote)
{
    const size_t debut = 100; // first grain after 0.4 s
    const auto saut = jouer (vitesse (200.0f), {{60.0, 0.4}, {69.3, 0.2}});
    for (size_t i = debut; i < debut + 3; ++i)
    {
        EXPECT_NEAR (saut[i].sortie, 60.0, 0.01) << "held for 15 ms, grain " << i - debut;
        EXPECT_EQ (saut[i].cible, 60.0);
    }
    EXPECT_EQ (saut[debut + 3].cible, 69.0);
    EXPECT_GT (saut[debut + 3].sortie, 69.25) << "starts from the sung pitch";
    EXPECT_NEAR (saut.back().sortie, 69.0, 0.03);

    // The median of three delays any change by one grain; nothing more here.
    const auto quinte = jouer (vitesse (200.0f), {{60.0, 0.4}, {67.0, 0.6}});
    EXPECT_NEAR (quinte[debut].sortie, 60.0, 0.01);
    EXPECT_GT (quinte[debut + 1].sortie, 66.0);
    EXPECT_EQ (quinte[debut + 10].cible, 67.0);
    EXPECT_NEAR (quinte.back().sortie, 67.0, 0.01);
}

// Apparent jumps of an octave (or an octave and a fifth, or two) are detector errors: short ones are
// folded back whole; longer ones leave one grain in 0.15 s uncorrected, which the leap rule then holds,
// so the output stays in the sung octave as long as the grains are less than 15 ms apart.
TEST_F (Trajectoire, OctaveErrorsOfTheDetectorAreFoldedBack)
{
    struct Cas
    {
        double erreur, secondes;
    };
    const Cas cas[] = {{72.0, 0.1}, {48.0, 0.14}, {79.02, 0.1}, {84.0, 0.1}, {72.0, 0.6}};
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.erreur);
        for (const auto& g : jouer (vitesse (0.0f), {{60.0, 0.2}, {c.erreur, c.secondes}, {60.0, 0.2}}))
        {
            ASSERT_EQ (g.sortie, 60.0);
            ASSERT_EQ (g.cible, 60.0);
        }
    }
}

// The first frames of a low note can read it octaves up: the true period shows once the note has lasted
// a period or two. A fall from there within 50 ms of the start is followed (as a leap: held 15 ms, then
// a fresh start); a later fall, or a rise at any time, is still a detector error and folded back.
TEST_F (Trajectoire, AnOctaveMisreadAtTheStartOfANoteIsLeftBehind)
{
    const auto suivie = jouer (vitesse (0.0f), {{65.0, 0.016}, {41.0, 0.2}});
    EXPECT_EQ (suivie.back().cible, 41.0);
    EXPECT_EQ (suivie.back().sortie, 41.0);
    struct Cas
    {
        double depart, secondes, ensuite;
    };
    const Cas repliees[] = {{65.0, 0.06, 41.0}, {41.0, 0.016, 65.0}, {53.0, 0.016, 65.0}};
    for (const auto& c : repliees)
    {
        SCOPED_TRACE (testing::Message() << c.depart << " for " << c.secondes << " s, then " << c.ensuite);
        for (const auto& g : jouer (vitesse (0.0f), {{c.depart, c.secondes}, {c.ensuite, 0.1}}))
            ASSERT_EQ (g.cible, c.depart);
    }
}

// With every note switch off, the pitch goes through untouched (plus transposition) and no target is
// published.
TEST_F (Trajectoire, EmptyNoteMaskPassesThePitchThrough)
{
    Reglages r;
    r.notes = 0;
    r.transposeDemiTons = 2.0f;
    const std::vector<Tenue> ligne = {{60.4, 0.05}, {61.13, 0.05}, {72.0, 0.05}, {57.9, 0.05}};
    const auto grains = jouer (r, ligne);
    for (const auto& g : grains)
    {
        ASSERT_DOUBLE_EQ (g.sortie, g.entree + 2.0);
        ASSERT_EQ (g.cible, 0.0);
    }
    EXPECT_FALSE (trajectoire.suitUneNote());
}

TEST_F (Trajectoire, TransposeIsRoundedClampedAndTheResultKeptInRange)
{
    struct Cas
    {
        float transpose;
        double chante, attendue;
    };
    const Cas cas[] = {
        {12.0f, 100.0, 108.0}, {-12.0f, 20.0, 16.0}, {2.5f, 60.0, 63.0},
        {-2.5f, 60.0, 57.0},   {30.0f, 60.0, 72.0},  {-30.0f, 60.0, 48.0},
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.transpose);
        Reglages r = vitesse (0.0f);
        r.transposeDemiTons = c.transpose;
        EXPECT_EQ (jouer (r, {{c.chante, 0.05}}).back().sortie, c.attendue);
    }
}

// Humanize lengthens the time constant on held notes only: during the first 120 ms the note is caught
// at the set speed, from 370 ms on a slow drift is followed with 0.8 s of extra lag.
TEST_F (Trajectoire, HumanizeRelaxesHeldNotesOnly)
{
    Reglages r = vitesse (20.0f);
    r.humanizePourcent = 100.0f;
    // 0.3 semitone of drift over 0.6 s, after 0.4 s on the note.
    std::vector<Tenue> ligne = {{60.0, 0.4}};
    for (int i = 1; i <= 150; ++i)
        ligne.push_back ({60.0 + 0.3 * i / 150.0, 0.004});
    const auto humain = jouer (r, ligne);
    r.humanizePourcent = 0.0f;
    const auto strict = jouer (r, ligne);
    EXPECT_NEAR (strict.back().sortie, 60.0, 0.01);
    EXPECT_GT (humain.back().sortie, 60.1);
    EXPECT_LT (humain.back().sortie, 60.3);

    // A note change restarts the clock: the new note is caught at the set speed.
    r.humanizePourcent = 100.0f;
    const auto change = jouer (r, {{60.0, 0.6}, {62.0, 0.3}});
    EXPECT_NEAR (change.back().sortie, 62.0, 0.01);
}

// Vibrato +100 keeps the fast part of the deviation, -100 removes it whatever the speed.
TEST_F (Trajectoire, VibratoSettingScalesTheFastDeviation)
{
    struct Cas
    {
        float vibrato, vitesse;
        double gardeMin, gardeMax; // kept fraction of the vibrato's peak-to-peak
    };
    const Cas cas[] = {
        {100.0f, 0.0f, 0.85, 1.15}, {100.0f, 20.0f, 0.85, 1.15}, {0.0f, 20.0f, 0.1, 0.4},
        {0.0f, 0.0f, 0.0, 0.01},    {-100.0f, 20.0f, 0.0, 0.12}, {-100.0f, 200.0f, 0.0, 0.3},
    };
    std::vector<Tenue> ligne;
    for (int i = 0; i < 400; ++i)
        ligne.push_back ({60.0 + 0.5 * std::sin (2.0 * M_PI * 5.5 * i * 0.004), 0.004});
    for (const auto& c : cas)
    {
        SCOPED_TRACE (::testing::Message() << "vibrato " << c.vibrato << ", speed " << c.vitesse);
        Reglages r = vitesse (c.vitesse);
        r.vibratoPourcent = c.vibrato;
        const auto grains = jouer (r, ligne);
        double bas = 1e9, haut = -1e9;
        for (size_t i = 200; i < grains.size(); ++i)
        {
            bas = std::min (bas, grains[i].sortie);
            haut = std::max (haut, grains[i].sortie);
        }
        EXPECT_GE ((haut - bas) / 1.0, c.gardeMin);
        EXPECT_LE ((haut - bas) / 1.0, c.gardeMax);
    }
}

} // namespace
