#include "NoyauInterpolation.h"

#include <algorithm>
#include <cmath>

namespace corla::moteur
{

namespace
{

// The Kaiser window's shape: beta 8 leaves the interpolated images about 80 dB down (Kaiser's rule for
// windowed filters, A = beta / 0.1102 + 8.7 dB).
constexpr double beta = 8.0;
// Terms of the power series of I0, enough for double precision at 8.
constexpr int termesBessel = 30;

// Modified Bessel function of the first kind, order 0, by its power series.
double besselI0 (double z)
{
    double terme = 1.0, somme = 1.0;
    for (int k = 1; k < termesBessel; ++k)
    {
        const double facteur = z / (2.0 * k);
        terme *= facteur * facteur;
        somme += terme;
    }
    return somme;
}

} // namespace

NoyauInterpolation::NoyauInterpolation()
{
    const double i0Beta = besselI0 (beta);
    noyau.assign (taille, 0.0f);
    for (int i = 0; i < taille; ++i)
    {
        const double x = static_cast<double> (i) / pointsParEchantillon - demiLargeur;
        if (std::abs (x) >= demiLargeur)
            continue;
        if (i % pointsParEchantillon == 0)
        {
            noyau[static_cast<size_t> (i)] = i == centre ? 1.0f : 0.0f;
            continue;
        }
        const double sinc = std::sin (M_PI * x) / (M_PI * x);
        const double u = x / demiLargeur;
        const double fenetre = besselI0 (beta * std::sqrt (std::max (0.0, 1.0 - u * u))) / i0Beta;
        noyau[static_cast<size_t> (i)] = static_cast<float> (sinc * fenetre);
    }

    parPhase.assign ((pointsParEchantillon + 2) * tapsUnitaires, 0.0f);
    for (int r = 0; r < pointsParEchantillon + 2; ++r)
        for (int k = 0; k < tapsUnitaires; ++k)
            parPhase[static_cast<size_t> (r * tapsUnitaires + k)] =
                noyau[static_cast<size_t> (r + pointsParEchantillon * k)];
    tablePaires = calcul::tableDePaires (noyau);
}

const TablesEtirees::Table& TablesEtirees::pour (double taux, const NoyauInterpolation& noyau) noexcept
{
    ++horloge;
    Table* choisie = &tables[0];
    for (Table& t : tables)
    {
        if (t.taux == taux)
        {
            t.usage = horloge;
            return t;
        }
        if (t.usage < choisie->usage)
            choisie = &t;
    }
    Table& t = *choisie;
    t.taux = taux;
    t.usage = horloge;
    t.demiTaps = static_cast<int32_t> (std::ceil (NoyauInterpolation::demiLargeur * taux));
    const int32_t nbTaps = 2 * t.demiTaps;
    t.largeur = (nbTaps + 7) / 8 * 8;
    // Row r, tap i: the kernel at (r / phases - demiTaps + i) / taux, as a reading at x = -r / phases from
    // tap -demiTaps forms it. The kernel is even, so row phases - r is row r reversed; the row past the last
    // has no mirror in the table.
    const auto& noyaux = calcul::noyaux();
    for (int r = 0; r < phases + 2; ++r)
    {
        float* rangee = t.rangees + r * t.largeur;
        if (r <= phases && 2 * r > phases)
            std::reverse_copy (t.rangees + (phases - r) * t.largeur,
                               t.rangees + (phases - r) * t.largeur + nbTaps, rangee);
        else
            noyaux.coefficientsEtires (noyau.paires(), -t.demiTaps, -static_cast<double> (r) / phases, taux,
                                       nbTaps, rangee);
        std::fill (rangee + nbTaps, rangee + t.largeur, 0.0f);
    }
    return t;
}

} // namespace corla::moteur
