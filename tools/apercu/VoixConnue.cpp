#include "VoixConnue.h"

#include <algorithm>
#include <cmath>

namespace corla::apercu
{

namespace
{

struct Note
{
    int debut, fin;           // hops within the 400-point phrase
    float cible, ecart, elan; // target (MIDI), steady offset of the voice, offset at the attack
};

constexpr Note PHRASE[] = {
    {30, 150, 57.0f, 0.05f, -0.6f}, {170, 300, 64.0f, -0.1f, -1.4f}, {315, 400, 62.0f, 0.3f, 0.3f}};

} // namespace

void chanterConnu (Historique& historique, int points)
{
    constexpr float deuxPi = 6.2831853f;
    for (int n = 0; n < points; ++n)
    {
        const int p = historique.position.load (std::memory_order_relaxed);
        const int k = p % 400;
        float entree = 0.0f, sortie = 0.0f, cible = 0.0f;
        for (const auto& note : PHRASE)
            if (k >= note.debut && k < note.fin)
            {
                const auto t = static_cast<float> (k - note.debut);
                // 5.5 Hz vibrato of ±30 cents growing in; the attack glides in over 80 ms.
                const float vibrato = 0.3f * std::min (1.0f, t / 40.0f) * std::sin (deuxPi * t / 18.0f);
                entree = note.cible + note.ecart + vibrato + (note.elan - note.ecart) * std::exp (-t / 8.0f);
                sortie = note.cible + 0.25f * vibrato + note.elan * std::exp (-t / 3.0f);
                cible = note.cible;
            }
        historique.ecrire (entree, sortie, cible);
    }
}

} // namespace corla::apercu
