#pragma once

#include "VoixSynthetique.h"

namespace corla::demo
{

// About 8 s of a male voice singing a phrase in A minor, with consonants, a breath, vibrato on the long
// notes and several notes sung 20 to 40 cents off: the demo file and the benchmark's material.
corla::voix::Partition phraseDemo();

// About 8 s of the same voice singing on with hardly a pause: legato notes in A minor, on and off pitch,
// with vibrato, glides and a leap, the consonants short; for measures that the demo's silences and breath
// would dilute.
corla::voix::Partition phraseContinue();

// The voice that sings them.
corla::voix::Voix chanteurDemo();

} // namespace corla::demo
