#pragma once

#include "Historique.h"
#include "MoteurCalcul.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

// Reduces the engine's per-sample detected pitch d, output pitch o and target note t (0 when absent)
// into history points of `pas` samples and into block totals for the measurement feed.
// Audio thread only; no allocation.
struct Reduction
{
    struct Totaux
    {
        double hauteur = 0.0;    // sum of d over voiced samples
        double ecart = 0.0;      // sum of |d - t| in cents over voiced samples with a target
        double correction = 0.0; // sum of |o - d| in cents over voiced samples
        int64_t voises = 0;
    };

    int32_t pas = 480;
    int32_t echantillons = 0;
    int32_t voises = 0;
    double sommeEntree = 0.0;
    double sommeSortie = 0.0;
    float derniereCible = 0.0f;
    Totaux totaux;

    void reinitialiserPas() noexcept
    {
        echantillons = voises = 0;
        sommeEntree = sommeSortie = 0.0;
        derniereCible = 0.0f;
    }

    // The first sample after i and before `fin` whose three values are not those of sample i, or fin:
    // eight samples at a time, each lane with the scalar comparisons, then one at a time. Out of line, as a
    // run costs one call: inlined, a caller's arrays of fewer than nine samples draw a bounds warning for
    // the eight-sample loads, which never run on them.
    __attribute__ ((noinline)) static int finDeSerie (const float* d, const float* o, const float* t, int i,
                                                      int fin) noexcept
    {
        using F = justesse::calcul::Flottants4;
        const F di = d[i] - F{}, oi = o[i] - F{}, ti = t[i] - F{};
        const auto egaux = [&] (int j)
        {
            F a, b, c;
            justesse::calcul::charger (a, d + j);
            justesse::calcul::charger (b, o + j);
            justesse::calcul::charger (c, t + j);
            return (a == di) & (b == oi) & (c == ti);
        };
        int f = i + 1;
        for (; f + 8 <= fin; f += 8)
        {
            const auto tous = egaux (f) & egaux (f + 4);
            uint64_t moities[2];
            std::memcpy (moities, &tous, sizeof moities);
            if ((moities[0] & moities[1]) != ~uint64_t{0})
                break;
        }
        while (f < fin && d[f] == d[i] && o[f] == o[i] && t[f] == t[i])
            ++f;
        return f;
    }

    // The engine publishes its pitches once per grain, so the samples come in runs of equal values:
    // each run is added at once, up to the end of the point it falls in. The sums of d and o stay
    // exact (a few hundred floats of one range fit a double's mantissa whichever way they are added).
    void reduire (const float* d, const float* o, const float* t, int n, Historique& historique) noexcept
    {
        for (int i = 0; i < n;)
        {
            const int finPoint = i + std::min (n - i, pas - echantillons);
            const int fin = finDeSerie (d, o, t, i, finPoint);
            const int nb = fin - i;
            if (d[i] > 0.0f)
            {
                voises += nb;
                sommeEntree += static_cast<double> (nb) * d[i];
                sommeSortie += static_cast<double> (nb) * o[i];
                derniereCible = t[i];
                totaux.hauteur += static_cast<double> (nb) * d[i];
                totaux.correction += nb * (std::abs (static_cast<double> (o[i]) - d[i]) * 100.0);
                totaux.voises += nb;
                if (t[i] > 0.0f)
                    totaux.ecart += nb * (std::abs (static_cast<double> (d[i]) - t[i]) * 100.0);
            }
            i = fin;
            echantillons += nb;
            if (echantillons >= pas)
            {
                // A point is voiced only when strictly more than half of its samples were.
                if (2 * voises > echantillons)
                    historique.ecrire (static_cast<float> (sommeEntree / voises),
                                       static_cast<float> (sommeSortie / voises), derniereCible);
                else
                    historique.ecrire (0.0f, 0.0f, 0.0f);
                reinitialiserPas();
            }
        }
    }
};
