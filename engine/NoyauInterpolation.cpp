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

} // namespace corla::moteur
