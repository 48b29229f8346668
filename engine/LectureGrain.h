#pragma once

#include "Grain.h"
#include "NoyauInterpolation.h"

#include <cstdint>

namespace corla::moteur
{

// Reading one grain over a stretch of output samples: for each sample k of the stretch, the input of
// each channel at the grain's position for that sample, x = (t0 + k - temps) x taux + position, read
// through the interpolation kernel (stretched by the speed above 1, which lowers its cut-off in
// proportion and keeps resampled grains free of aliasing) and added, times the sample's factor, to the
// channel's sum.
//
// The reading takes one of five paths, chosen by the grain's speed (allureDe). At speeds 1, 1/2 and 2 each
// gives, bit for bit, what the plain definition gives one sample at a time:
// - at speed 1 or below, the 16 taps floor(x) - 7 .. floor(x) + 8 with the kernel's coefficients at
//   their offsets from x, summed as four partial sums (tap mod 4) added pairwise, and on a whole sample
//   that sample itself (the kernel is 1 there and 0 at every other tap);
// - faster, the 2 ceil(8 taux) taps (at most 36) from floor(x) - ceil(8 taux) + 1 with the coefficients
//   at their offsets divided by the speed, the groups of four summed the same way and the last pair
//   added after them.
// These paths exploit what repeats: at speed 1 every sample reads at the same offset from its taps, so
// runs of samples share one set of coefficients and are read together; at half speed two interleaved
// runs do; at twice the speed consecutive samples read at the same offset two input samples further.
// Other speeds read sample by sample through a table of the kernel by phase (calcul::LecturePolyphase):
// below speed 1 the kernel's own 512 phases per input sample, above it 64 phases of the kernel stretched
// by the speed (TablesEtirees), the coefficients interpolated between the two phases around the read
// position. That reading is off the exact one by at most (1 / phases)^2 / 8 times the signal's second
// derivative: below -110 dB of a voice's energy.
//
// On the audio thread; nothing allocates, locks or waits.

// The reading paths, by speed.
enum class Allure
{
    Unitaire, // speed 1
    Demi,     // speed 1/2
    Lente,    // any other speed below 1
    Double,   // speed 2
    Rapide,   // any other speed above 1
};

Allure allureDe (double taux) noexcept;

// The input a grain is read from and the sums it is added to, over the stretch of output samples
// t0 .. t0 + n - 1.
struct Lecture
{
    const NoyauInterpolation& noyau;
    TablesEtirees& etirees;  // the stretched kernel's tables, made as speeds need them
    const float* anneaux[2]; // the input rings of channels 0 and 1 (channel 0 twice in mono)
    bool stereo;
    int64_t masque;        // the rings' size - 1, the size a power of two
    int64_t t0;            // the stretch's first output sample
    const float* facteurs; // sample k's window weight x gain (/ speed above 1)
    float* cumuls[2];      // sample k's sum of each channel
};

// Adds grain g's reading of samples premier .. fin - 1 of the stretch to the sums, by the path of its
// speed.
void lireGrain (const Grain& g, const Lecture& lecture, int premier, int fin) noexcept;

} // namespace corla::moteur
