#pragma once

// x42's fat1 (x42-plugins, an open-source corrector), hosted through lilv, as a corrector under test
// beside Corla in the reports. Never in a test: the reports only print what it does.

#include "Correction.h"

namespace corla::rapports
{

// fat1 as a corrector when it is installed, else an empty function. Settings: the note switches; Retune
// Speed at most 20 ms is fat1's fastest filter (Fast Correction on at 0), slower speeds its filter of
// that time; Transpose within fat1's +/-2 semitones. The rest has no equivalent and stays at fat1's
// defaults.
Correcteur correcteurFat1();

} // namespace corla::rapports
