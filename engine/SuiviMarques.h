#pragma once

#include "Detecteur.h"
#include "Entree.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace corla::moteur
{

// The pitch-mark tracker: one mark per period of the voice, at the same place in every period, for the
// grains to be centred on.
//
// A note's first mark goes to the energy peak of one period taken a little behind the newest input.
// Each following mark is found one period after the previous one by normalised cross-correlation of
// the low-passed voice around the previous mark with the voice around the candidate lags (+/- 6 % of
// the detected period). When the detector's period jumps by more than three semitones, the search is
// tried again at the recent spacing of the marks, so an octave error of the detector does not move
// the marks; a genuine jump snaps the mark to the energy peak within half a period. Small drifts are
// only nudged towards the energy peak, which keeps the spacing smooth. The newest marks are kept in a
// ring with the period found for each; tracking stops on an unvoiced frame or a weak correlation, and
// the ring keeps its marks until the next note's start overwrites it.
//
// Positions are absolute input sample indices (the input's write count), with sub-sample precision.
// `preparer` allocates and runs off the audio thread; the rest runs on the audio thread and allocates
// nothing, locks nothing and never waits.
class SuiviMarques
{
public:
    // 64 periods span 0.9 s at the lowest pitch followed and still 64 ms at 1 kHz.
    static constexpr int32_t nbMarquesMax = 64;

    struct Marque
    {
        double position; // input sample index
        double periode;  // input samples, found when the mark was placed
    };

    // Sizes the search buffers for `frequenceHz` and forgets every mark.
    void preparer (double frequenceHz);

    // The per-sample step, after the detector has taken the newest sample of `entree`; `trameFinie` when
    // that push completed a frame. Does nothing, cheaply, when nothing can change.
    void suivre (bool trameFinie, const Detecteur& detecteur, const Entree& entree) noexcept
    {
        if (trameFinie || (actif && entree.ecrits() > attenteRecherche))
            avancer (trameFinie, detecteur, entree);
    }

    // Samples from the input's write count `ecrits` on that `suivre` would pass without a frame: the
    // largest count when tracking is stopped.
    int64_t echantillonsSansRecherche (int64_t ecrits) const noexcept
    {
        if (!actif)
            return std::numeric_limits<int64_t>::max();
        return attenteRecherche > ecrits ? attenteRecherche - ecrits : 0;
    }

    // The mark to replay for the ideal position q among those that can be read in full (at or before
    // `limite`), with its period: a stored mark near q, or one extrapolated by whole periods when the
    // marks lag behind q. False when none is close enough.
    bool choisir (double q, double limite, double& position, double& periode) const noexcept;

    // Marks stored (0 to nbMarquesMax) and mark `age` of them, 0 the newest.
    int32_t nombre() const noexcept { return nbMarques; }
    Marque marque (int32_t age) const noexcept
    {
        const int32_t i = indice (age);
        return {positions[i], periodes[i]};
    }
    // The smoothed spacing of the recent marks, input samples.
    double periodeReference() const noexcept { return reference; }
    // Whether new marks are being placed.
    bool estActif() const noexcept { return actif; }

private:
    void avancer (bool trameFinie, const Detecteur& detecteur, const Entree& entree) noexcept;
    void demarrer (double periode, const Entree& entree) noexcept;
    // The spacing to the next mark after the one at `derniere` and its correlation; false when the input
    // does not reach far enough yet.
    bool chercherEcart (long long derniere, double periode, const Entree& entree, double& ecart,
                        double& score) noexcept;
    void placer (double derniere, double ecart, const Entree& entree) noexcept;
    bool chercherSuivante (long long derniere, double periode, const Entree& entree, double& ecart,
                           double& score) noexcept;
    bool recherchePrete (long long derniere, double periode, int64_t ecrits) noexcept;
    int64_t centreLePlusFort (int64_t premier, int64_t dernier, int64_t demiLargeur,
                              const Entree& entree) noexcept;
    int64_t periodesAExtrapoler (double q, double limite) const noexcept;
    int64_t plusProcheStockee (double q, double limite) const noexcept;
    int32_t indice (int32_t age) const noexcept { return (tete + nbMarquesMax - 1 - age) % nbMarquesMax; }

    double frequenceHz = 48000.0;
    double positions[nbMarquesMax] = {};
    double periodes[nbMarquesMax] = {};
    int32_t nbMarques = 0;
    int32_t tete = 0; // where the next mark goes
    bool actif = false;
    double reference = 0.0;
    std::vector<double> correlations;
    // Scratch of the mark search: the low-passed voice it correlates, then the squares the energy-peak
    // scan runs over (at most 1.25 x the period + 3 samples, against the 2.2 x the longest period sized).
    std::vector<double> segment;
    // Energies of the lagged windows, filled alongside `correlations`.
    std::vector<double> energiesDecalees;
    // Half-window, largest and smallest lag of `chercherSuivante` for `periode` (NaN: none yet).
    struct BornesRecherche
    {
        double periode = std::numeric_limits<double>::quiet_NaN();
        int64_t demiFenetre = 0, retardMax = 0, retardMin = 0;
    } bornesRecherche;
    // The next search cannot run before the input's write count exceeds this, unless a frame comes first.
    int64_t attenteRecherche = INT64_MIN;
};

} // namespace corla::moteur
