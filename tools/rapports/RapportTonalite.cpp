#include "Gammes.h"
#include "MesuresTonalite.h"
#include "Rapports.h"

#include <cmath>
#include <cstdio>

namespace corla::rapports
{

// Melodies in known keys, sung in tune, scattered, with wide vibrato, and sharp or flat throughout.
void rapportTonalite()
{
    const Interpretation interpretations[] = {
        {"in tune, vibrato +/-35", {0.0}, 35.0}, {"scattered, vibrato +/-25", EPARS, 25.0},
        {"in tune, vibrato +/-80", {0.0}, 80.0}, {"scattered, vibrato +/-60", EPARS, 60.0},
        {"30 cents sharp", {30.0}, 35.0},        {"40 cents flat", {-40.0}, 35.0},
    };
    std::printf ("%-26s %6s %9s %9s %s\n", "performance", "keys", "exact", "relative", "mean |offset|");
    for (const auto& interpretation : interpretations)
    {
        int total = 0, exactes = 0, relatives = 0;
        double decalages = 0.0;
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
                    relatives += !exacte && t.trouvee &&
                                 corla::moteur::masqueGamme (t.tonique, t.mineur ? 2 : 1) ==
                                     corla::moteur::masqueGamme (attendue, mineur ? 2 : 1);
                    decalages += std::abs (t.decalage);
                }
        std::printf ("%-26s %6d %8.0f%% %8.0f%% %8.1f\n", interpretation.nom, total, 100.0 * exactes / total,
                     100.0 * relatives / total, decalages / total);
    }
}

} // namespace corla::rapports
