#pragma once

// What a listener hears in a corrected output: the pitch of a short stretch, where the truth says
// roughly which pitch to look for, so that the reading measures the correction and not a detector.

#include <cstddef>
#include <vector>

namespace corla::rapports
{

// The pitch heard around sample `centre` of x, looked for within `etendueDemiTons` of `midiAttendu`: the
// peak of the normalised correlation of two periods of the stretch (at least 8 ms) with the same length
// one lag later, over the lags of that range, refined by a parabola, after a straight line fitted to
// the stretch has been taken away (a DC offset or a slow rumble under the voice is not its pitch). No
// pitch (`trouvee` false) where the stretch is not periodic at such a lag (correlation below 0.6), runs
// off either end of x, or is silent.
struct Entendue
{
    bool trouvee = false;
    double midi = 0.0;
    double clarte = 0.0;
};

Entendue hauteurEntendue (const std::vector<float>& x, double centre, double frequence, double midiAttendu,
                          double etendueDemiTons = 2.5);

} // namespace corla::rapports
