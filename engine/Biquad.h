#pragma once

#include "Numerique.h"

namespace corla::moteur
{

// One second-order section in transposed direct form II, double precision. The low-passes of the
// detector and of the engine are Butterworth sections made by the bilinear transform.
struct Biquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    // The input's share of each next state once the output is folded into it: b1 - a1 b0, b2 - a2 b0.
    double c1 = 0.0, c2 = 0.0;
    double s1 = 0.0, s2 = 0.0;

    // Low-pass with K = tan(pi x cut-off / rate) and quality factor q; clears the state.
    void reglerPasseBas (double k, double q) noexcept
    {
        const double norme = 1.0 / (1.0 + k / q + k * k);
        b0 = k * k * norme;
        b1 = 2.0 * b0;
        b2 = b0;
        a1 = 2.0 * (k * k - 1.0) * norme;
        a2 = (1.0 - k / q + k * k) * norme;
        c1 = b1 - a1 * b0;
        c2 = b2 - a2 * b0;
        s1 = s2 = 0.0;
    }

    // Returns the section's output. States that fall below seuilDenormaux are cleared so that a
    // decaying input never leaves the filter running on denormals.
    double filtrer (double u) noexcept
    {
        const double y = b0 * u + s1;
        // The next states from the current ones rather than from y, and c1 u + s2 first: each then
        // waits on s1 for one multiplication and one subtraction, the recursion that every sample goes
        // through, while y is formed beside it.
        const double e1 = (c1 * u + s2) - a1 * s1;
        const double e2 = c2 * u - a2 * s1;
        // Stored on every path, the states can stay in registers over a loop.
        s1 = sansDenormal (e1);
        s2 = sansDenormal (e2);
        return y;
    }
};

} // namespace corla::moteur
