#pragma once

#include "VoixSynthetique.h"

namespace corla::demo
{

// About 8 s of a male voice singing a phrase in A minor, with consonants, a breath, vibrato on the long
// notes and several notes sung 20 to 40 cents off: the demo file and the benchmark's material.
corla::voix::Partition phraseDemo();

// The voice that sings it.
corla::voix::Voix chanteurDemo();

} // namespace corla::demo
