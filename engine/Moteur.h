#pragma once

#include "Reglages.h"

#include <cstdint>
#include <vector>

namespace justesse
{

// The correction engine. It delays the input by `latence` samples (10 ms) and rebuilds the voice from
// pitch-synchronous grains.
//
// Threads: `preparer` runs on the host's prepare thread and may allocate; `traiter` runs on the audio
// thread, never concurrently with `preparer`, and neither allocates, locks nor makes system calls.
class Moteur
{
public:
    // Largest chunk `traiter` accepts; the owner splits host blocks into chunks of at most this size.
    static constexpr int tailleMorceau = 1024;

    Moteur();

    // Lays out every buffer for `frequence` (48000 when not positive) and 1 or 2 channels, and resets
    // all state: the engine then starts as a pure delay.
    void preparer (double frequence, int canaux);

    // Engine delay in samples: lround(0.01 x rate).
    int32_t delai() const noexcept { return latence; }

    // Processes `nbEchantillons` (<= tailleMorceau) samples of channels 0 .. C-1 in place, where
    // C = min(prepared channels, nbCanauxBloc). For every sample it writes the detected pitch, output
    // pitch and target note (fractional MIDI, 0 when absent) into `entree`, `sortie` and `note`.
    // Returns false, touching nothing, when C < 1 or the engine was never prepared.
    bool traiter (float* const* canaux, int nbCanauxBloc, int nbEchantillons, const Reglages& reglages,
                  float* entree, float* sortie, float* note) noexcept;

private:
    double frequence = 48000.0;
    int32_t latence = 480;
    int32_t nbCanaux = 2;
    int32_t tailleAnneau = 32768;
    int64_t masqueAnneau = 32767;
    int64_t ecrits = 0;
    std::vector<std::vector<float>> entrees;
};

} // namespace justesse
