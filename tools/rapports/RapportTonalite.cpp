/*
 * Checks the key finder against melodies whose key is known, by singing each one, analysing the
 * audio and comparing the answer with the tonic and mode it was sung in. rapportTonalite first
 * runs whole melodies on a fixed grid of tonics and modes, then calls imprimerCourtes for short
 * extracts of two sets of tunes. The first table keeps its own counts of exact and relative keys;
 * the second leaves the sorting to Reconnaissance.
 */
#include "Gammes.h"
#include "MesuresTonalite.h"
#include "Rapports.h"

#include <cmath>
#include <cstdio>
#include <iterator>

namespace corla::rapports
{

namespace
{

// The first 6 s of short melodies in known keys, each on two tonics across both voices' ranges.
void imprimerCourtes()
{
    // Filled when the function runs: at namespace scope, EPARS could be copied before it is
    // constructed, as it is defined elsewhere.
    const Interpretation interpretations[] = {
        {"in tune, vibrato +/-35", {0.0}, 35.0},
        {"scattered, vibrato +/-25", EPARS, 25.0},
        {"in tune, vibrato +/-60", {0.0}, 60.0},
    };
    constexpr double toniques[] = {45.0, 50.0, 53.0, 57.0, 60.0, 64.0, 67.0};
    struct Jeu
    {
        const char* nom;
        std::vector<Air> airs;
    };
    const Jeu jeux[] = {{"drawn melodies", airsEngendres (40, 1)}, {"known tunes (held out)", airsConnus()}};
    std::printf ("First 6 s of melodies in known keys, two tonics each: keys found exactly, in the parallel "
                 "mode, the relative key, another key, none\n");
    std::printf ("%-24s %-26s %6s %8s %9s %9s %7s %6s\n", "melodies", "performance", "keys", "exact",
                 "parallel", "relative", "other", "none");
    for (const Jeu& jeu : jeux)
    {
        Reconnaissance toutes;
        for (const auto& interpretation : interpretations)
        {
            Reconnaissance r;
            for (size_t i = 0; i < jeu.airs.size(); ++i)
                for (size_t j = 0; j < 2; ++j)
                {
                    // Walks through the tonics two per melody: the first takes 45 and 50, the
                    // second 53 and 57, the fourth 67 and, wrapping round, 45. Seven melodies in a
                    // row use each tonic twice.
                    const double tonique = toniques[(2 * i + j) % std::size (toniques)];
                    const Air& air = jeu.airs[i];
                    const auto t = tonaliteDuSignal (chanterAir (air, tonique, interpretation), 48000.0);
                    // The expected tonic is a pitch class from 0 to 11: MIDI 45 gives 9, MIDI 50
                    // gives 2.
                    r.compter (t, static_cast<int> (tonique) % 12, air.mineur);
                    // Each answer is counted twice, for its performance and for the "all" row,
                    // which thus pools the three performances.
                    toutes.compter (t, static_cast<int> (tonique) % 12, air.mineur);
                }
            std::printf ("%-24s %-26s %6d %7.1f%% %8.1f%% %8.1f%% %6.1f%% %5.1f%%\n", jeu.nom,
                         interpretation.nom, r.total, 100.0 * r.part (r.exactes),
                         100.0 * r.part (r.paralleles), 100.0 * r.part (r.relatives),
                         100.0 * r.part (r.autres), 100.0 * r.part (r.sansTonalite));
        }
        std::printf ("%-24s %-26s %6d %7.1f%% %8.1f%% %8.1f%% %6.1f%% %5.1f%%\n", jeu.nom, "all",
                     toutes.total, 100.0 * toutes.part (toutes.exactes),
                     100.0 * toutes.part (toutes.paralleles), 100.0 * toutes.part (toutes.relatives),
                     100.0 * toutes.part (toutes.autres), 100.0 * toutes.part (toutes.sansTonalite));
    }
}

} // namespace

// Melodies in known keys, sung in tune, scattered, with wide vibrato, and sharp or flat throughout.
void rapportTonalite()
{
    const Interpretation interpretations[] = {
        {"in tune, vibrato +/-35", {0.0}, 35.0}, {"scattered, vibrato +/-25", EPARS, 25.0},
        {"in tune, vibrato +/-80", {0.0}, 80.0}, {"scattered, vibrato +/-60", EPARS, 60.0},
        {"30 cents sharp", {30.0}, 35.0},        {"40 cents flat", {-40.0}, 35.0},
    };
    // Wrong keys that are not the relative one, and melodies where no key is found, have no column
    // here: they are what exact and relative leave of 100 %.
    std::printf ("%-26s %6s %9s %9s %s\n", "performance", "keys", "exact", "relative", "mean |offset|");
    for (const auto& interpretation : interpretations)
    {
        int total = 0, exactes = 0, relatives = 0;
        double decalages = 0.0;
        // 3 melodies, 6 tonics and 2 modes make the 36 keys of each row, so total can't be zero in
        // the divisions below.
        for (const Forme forme : {Forme::Gamme, Forme::FrereJacques, Forme::ClairDeLune})
            for (const double tonique : {45.0, 50.0, 55.0, 60.0, 65.0, 70.0})
                for (const bool mineur : {false, true})
                {
                    const corla::moteur::Tonalite t =
                        tonaliteDuSignal (interpreter (forme, tonique, mineur, interpretation), 48000.0);
                    const int attendue = static_cast<int> (tonique) % 12;
                    ++total;
                    const bool exacte = t.trouvee && t.tonique == attendue && t.mineur == mineur;
                    exactes += exacte;
                    // A wrong key counts as relative when its scale holds the same notes as the
                    // expected one, as A minor does for C major. Scale 1 stands for major and 2
                    // for minor in masqueGamme.
                    relatives += !exacte && t.trouvee &&
                                 corla::moteur::masqueGamme (t.tonique, t.mineur ? 2 : 1) ==
                                     corla::moteur::masqueGamme (attendue, mineur ? 2 : 1);
                    // Magnitudes are summed so that sharp and flat offsets don't cancel out;
                    // melodies without a key found are included too.
                    decalages += std::abs (t.decalage);
                }
        std::printf ("%-26s %6d %8.0f%% %8.0f%% %8.1f\n", interpretation.nom, total, 100.0 * exactes / total,
                     100.0 * relatives / total, decalages / total);
    }
    imprimerCourtes();
}

} // namespace corla::rapports
