#pragma once

#include "Biquad.h"
#include "Detecteur.h"

#include <cstdint>
#include <vector>

namespace corla::moteur
{

// The recent input of the engine: one ring per channel, the mono mix and its low-passed copy (what the
// pitch marks are placed on), all indexed by the absolute count of samples stored since preparation,
// masked by the ring's size; and the mono and anti-aliased samples of the chunk being stored, which the
// engine pushes into the detector.
//
// `preparer` allocates and runs off the audio thread; everything else runs on the audio thread and
// allocates nothing. The rings reach 120 ms plus the latency behind the newest sample: every position a
// grain or a mark search reads.
class Entree
{
public:
    // Chunks are at most this long.
    static constexpr int tailleMorceau = 1024;

    // Rings of zeros for 1 or 2 channels at `frequenceHz` with a delay of `latenceEchantillons`, and the
    // low-pass at rest.
    void preparer (double frequenceHz, int nbCanaux, int32_t latenceEchantillons);
    bool estPreparee() const noexcept { return !anneaux.empty(); }

    // How many of the chunk's `c` channels (1 or 2) to store: a right channel whose ring holds only zeros
    // and which brings only zeros renders zeros, which is what its buffer already holds, and is left out.
    int canauxAStocker (float* const* canaux, int c, int nbEchantillons) noexcept;

    // Stores samples debut .. debut + nb - 1 of channels 0 .. cStockes - 1 of a chunk of c channels,
    // non-finite samples as 0; mixes them to mono (a right channel left out adds +0) and low-passes the
    // mono mix into its ring and, through the detector's anti-alias filter, into the chunk's filtered
    // samples. The filters are the caller's copies, whose states stay in registers over a chunk.
    void stocker (float* const* canaux, int c, int cStockes, int debut, int nb, Biquad& passeBas,
                  FiltreAntiRepliement& antiRepliement) noexcept;

    // Samples stored since preparation; sample t sits at index t & masque() of every ring.
    int64_t ecrits() const noexcept { return nbEcrits; }
    int64_t masque() const noexcept { return masqueAnneau; }
    int32_t taille() const noexcept { return tailleAnneau; }
    const float* canal (int c) const noexcept { return anneaux[static_cast<size_t> (c)].data(); }
    const float* mono() const noexcept { return anneauMono.data(); }
    const float* monoFiltre() const noexcept { return anneauFiltre.data(); }
    // Sample j of the chunk, mono and through the anti-alias filter.
    const float* morceauMono() const noexcept { return monoMorceau; }
    const float* morceauFiltre() const noexcept { return filtreMorceau; }

    // The low-pass of the mono ring (second-order Butterworth at min(0.45 x rate, 2 kHz)).
    Biquad& passeBas() noexcept { return filtre; }
    const Biquad& passeBas() const noexcept { return filtre; }

private:
    bool droiteMuette (const float* droite, int n) noexcept;
    void filtrer (const float* x, int nb, Biquad& passeBas, FiltreAntiRepliement& antiRepliement,
                  float* filtres) noexcept;

    int32_t tailleAnneau = 32768;
    int64_t masqueAnneau = 32767;
    int64_t nbEcrits = 0;
    std::vector<std::vector<float>> anneaux;
    std::vector<float> anneauFiltre;
    std::vector<float> anneauMono;
    Biquad filtre;
    // Latest input samples of the right channel that were +0, bit for bit.
    int64_t zerosDroite = 0;
    alignas (16) float monoMorceau[tailleMorceau] = {};
    alignas (16) float filtreMorceau[tailleMorceau] = {};
};

} // namespace corla::moteur
