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
    t.largeur = (2 * t.demiTaps + 7) / 8 * 8;
    // The kernel is even: row phases - r is row r reversed over the taps. The row past the last has no
    // mirror in the table.
    const auto& noyaux = calcul::noyaux();
    const float* valeurs = noyau.valeurs().data();
    noyaux.rangeesEtirees (valeurs, taux, t.demiTaps, phases, 0, phases / 2 + 1, t.largeur, t.rangees);
    const int32_t nbTaps = 2 * t.demiTaps;
    for (int r = phases / 2 + 1; r <= phases; ++r)
    {
        const float* miroir = t.rangees + (phases - r) * t.largeur;
        std::reverse_copy (miroir, miroir + nbTaps, t.rangees + r * t.largeur);
        std::fill (t.rangees + r * t.largeur + nbTaps, t.rangees + (r + 1) * t.largeur, 0.0f);
    }
    noyaux.rangeesEtirees (valeurs, taux, t.demiTaps, phases, phases + 1, phases + 2, t.largeur, t.rangees);
    return t;
}

} // namespace corla::moteur
