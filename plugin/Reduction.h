#pragma once

#include "Historique.h"

#include <cmath>
#include <cstdint>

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

    void reduire (const float* d, const float* o, const float* t, int n, Historique& historique) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            if (d[i] > 0.0f)
            {
                ++voises;
                sommeEntree += d[i];
                sommeSortie += o[i];
                derniereCible = t[i];
                totaux.hauteur += d[i];
                totaux.correction += std::abs (static_cast<double> (o[i]) - d[i]) * 100.0;
                ++totaux.voises;
                if (t[i] > 0.0f)
                    totaux.ecart += std::abs (static_cast<double> (d[i]) - t[i]) * 100.0;
            }
            if (++echantillons >= pas)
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
