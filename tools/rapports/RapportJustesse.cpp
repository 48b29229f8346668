/*
 * Compares correctors, each at a slow and a fast setting, on how often their output is heard on
 * the right note of a known key. The performances are built once and shared by all columns, so the
 * rows differ by corrector and speed alone. Each column prints the sum over all performances, then
 * the demo phrase by itself.
 */
#include "Fat1.h"
#include "MesuresJustesse.h"
#include "Rapports.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace corla::rapports
{

namespace
{

// Percentile of the sizes, signs dropped so that sharp and flat errors don't cancel: for -30, 5
// and 10, the median is 10 and the 0.95 point 30.
double centile (std::vector<double> v, double part)
{
    if (v.empty())
        return 0.0;
    for (double& x : v)
        x = std::abs (x);
    const auto k = static_cast<size_t> (part * static_cast<double> (v.size() - 1) + 0.5);
    std::nth_element (v.begin(), v.begin() + static_cast<long> (k), v.end());
    return v[k];
}

// Right and wrong need not add up to 100 %: a frame more than 20 cents from every note is in
// neither.
void imprimer (const char* nom, const Justesse& j)
{
    std::printf ("%-28s %7d %8.2f%% %8.2f%% %7d %8.2f%% %8.2f%% %7.1f %7.1f\n", nom, j.stables,
                 100.0 * j.stablesJustes / std::max (1, j.stables),
                 100.0 * j.stablesFaux / std::max (1, j.stables), j.voisees,
                 100.0 * j.voiseesJustes / std::max (1, j.voisees),
                 100.0 * j.voiseesFaux / std::max (1, j.voisees), centile (j.ecartsStables, 0.5),
                 centile (j.ecartsStables, 0.95));
}

} // namespace

void rapportJustesse()
{
    const std::vector<ChantEnTonalite> chants = chantsEnTonalite();
    struct Colonne
    {
        const char* nom;
        Correcteur correcteur;
        float vitesseMs;
    };
    // vitesseMs goes to whichever corrector the column holds, so the fat1 columns depend on it
    // too.
    std::vector<Colonne> colonnes{{"Corla, Retune Speed 20", sortieDeCorla, 20.0f},
                                  {"Corla, Retune Speed 0", sortieDeCorla, 0.0f}};
    if (const Correcteur fat1 = correcteurFat1())
    {
        colonnes.push_back ({"fat1, fastest filter", fat1, 20.0f});
        colonnes.push_back ({"fat1, fast correction", fat1, 0.0f});
    }
    std::printf (
        "Frames heard within 20 cents of the right scale note (right) or of another one (wrong), Key "
        "and Scale set; %zu performances\n",
        chants.size());
    std::printf ("%-28s %7s %9s %9s %7s %9s %9s %7s %7s\n", "", "steady", "right", "wrong", "voiced", "right",
                 "wrong", "|c| p50", "p95");
    for (const Colonne& c : colonnes)
    {
        corla::moteur::Reglages r;
        r.vitesseMs = c.vitesseMs;
        Justesse total, demo;
        for (const ChantEnTonalite& chant : chants)
        {
            const Justesse j = mesurerJustesse (chant, c.correcteur, r);
            total.ajouter (j);
            // The demo phrase is recognised by its address as the first element: it must stay at
            // the front of the list, and the loop must go by reference, as a copy would never
            // match.
            if (&chant == &chants.front())
                demo = j;
        }
        imprimer (c.nom, total);
        imprimer ("  the demo phrase alone", demo);
    }
}

} // namespace corla::rapports
