#include "MesuresDc.h"
#include "Rapports.h"

#include <cstdio>
#include <string>

namespace corla::rapports
{

void rapportDc()
{
    const corla::voix::Rendu propre = phraseDemo();
    struct Ligne
    {
        std::string nom;
        std::vector<float> x;
    };
    std::vector<Ligne> lignes{{"clean", propre.signal}};
    for (const float decalage : {0.1f, 0.2f, 0.3f, -0.3f, 0.5f})
        lignes.push_back ({"DC offset " + std::to_string (decalage).substr (0, decalage < 0 ? 4 : 3),
                           avecDecalage (propre.signal, decalage)});
    lignes.push_back ({"10 Hz rumble, -12 dBFS peak", avecGrondement (propre.signal, 10.0, 0.2512)});
    lignes.push_back ({"5 Hz rumble, -6 dBFS peak", avecGrondement (propre.signal, 5.0, 0.5012)});
    lignes.push_back ({"30 Hz hum, -20 dBFS peak", avecGrondement (propre.signal, 30.0, 0.1)});
    std::printf (
        "The demo phrase (A minor) with sound added below the voice: Transpose +3 through Corla (voiced "
        "frames heard on their note + 3 st, of those right without it), the added sound in the "
        "output (largest gap of the output below 20 Hz from it, %% of its peak), and Auto's key\n");
    std::printf ("%-30s %10s %10s %12s  %s\n", "", "+3 right", "of clean", "added kept", "Auto");
    for (const Ligne& l : lignes)
    {
        const Transposition t = mesurerTransposition (propre, l.x, sortieDeCorla);
        const corla::moteur::Tonalite k = tonaliteDe (l.x);
        std::printf (
            "%-30s %9.1f%% %9.1f%% %11.1f%%  %s\n", l.nom.c_str(), 100.0 * t.justes / std::max (1, t.voisees),
            100.0 * t.justes / std::max (1, t.justesPropres), l.nom == "clean" ? 0.0 : 100.0 * t.ecartAjout,
            k.trouvee ? (corla::moteur::nomTonalite (k) + " (confidence " +
                         std::to_string (static_cast<int> (100.0 * k.confiance + 0.5)) + " %)")
                            .c_str()
                      : "no key (too little singing)");
    }
}

} // namespace corla::rapports
