#pragma once

// The engine's test hook: read access to the marks and the kernel.

#include "Moteur.h"

#include <vector>

namespace justesse
{

struct EssaiMoteur
{
    static const std::vector<float>& noyau (const Moteur& m) { return m.noyau; }
};

} // namespace justesse
