#pragma once

#include "Historique.h"
#include "Moteur.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace corla
{

// Reduces the engine's published pitches (detected d, output o, target note t, 0 when absent) into
// history points of `pas` samples and into block totals for the measurement feed.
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
    // The block's Transpose, semitones, recorded with each voiced point; set by the owner per block.
    float transposition = 0.0f;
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

    // The engine publishes its pitches in runs of equal values: each run is added at once, up to the end
    // of the point it falls in. The sums of d and o stay exact (a few hundred floats of one range fit a
    // double's mantissa whichever way they are added).
    void reduire (const moteur::Moteur::Publication& publication, Historique& historique) noexcept
    {
        for (int32_t r = 0, i = 0; r < publication.nb; ++r)
        {
            const auto& serie = publication.series[static_cast<size_t> (r)];
            for (; i < serie.fin;)
            {
                const int nb = std::min (serie.fin - i, pas - echantillons);
                ajouter (serie, nb);
                i += nb;
                echantillons += nb;
                if (echantillons >= pas)
                {
                    // A point is voiced only when strictly more than half of its samples were.
                    if (2 * voises > echantillons)
                        historique.ecrire (static_cast<float> (sommeEntree / voises),
                                           static_cast<float> (sommeSortie / voises), derniereCible,
                                           transposition);
                    else
                        historique.ecrire (0.0f, 0.0f, 0.0f);
                    reinitialiserPas();
                }
            }
        }
    }

private:
    void ajouter (const moteur::Moteur::Publication::Serie& serie, int nb) noexcept
    {
        const float d = serie.entree, o = serie.sortie, t = serie.note;
        if (d > 0.0f)
        {
            voises += nb;
            sommeEntree += static_cast<double> (nb) * d;
            sommeSortie += static_cast<double> (nb) * o;
            derniereCible = t;
            totaux.hauteur += static_cast<double> (nb) * d;
            totaux.correction += nb * (std::abs (static_cast<double> (o) - d) * 100.0);
            totaux.voises += nb;
            if (t > 0.0f)
                totaux.ecart += nb * (std::abs (static_cast<double> (d) - t) * 100.0);
        }
    }
};

} // namespace corla
