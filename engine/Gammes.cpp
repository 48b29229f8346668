#include "Gammes.h"

#include <cmath>
#include <cstdint>

namespace corla::moteur
{

const char* const NOMS_NOTES[12] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};

const char* const NOMS_GAMMES[10] = {"Chromatic",        "Major",    "Minor",      "Harmonic Minor",
                                     "Dorian",           "Phrygian", "Mixolydian", "Pentatonic Major",
                                     "Pentatonic Minor", "Blues"};

int masqueGamme (int tonique, int gamme)
{
    static constexpr uint16_t degres[10] = {4095, 2741, 1453, 2477, 1709, 1451, 1717, 661, 1193, 1257};
    const unsigned d = degres[gamme < 0 ? 0 : (gamme > 9 ? 9 : gamme)];
    const int s = classeDe (tonique);
    return static_cast<int> (((d << s) | (d >> (12 - s))) & 0xFFFu);
}

int notePlusProche (double hauteur, int masque)
{
    if ((masque & 0xFFF) == 0)
        return -1;
    const auto permise = [masque] (int k) { return ((masque >> classeDe (k)) & 1) != 0; };
    // Every other allowed note lies further away than the nearest one at or below floor (hauteur) or the
    // nearest one above it; equally near, the lower one wins.
    int dessous = static_cast<int> (std::floor (hauteur));
    int dessus = dessous + 1;
    while (!permise (dessous))
        --dessous;
    while (!permise (dessus))
        ++dessus;
    return hauteur - dessous <= dessus - hauteur ? dessous : dessus;
}

} // namespace corla::moteur
