/*
 * Prints, for each corrector, how quickly its output settles on notes that start in five different
 * ways. Each start is measured note by note into an Installation, printed as a row, then merged
 * into two running sums that give the summary rows. The fat1 block appears only when
 * correcteurFat1 returns something callable.
 */
#include "Fat1.h"
#include "MesuresAttaques.h"
#include "Rapports.h"

#include <algorithm>
#include <cstdio>

namespace corla::rapports
{

namespace
{

// Nearest-rank percentile, with part from 0 to 1: for ten values, 0.9 gives k = 8.1 + 0.5, cut to
// 8, the ninth smallest. The vector is taken by value because nth_element reorders it.
double centile (std::vector<double> v, double part)
{
    if (v.empty())
        return 0.0;
    const auto k = static_cast<size_t> (part * static_cast<double> (v.size() - 1) + 0.5);
    std::nth_element (v.begin(), v.begin() + static_cast<long> (k), v.end());
    return v[k];
}

// Times go from seconds to milliseconds; max keeps the division valid when no frame was counted.
void imprimer (const char* nom, const Installation& i)
{
    std::printf ("%-30s %5zu %7.1f %7.1f %7.1f %6d %8.2f%% %7d\n", nom, i.tempsS.size(),
                 1000.0 * centile (i.tempsS, 0.5), 1000.0 * centile (i.tempsS, 0.9),
                 1000.0 * centile (i.tempsS, 1.0), i.jamais, 100.0 * i.fausses / std::max (1, i.pas),
                 i.octaves);
}

} // namespace

void rapportAttaques()
{
    struct Colonne
    {
        const char* nom;
        Correcteur correcteur;
    };
    std::vector<Colonne> colonnes{{"Corla, Retune Speed 0", sortieDeCorla}};
    if (const Correcteur fat1 = correcteurFat1())
        colonnes.push_back ({"fat1, fastest filter", fat1});
    corla::moteur::Reglages r;
    r.vitesseMs = 0.0f;
    std::printf ("Settle time after a note starts (until the output is heard within 20 cents of the note for "
                 "good), ms; the first 150 ms heard on another note, and frames read an octave off\n");
    std::printf ("%-30s %5s %7s %7s %7s %6s %9s %7s\n", "", "notes", "median", "p90", "max", "never", "wrong",
                 "octave");
    for (const Colonne& c : colonnes)
    {
        std::printf ("%s\n", c.nom);
        Installation attaques, toutes;
        // d serves both as a Debut value and as an index into NOMS_DEBUTS, so the two must keep
        // the same order and the bound must follow them.
        for (int d = 0; d < 5; ++d)
        {
            Installation i;
            for (const NoteAttaquee& n : notesAttaquees (static_cast<Debut> (d)))
                i.ajouter (mesurerInstallation (n, c.correcteur, r));
            imprimer ((std::string ("  ") + NOMS_DEBUTS[d]).c_str(), i);
            if (static_cast<Debut> (d) != Debut::Legato)
                attaques.ajouter (i);
            toutes.ajouter (i);
        }
        imprimer ("  every start but legato", attaques);
        imprimer ("  every start", toutes);
    }
}

} // namespace corla::rapports
