#pragma once

#include "Entree.h"
#include "Grain.h"
#include "NoyauInterpolation.h"
#include "Reglages.h"

#include <cstdint>

namespace corla::moteur
{

struct RotationFondu;

// Grain rendering and output mix.
//
// Each active grain adds its window weight times a band-limited reading of the input at a fractional
// position moving at the grain's speed (LectureGrain.h): its weight is a squared sine rising over its
// fade-in before its centre and a squared cosine falling over its fade-out after it, 1 while the next
// grain is unknown. The grain sum is mixed with the dry input delayed by the same latency, so the mix
// never combs, and scaled by the output gain; both follow their settings with a 20 ms one-pole glide.
//
// Rendering runs behind the input, one stretch of samples between two grain boundaries at a time, grain
// after grain: each grain's fields stay in registers over the stretch.
//
// The constructor allocates (the kernel's tables); `preparer` runs off the audio thread; the rest runs on
// the audio thread and allocates nothing, locks nothing and never waits.
class RenduGrains
{
public:
    static constexpr int tailleMorceau = Entree::tailleMorceau;

    // For `latenceEchantillons` of delay at `frequenceHz`: the mix and gain jump to their settings at the
    // next chunk.
    void preparer (double frequenceHz, int32_t latenceEchantillons) noexcept;

    // The mix and gain targets of a chunk's settings.
    void commencerMorceau (const Reglages& reglages) noexcept;

    // Renders output samples t0 .. t0 + nb - 1 (nb at most a chunk) of channels 0 .. nbCanaux - 1 (1 or 2)
    // into canaux[c][debut ...], from the grains in the slots and the input; frees the slots whose grains
    // have faded out.
    void rendre (Grain* grains, const Entree& entree, float* const* canaux, int nbCanaux, int debut,
                 int64_t t0, int nb) noexcept;

    const NoyauInterpolation& noyau() const noexcept { return noyauLecture; }

    // How the grains are read. `vectorielle`: the vector paths of LectureGrain, for the plug-in;
    // `reference`: the rendering as it is defined, one sample and one tap at a time in double precision,
    // which the vector paths follow within -90 dB of the output's energy (the tests hold them to it). The
    // grains, the fades' extents and the mix are the same in both.
    enum class Precision
    {
        vectorielle,
        reference
    };
    void choisirPrecision (Precision p) noexcept { precision = p; }

private:
    // The samples of a stretch on which a grain sounds, as indices from the stretch's start: its fade-in
    // from `premier`, its centre's first sample `centre`, up to `fin`.
    struct Etendue
    {
        int premier = 0, centre = 0, fin = 0;
    };
    static Etendue etendueDe (Grain& g, int64_t t0, int nb) noexcept;
    Etendue fondreGrain (Grain& g, float* facteursGrain, int64_t t0, int nb, RotationFondu* rotations,
                         int& nbRotations) noexcept;
    void tournerFondus (RotationFondu* rotations, int nbRotations, int nb) noexcept;
    void lireReference (const Grain& g, Etendue e, const Entree& entree, int nbCanaux, int64_t t0) noexcept;
    void melanger (const Entree& entree, float* const* canaux, int nbCanaux, int debut, int64_t t0,
                   int nb) noexcept;

    NoyauInterpolation noyauLecture;
    TablesEtirees tablesEtirees;
    int32_t latenceEchantillons = 480;
    // The grain sums of the stretch per channel, and the factors (fade x gain) of each grain slot.
    alignas (32) float cumuls[2][tailleMorceau] = {};
    alignas (32) float facteurs[nbGrains][tailleMorceau] = {};
    // The grain sums of the reference rendering, before their rounding to float.
    double sommesReference[2][tailleMorceau] = {};
    Precision precision = Precision::vectorielle;
    bool premierBloc = true;
    double mixLisse = 1.0;
    double gainLisse = 1.0;
    // The targets of the chunk being rendered.
    double mixCible = 1.0, gainCible = 1.0;
    // The followers' per-sample coefficient at the prepared rate, and the gain of the last Output
    // setting seen: an exp and a pow per block otherwise, for inputs that rarely change.
    double coefLisse = 0.0;
    float sortieDuGainDb = 0.0f;
    double gainSortie = 1.0;
};

} // namespace corla::moteur
