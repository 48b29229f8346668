#pragma once

#include <algorithm>
#include <cstdint>

// Small numeric steps the detector and the engine share.
namespace corla::moteur
{

// Magnitude under which a filter state or output is taken as 0: far below anything audible (-600 dB),
// far above the denormals that would slow every later operation on it.
inline constexpr double seuilDenormaux = 1e-30;

inline double sansDenormal (double v) noexcept
{
    return v < seuilDenormaux && v > -seuilDenormaux ? 0.0 : v;
}

inline double medianeDeTrois (double a, double b, double c) noexcept
{
    return std::max (std::min (a, b), std::min (std::max (a, b), c));
}

// The smallest power of two that is at least n (1 for n <= 1): ring sizes whose index wraps by a mask.
inline int64_t puissanceDeDeuxAuMoins (int64_t n) noexcept
{
    int64_t taille = 1;
    while (taille < n)
        taille *= 2;
    return taille;
}

} // namespace corla::moteur
