#pragma once

#include "Biquad.h"
#include "Numerique.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace corla::moteur
{

// The detector's anti-alias low-pass: two sections in cascade, an output below seuilDenormaux in
// magnitude taken as 0, stored as float.
struct FiltreAntiRepliement
{
    Biquad section1, section2;

    float filtrer (float x) noexcept
    {
        const double v = section2.filtrer (section1.filtrer (x));
        return static_cast<float> (sansDenormal (v));
    }
};

// A first-order high-pass (a DC blocker: y = x - x1 + r y1) for the detector's decimated copy: a DC
// offset and sub-audio rumble are no part of a voice. Its state is cleared below seuilDenormaux once a
// frame, often enough that nothing it gives can reach the denormals, and far cheaper than at every sample.
struct BloqueurContinu
{
    double r = 0.0, x1 = 0.0, y1 = 0.0;

    // Cut-off (-3 dB) at `coupureHz` for a rate of `frequenceHz`; clears the state.
    void regler (double coupureHz, double frequenceHz) noexcept
    {
        r = 1.0 - 2.0 * M_PI * coupureHz / frequenceHz;
        x1 = y1 = 0.0;
    }
    float filtrer (float x) noexcept
    {
        const double u = x;
        y1 = u - x1 + r * y1;
        x1 = u;
        return static_cast<float> (y1);
    }
    void nettoyer() noexcept { y1 = sansDenormal (y1); }
};

// The period after a median of three frames: jitter is smoothed away, a change of note passes at once.
// An outlier is replaced by the previous period when that one agrees with the current frame (within
// 3 %), which keeps a real note change from being delayed by two frames. Plain state: nothing allocates.
class LisseurPeriode
{
public:
    // The smoothed period for the newest frame's period.
    double lisser (double periode) noexcept;
    // The next period starts afresh (after an unvoiced frame).
    void oublier() noexcept { nbDernieres = 0; }

private:
    double dernieres[3] = {0.0, 0.0, 0.0};
    int32_t nbDernieres = 0;
};

// Fundamental-period detector for a monophonic voice, fed one sample at a time.
//
// Every 2 ms of input it analyses a window of about 1/70 s with the normalised square-difference
// function (McLeod) on a low-passed copy decimated to 11-16 kHz, so the cost does not grow with the
// sample rate. The first strong key maximum gives the period; an octave guard and a median of three
// keep single-frame errors out; a short plain difference function at the full rate then refines the
// period to a fraction of an input sample. A frame is voiced only when it is periodic, loud enough,
// mostly below 3 kHz (which rejects sibilants and breaths) and not in the middle of an attack or a
// sudden decay: this is where consonants are kept away from the correction. A DC offset or a rumble
// below the voice (a cheap interface's offset, handling noise, wind) is no part of it: the decimated copy
// goes through a first-order high-pass at 25 Hz and the full-rate measures take the input's mean out, so
// neither is heard as the voice nor hides it. The audio itself is never filtered.
//
// `preparer` may allocate; `pousser` never allocates, locks or calls the system.
class Detecteur
{
public:
    Detecteur() = default;

    // Configures for `frequenceHz` (48000 when not positive), sizes and clears every buffer and
    // forgets all previous frames.
    void preparer (double frequenceHz);

    // Pushes one finite sample; returns true when it completed an analysis frame. The results below
    // keep their values until the next true return.
    bool pousser (float x) noexcept { return pousserFiltre (x, antiRepliement.filtrer (x)); }

    // `pousser` in two steps, for a caller that runs the anti-alias filter itself over a block: it
    // works on a copy of the filter, whose state can then stay in registers, hands the copy back
    // before the next `pousser`, and pushes each sample with its filtered value.
    FiltreAntiRepliement& filtreAntiRepliement() noexcept { return antiRepliement; }
    bool pousserFiltre (float x, float filtre) noexcept
    {
        const uint64_t i = ecritsPlein & static_cast<uint64_t> (masquePlein);
        plein[i] = x;
        pleinDouble[i] = x;
        ++ecritsPlein;
        if (++phaseDecimation < facteur)
            return false;
        return decimer (filtre);
    }

    // Pushes that cannot complete a frame from now on: the ones before the push at which both the hop
    // and the history would be whole.
    int64_t poussesSansTrame() const noexcept
    {
        const int64_t decimations =
            std::max<int64_t> ({1, pas - phasePas, int64_t{retardMax} + fenetre - ecritsReduits});
        return facteur - 1 - phaseDecimation + (decimations - 1) * facteur;
    }

    // `pousserFiltre` for n samples, n at most poussesSansTrame(): the stores and counters only.
    void pousserBloc (const float* x, const float* filtres, int n) noexcept;

    // Latest frame: voiced, number of consecutive voiced frames up to it, final period in input
    // samples (0 when unvoiced), confidence 0..1.
    bool estVoise() const noexcept { return voise; }
    int32_t suiteVoisee() const noexcept { return suite; }
    double periodeTrouvee() const noexcept { return periode; }
    float clarteTrouvee() const noexcept { return clarte; }
    // Period after the median of three, before the full-rate refinement.
    double periodeMediane() const noexcept { return periodeLissee; }

    double frequenceEntree() const noexcept { return frequenceHz; }
    double frequenceAnalyse() const noexcept { return frequenceReduiteHz; }
    int32_t facteurDecimation() const noexcept { return facteur; }
    // Hop between frames in decimated samples: frames are facteur x pas input samples apart.
    int32_t pasTrames() const noexcept { return pas; }
    int32_t retardMinimal() const noexcept { return retardMin; }
    int32_t retardMaximal() const noexcept { return retardMax; }

private:
    double frequenceHz = 48000.0;
    double frequenceReduiteHz = 12000.0;
    int32_t facteur = 4;
    int32_t retardMin = 12;
    int32_t retardMax = 174;
    int32_t fenetre = 174;
    int32_t pas = 24;
    int32_t masqueReduit = 0;
    int32_t masquePlein = 0;
    FiltreAntiRepliement antiRepliement;
    BloqueurContinu bloqueur;

    // The decimated ring written twice, at i and at i + masqueReduit + 1: every frame lies in one piece,
    // at trame(), and is read where it is.
    std::vector<float> reduit;
    std::vector<float> plein;
    // The same samples in double precision, converted once as they come, for the full-rate
    // refinements whose kernels work in double.
    std::vector<double> pleinDouble;
    std::vector<float> difference;
    // The lagged sums of the last pieces of one hop each, in the kernel's lag order (largest first):
    // for each of nbPieces + 1 slots, the sum over the whole piece, then over its last `reste`
    // samples. A window is nbPieces hops and `reste` samples long, so a frame adds the newest piece
    // to those already summed instead of redoing the whole window.
    std::vector<float> pieces;
    std::vector<float> debutPiece;
    // The input's energy and sum at the full rate over the same pieces, in the same slots: over the whole
    // piece, then over its last facteur x reste samples.
    std::vector<double> energiesPieces;
    std::vector<double> sommesPieces;
    // The current frame's pieces, oldest first.
    std::vector<const float*> ordrePieces;
    std::vector<double> energiesDecalees;
    std::vector<float> nsdf;
    // Bit t % 64 of word t / 64: whether nsdf[t] > 0.
    std::vector<uint64_t> positifs;
    std::vector<double> affinage;

    uint64_t ecritsPlein = 0;
    int64_t ecritsReduits = 0;
    int32_t phaseDecimation = 0;
    int32_t phasePas = 0;
    int32_t longueurPleine = 0;
    int32_t nbPieces = 7;
    int32_t reste = 6;
    int64_t tramesFaites = 0;
    bool voise = false;
    int32_t suite = 0;
    double periodeLissee = 0.0;
    double periode = 0.0;
    LisseurPeriode lisseur;
    float clarte = 0.0f;

    // Stores a decimated sample in both halves of the ring.
    void reduire (float filtre) noexcept;
    // The newest frame, retardMax + fenetre decimated samples, in one piece of the ring.
    const float* trame() const noexcept;
    // Stores a decimated sample and runs a frame when one is due.
    bool decimer (float filtre) noexcept;
    // Steps of one analysis frame, in the order `pousser` runs them.
    void calculerNsdf (uint64_t ecritsAvant, double& energieFenetre, double& energieBrute) noexcept;
    // Slot of the piece that ends `numero` hops after the first frame's end (down to -nbPieces).
    float* sommesPiece (int64_t numero) noexcept;
    double* energiesPiece (int64_t numero) noexcept;
    double* sommesPleinesPiece (int64_t numero) noexcept;
    void sommerPiece (int32_t fin, uint64_t finPlein, int64_t numero, bool entiere) noexcept;
    int32_t choisirRetard (uint64_t ecritsAvant, double energieFenetre) noexcept;
    int32_t premierZero() const noexcept;
    int32_t listerMaxima (int32_t tau0, int32_t* maxima) noexcept;
    int32_t premierFort (const int32_t* maxima, int32_t nbMaxima, double energieFenetre,
                         double* hauteurs) const noexcept;
    int32_t retardDouble (const int32_t* maxima, const double* hauteurs, int32_t nbMaxima, int32_t premier,
                          uint64_t ecritsAvant) noexcept;
    int32_t garderOctave (int32_t choisi, const int32_t* maxima, int32_t nbMaxima) const noexcept;
    // A key maximum of the normalised function refined by a parabola through its neighbours: the lag
    // between the integer lags, and the peak's height there.
    struct Pic
    {
        double retard, hauteur;
    };
    Pic picAffine (int32_t retard) const noexcept;
    bool periodeDoublePlusNette (double periodeEntree, uint64_t ecritsAvant) noexcept;
    bool estStable (int32_t retard, uint64_t ecritsAvant) const noexcept;
    double affiner (double periodeEstimee, uint64_t ecritsAvant) noexcept;
    const double* derniersPleins (uint64_t fin, int64_t n) noexcept;
    // The same less their mean, in `affinage`.
    const double* derniersPleinsCentres (uint64_t fin, int64_t n) noexcept;
};

} // namespace corla::moteur
