#include "Gammes.h"

#include <cmath>
#include <cstdint>

namespace justesse
{

const char* const NOMS_NOTES[12] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};

const char* const NOMS_GAMMES[10] = {"Chromatic",        "Major",    "Minor",      "Harmonic Minor",
                                     "Dorian",           "Phrygian", "Mixolydian", "Pentatonic Major",
                                     "Pentatonic Minor", "Blues"};

int masqueGamme (int tonique, int gamme)
{
    static constexpr uint16_t degres[10] = {4095, 2741, 1453, 2477, 1709, 1451, 1717, 661, 1193, 1257};
    const unsigned d = degres[gamme < 0 ? 0 : (gamme > 9 ? 9 : gamme)];
    const int s = ((tonique % 12) + 12) % 12;
    return static_cast<int> (((d << s) | (d >> (12 - s))) & 0xFFFu);
}

int notePlusProche (double hauteur, int masque)
{
    const int b = static_cast<int> (std::floor (hauteur));
    int meilleure = -1;
    double distance = 1e9;
    // Scanning upwards and replacing only on a strictly smaller distance sends exact halves to the lower
    // note.
    for (int k = b - 12; k <= b + 13; ++k)
    {
        const int classe = ((k % 12) + 12) % 12;
        if ((masque >> classe) & 1)
        {
            const double e = std::abs (hauteur - k);
            if (e < distance)
            {
                distance = e;
                meilleure = k;
            }
        }
    }
    return meilleure;
}

} // namespace justesse
