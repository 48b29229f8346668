#pragma once

#include "Calcul.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace corla::moteur
{

// The kernel that reads the input between its samples: a Kaiser-windowed sinc (beta 8) over -8 .. +8
// input samples, tabulated at 512 points per sample and read with linear interpolation between points.
// It is 1 at 0 and 0 at every other whole offset, so a reading on a whole sample at speed 1 or below
// gives that sample exactly. Its table comes in three layouts: as it is, by phase (for the 16 taps of a
// reading at speed 1 or below), and as pairs of a point and the step to the next (for the readings
// faster than real time, whose stretched taps fall anywhere in it).
//
// Built once by the constructor, which allocates; read-only afterwards, on any thread.
class NoyauInterpolation
{
public:
    static constexpr int pointsParEchantillon = 512;
    static constexpr int demiLargeur = 8; // input samples
    // Index of offset 0; the 8193 points get one more entry, which the interpolation reads after the last.
    static constexpr int centre = demiLargeur * pointsParEchantillon;
    static constexpr int taille = 2 * centre + 2;
    // Taps of a reading at speed 1 or below: the kernel's width in input samples.
    static constexpr int tapsUnitaires = 2 * demiLargeur;

    NoyauInterpolation();

    // Point i at offset i / 512 - 8 input samples.
    const std::vector<float>& valeurs() const noexcept { return noyau; }
    // The kernel at `u` input samples from its centre as defined: the table read with linear interpolation
    // between its points, here in double precision; 0 outside the open range -8 .. 8.
    double valeur (double u) const noexcept
    {
        const double j = u * pointsParEchantillon + centre;
        if (!(j > 0.0 && j < 2 * centre))
            return 0.0;
        const auto i = static_cast<size_t> (j);
        const double f = j - static_cast<double> (i);
        return noyau[i] + (static_cast<double> (noyau[i + 1]) - noyau[i]) * f;
    }
    // The table as pairs (calcul::tableDePaires).
    const float* paires() const noexcept { return tablePaires.data(); }

    // The coefficients of the 16 taps of a reading at speed 1 or below whose first tap lies `decalage`
    // input samples from the read position (-8 < decalage <= -7). The offsets of the taps from it are
    // exact, so the table index of tap k is that of tap 0 plus 512 k with the same fraction: two phase
    // rows and one interpolation give all the coefficients.
    void coefficientsUnitaires (double decalage, float* coefs) const noexcept
    {
        const double j = decalage * pointsParEchantillon + centre;
        const auto r = static_cast<size_t> (j);
        const auto f = static_cast<float> (j - static_cast<double> (r));
        const float* ligne = parPhase.data() + r * tapsUnitaires;
        for (int k = 0; k < tapsUnitaires; k += 4)
        {
            calcul::Flottants4 gauche, droite;
            calcul::charger (gauche, ligne + k);
            calcul::charger (droite, ligne + tapsUnitaires + k);
            calcul::ranger (coefs + k, gauche + (droite - gauche) * f);
        }
    }

    // The 16 taps of a reading at speed 1 or below by phase, for calcul::lecturesPolyphase: row r holds the
    // coefficients of taps whose first tap lies r / 512 - 8 input samples from the read position.
    const float* rangeesUnitaires() const noexcept { return parPhase.data(); }

private:
    std::vector<float> noyau;
    // Row r holds noyau[r + 512 k] for the 16 taps k.
    std::vector<float> parPhase;
    std::vector<float> tablePaires;
};

// The kernel stretched by reading speeds above 1, by phase (calcul::LecturePolyphase), for the speeds the
// grains sounding now read at: a table is made when a grain reads at a speed none holds, in place of the
// one used longest ago. `phases` phases per input sample keep a reading within (1 / 64)^2 / 8 of the signal's
// second derivative of the reading at its exact phase, far below the voice at any frequency it has energy.
//
// Plain storage, sized at construction: `pour` runs on the audio thread and allocates nothing.
class TablesEtirees
{
public:
    static constexpr int phases = 64;
    // The 2 ceil (8 x speed) taps of a speed up to 2, padded to whole vectors of 8.
    static constexpr int largeurMax = 32;
    // One table per grain that may sound at once, and the one being made.
    static constexpr int nbTables = 5;

    // The reading through the kernel stretched by `taux` (1 < taux <= 2): its rows, width and half-span.
    struct Table
    {
        double taux = 0.0;
        int32_t demiTaps = 0, largeur = 0;
        uint64_t usage = 0;
        alignas (32) float rangees[(phases + 2) * largeurMax] = {};
    };
    const Table& pour (double taux, const NoyauInterpolation& noyau) noexcept;

private:
    Table tables[nbTables];
    uint64_t horloge = 0;
};

} // namespace corla::moteur
