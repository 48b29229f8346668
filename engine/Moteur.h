#pragma once

#include "Detecteur.h"
#include "Entree.h"
#include "Ordonnanceur.h"
#include "Reglages.h"
#include "SuiviMarques.h"
#include "Trajectoire.h"

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

namespace justesse
{

struct RotationFondu;

// The correction engine. It delays the input by `latence` samples (10 ms) and rebuilds the voice from
// pitch-synchronous grains.
//
// The output is a train of grains, one per output period, each replaying the input around a pitch
// mark of the voice with squared-sine fades; the spacing of the grains sets the new pitch and their
// reading speed moves the formants. Unvoiced sound is rebuilt from grains every 5 ms that replay the
// input in step with real time, so consonants and breaths pass unchanged.
//
// Threads: `preparer` runs on the host's prepare thread and may allocate; `traiter` runs on the audio
// thread, never concurrently with `preparer`, and neither allocates, locks nor makes system calls.
class Moteur
{
public:
    // Largest chunk `traiter` accepts; the owner splits host blocks into chunks of at most this size.
    static constexpr int tailleMorceau = Entree::tailleMorceau;

    Moteur();

    // Lays out every buffer for `frequence` (48000 when not positive) and 1 or 2 channels, and resets
    // all state: the engine then starts as a pure delay.
    void preparer (double frequence, int canaux);

    // Engine delay in samples: lround(0.01 x rate).
    int32_t delai() const noexcept { return latence; }

    // The pitches published over one chunk: the detected pitch, the output pitch and the target note
    // (fractional MIDI, 0 when absent), which change only at the engine's events, as runs of samples.
    // Two runs in a row always differ in a value, so each run is as long as it can be.
    struct Publication
    {
        struct Serie
        {
            int32_t fin; // one past the run's last sample, counted from the chunk's start
            float entree, sortie, note;
        };
        std::array<Serie, tailleMorceau> series;
        int32_t nb = 0;

        void ajouter (int32_t fin, float entree, float sortie, float note) noexcept
        {
            if (nb > 0)
                if (Serie& s = series[static_cast<size_t> (nb - 1)];
                    s.entree == entree && s.sortie == sortie && s.note == note)
                {
                    s.fin = fin;
                    return;
                }
            series[static_cast<size_t> (nb++)] = {fin, entree, sortie, note};
        }

        // Every sample's three values.
        void etaler (float* entree, float* sortie, float* note) const noexcept;
    };

    // Processes `nbEchantillons` (<= tailleMorceau) samples of channels 0 .. C-1 in place, where
    // C = min(prepared channels, nbCanauxBloc), and gives their pitches in `publication`.
    // Returns false, touching nothing, when C < 1 or the engine was never prepared.
    bool traiter (float* const* canaux, int nbCanauxBloc, int nbEchantillons, const Reglages& reglages,
                  Publication& publication) noexcept;

    // The same, with every sample's pitches written into `entree`, `sortie` and `note`.
    bool traiter (float* const* canaux, int nbCanauxBloc, int nbEchantillons, const Reglages& reglages,
                  float* entree, float* sortie, float* note) noexcept;

    // Kernel table: the windowed sinc over -8 .. +8 input samples at 512 points per sample, read with
    // linear interpolation between points; 0 is at index centreNoyau. The 8193 points get one more entry,
    // which the interpolation reads after the last.
    static constexpr int pointsParEchantillon = 512;
    static constexpr int demiLargeurNoyau = 8;
    static constexpr int centreNoyau = demiLargeurNoyau * pointsParEchantillon;
    static constexpr int tailleNoyau = 2 * centreNoyau + 2;
    // Taps of a reading at speed 1 or below: the kernel's width in input samples.
    static constexpr int tapsUnitaires = 2 * demiLargeurNoyau;

    // The pitch marks that the grains replay, for whoever watches the engine at work.
    const SuiviMarques& marques() const noexcept { return suiviMarques; }

private:
    // Lets the tests look at the kernel.
    friend struct EssaiMoteur;

    double frequence = 48000.0;
    int32_t latence = 480;
    int32_t nbCanaux = 2;
    Entree entree;
    Detecteur detecteur;

    SuiviMarques suiviMarques;

    Trajectoire trajectoire;
    Ordonnanceur ordonnanceur;

    bool premierBloc = true;
    Publication publiees;
    double mixLisse = 1.0;
    double gainLisse = 1.0;
    // The followers' per-sample coefficient at the prepared rate, and the gain of the last Output
    // setting seen: an exp and a pow per block otherwise, for inputs that rarely change.
    double coefLisse = 0.0;
    float sortieDuGain = 0.0f;
    double gainSortie = 1.0;
    Reglages reglagesMoteur;
    std::vector<float> noyau;
    // `noyau` regrouped by phase: row r holds noyau[r + 512 k] for the 16 taps k of a reading at speed
    // 1 or below, so that a grain's coefficients are two contiguous rows and one interpolation.
    std::vector<float> noyauParPhase;
    // `noyau` as points and steps to the next, for the readings faster than real time
    // (calcul::tableDePaires).
    std::vector<float> paires;

    // Rendering runs behind the input, one stretch of samples between two grain boundaries at a time,
    // grain after grain: each grain's fields stay in registers over the stretch. The grain sums of the
    // stretch per channel, and the factors (fade x gain) of each grain slot.
    alignas (32) float cumuls[2][tailleMorceau] = {};
    alignas (32) float facteurs[nbGrains][tailleMorceau] = {};
    // Largest stretch left unrendered: the input rings must still hold everything the grains read.
    int32_t differeMax = tailleMorceau;

    // Mix and gain targets of the chunk being processed and the per-sample follower coefficient.
    struct Cibles
    {
        double mix = 1.0;
        double gain = 1.0;
        double kLisse = 0.0;
    };

    // Moteur.cpp
    int64_t echantillonsSansEvenement (int64_t rendus) const noexcept;

    // MoteurRendu.cpp
    void construireNoyau();
    Cibles preparerMorceau() noexcept;
    void rendre (float* const* canaux, int nbCanauxTraites, int debut, int64_t t0, int nb,
                 const Cibles& cibles) noexcept;
    // The samples of a stretch on which a grain sounds, as indices from the stretch's start.
    struct Etendue
    {
        int premier = 0, fin = 0;
    };
    Etendue fondreGrain (Grain& g, float* facteursGrain, int64_t t0, int nb, RotationFondu* rotations,
                         int& nbRotations) noexcept;
    void lireGrain (const Grain& g, const float* facteursGrain, int64_t t0, Etendue etendue,
                    bool stereo) noexcept;
    void calculerTaps (double decalage, float* coefs) const noexcept;
    const float* lireTaps (const float* anneau, int64_t premier, int nb, float* tampon) const noexcept;
};

} // namespace justesse
