#include "Gammes.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

int masqueDe (std::initializer_list<int> classes)
{
    int m = 0;
    for (int c : classes)
        m |= 1 << c;
    return m;
}

TEST (Gammes, TablesFollowTheParameterChoices)
{
    EXPECT_EQ (std::string (corla::moteur::NOMS_NOTES[3]), "Eb");
    EXPECT_EQ (std::string (corla::moteur::NOMS_NOTES[11]), "B");
    EXPECT_EQ (std::string (corla::moteur::NOMS_GAMMES[0]), "Chromatic");
    EXPECT_EQ (std::string (corla::moteur::NOMS_GAMMES[9]), "Blues");
}

TEST (Gammes, ScaleMasksAreTransposedToTheTonic)
{
    struct Cas
    {
        int tonique, gamme, masque;
    };
    const Cas cas[] = {
        {0, 0, 4095},
        {0, 1, 2741},
        {9, 2, 2741},                               // A minor has the notes of C major
        {2, 1, masqueDe ({1, 2, 4, 6, 7, 9, 11})},  // D major
        {11, 8, masqueDe ({2, 4, 6, 9, 11})},       // B pentatonic minor
        {0, 12, 1257},                              // out-of-range scale reads as Blues
        {-3, 1, corla::moteur::masqueGamme (9, 1)}, // tonic taken modulo 12
        {14, 1, corla::moteur::masqueGamme (2, 1)},
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (testing::Message() << "tonique " << c.tonique << " gamme " << c.gamme);
        EXPECT_EQ (corla::moteur::masqueGamme (c.tonique, c.gamme), c.masque);
    }
}

TEST (Gammes, NearestAllowedNoteSendsHalvesDown)
{
    struct Cas
    {
        double hauteur;
        int masque, note;
    };
    const Cas cas[] = {
        {61.5, 2741, 62},                                   // 61 is not in C major
        {64.5, 2741, 64},                                   // halfway between 64 and 65: the lower
        {66.0, 2741, 65},                                   // equally near 65 and 67
        {62.0, 512, 57},                                    // only A: 5 below beats 7 above
        {61.2, 4, 62},                                      // only D: 11 below, 1 above
        {-0.5, 1, 0},                                       // below MIDI note 0, only C
        {60.5, 4095, 60}, {60.51, 4095, 61}, {60.0, 0, -1}, // nothing allowed
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (testing::Message() << "hauteur " << c.hauteur << " masque " << c.masque);
        EXPECT_EQ (corla::moteur::notePlusProche (c.hauteur, c.masque), c.note);
    }
}

} // namespace
