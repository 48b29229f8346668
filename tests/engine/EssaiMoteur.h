#pragma once

// The engine's test hook: read access to the marks and the kernel.

#include "Moteur.h"

#include <vector>

namespace justesse
{

struct EssaiMoteur
{
    static const std::vector<float>& noyau (const Moteur& m) { return m.noyau; }

    // Marks with their periods, oldest first.
    struct Marque
    {
        double position, periode;
    };
    static std::vector<Marque> marques (const Moteur& m)
    {
        std::vector<Marque> v;
        for (int32_t age = m.nbMarques - 1; age >= 0; --age)
        {
            const int32_t i = (m.teteMarques + Moteur::nbMarquesMax - 1 - age) % Moteur::nbMarquesMax;
            v.push_back ({m.marques[i], m.periodesMarques[i]});
        }
        return v;
    }
    static double periodeReference (const Moteur& m) { return m.periodeReference; }
};

} // namespace justesse
