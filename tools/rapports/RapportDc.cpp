/*
 * Measures how well Corla copes with sound added below the voice. One clean demo phrase is the
 * base of every row: each disturbed signal is made from it, and it is passed along with that
 * signal as the reference. The clean phrase is measured first, then each disturbed one for its
 * transposition, for how much of the added sound survives, and for the key found.
 */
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
    std::vector<Ligne> lignes;
    // to_string writes six decimals, so the label is cut after the first one: 0.1 keeps three
    // characters of "0.100000", -0.3 needs a fourth for its sign.
    for (const float decalage : {0.1f, 0.2f, 0.3f, -0.3f, 0.5f})
        lignes.push_back ({"DC offset " + std::to_string (decalage).substr (0, decalage < 0 ? 4 : 3),
                           avecDecalage (propre.signal, decalage)});
    // The last argument is the peak as a linear amplitude, 10^(dB / 20): -12 dB gives 0.2512, -6
    // dB 0.5012 and -20 dB 0.1.
    lignes.push_back ({"10 Hz rumble, -12 dBFS peak", avecGrondement (propre.signal, 10.0, 0.2512)});
    lignes.push_back ({"5 Hz rumble, -6 dBFS peak", avecGrondement (propre.signal, 5.0, 0.5012)});
    lignes.push_back ({"30 Hz hum, -20 dBFS peak", avecGrondement (propre.signal, 30.0, 0.1)});
    std::printf (
        "The demo phrase (A minor) with sound added below the voice: Transpose +3 through Corla (voiced "
        "frames heard on their note + 3 st, and of those right on the clean phrase), the added sound "
        "in the output at the defaults and at Transpose +3 (largest gap of the output below 20 Hz "
        "from it, %% of its peak), and Auto's key\n");
    std::printf ("%-30s %10s %10s %10s %10s  %s\n", "", "+3 right", "of clean", "kept, 0", "kept, +3",
                 "Auto");
    const auto tonalite = [] (const std::vector<float>& x)
    {
        const corla::moteur::Tonalite k = tonaliteDe (x);
        return k.trouvee ? corla::moteur::nomTonalite (k) + " (confidence " +
                               std::to_string (static_cast<int> (100.0 * k.confiance + 0.5)) + " %)"
                         : std::string ("no key (too little singing)");
    };
    // The phrase is its own reference here, hence the fixed 100 % and the two blank cells: nothing
    // was added that could be kept.
    const Transposition clean = mesurerTransposition (propre, propre.signal, sortieDeCorla);
    std::printf ("%-30s %9.1f%% %9.1f%% %10s %10s  %s\n", "clean",
                 100.0 * clean.justes / std::max (1, clean.voisees), 100.0, "", "",
                 tonalite (propre.signal).c_str());
    for (const Ligne& l : lignes)
    {
        const Transposition t = mesurerTransposition (propre, l.x, sortieDeCorla);
        // The first two shares have the same numerator: 450 right frames, with 500 voiced and 480
        // right on the clean phrase, print as 90.0 % and 93.8 %.
        std::printf ("%-30s %9.1f%% %9.1f%% %9.1f%% %9.1f%%  %s\n", l.nom.c_str(),
                     100.0 * t.justes / std::max (1, t.voisees),
                     100.0 * t.justes / std::max (1, t.justesPropres),
                     100.0 * ecartDeLAjout (propre, l.x, sortieDeCorla, 0.0f),
                     100.0 * ecartDeLAjout (propre, l.x, sortieDeCorla, 3.0f), tonalite (l.x).c_str());
    }
}

} // namespace corla::rapports
