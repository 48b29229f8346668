/*
 * Measures the pitch heard around one instant, by finding the lag at which a short stretch best
 * matches itself. The search covers the periods within `etendue` semitones of the expected pitch,
 * and an unclear stretch gives a default result.
 */
#include "Ecoute.h"

#include "Hauteur.h"

#include <algorithm>
#include <cmath>

namespace corla::rapports
{

namespace
{

// Two periods, and at least 8 ms: long enough for a steady reading, short enough to see a note settle.
constexpr double fenetreMinS = 0.008;
constexpr double periodesParFenetre = 2.0;
constexpr double clarteMin = 0.6;

} // namespace

Entendue hauteurEntendue (const std::vector<float>& x, double centre, double frequence, double midiAttendu,
                          double etendue)
{
    const double pMin = frequence / corla::moteur::frequenceDeMidi (midiAttendu + etendue);
    const double pMax = frequence / corla::moteur::frequenceDeMidi (midiAttendu - etendue);
    // One spare lag on each side gives the peak search its neighbours.
    const auto lo = static_cast<int> (std::floor (pMin)) - 1;
    const auto hi = static_cast<int> (std::ceil (pMax)) + 1;
    const auto w =
        static_cast<int> (std::ceil (std::max (periodesParFenetre * pMax, fenetreMinS * frequence)));
    const int etendu = w + hi + 1;
    const auto debut = static_cast<long> (std::lround (centre - 0.5 * etendu));
    // The w samples shifted by up to hi have to fit in the signal, so an instant too near either
    // end is refused.
    if (lo < 2 || debut < 0 || debut + etendu > static_cast<long> (x.size()))
        return {};

    // The stretch less its least-squares line.
    std::vector<double> y (static_cast<size_t> (etendu));
    double st = 0.0, sy = 0.0, stt = 0.0, sty = 0.0;
    for (int i = 0; i < etendu; ++i)
    {
        const double v = x[static_cast<size_t> (debut + i)];
        st += i;
        sy += v;
        stt += static_cast<double> (i) * i;
        sty += i * v;
    }
    // A slope or an offset left in would match itself at many lags and blur the peak.
    const double pente = (etendu * sty - st * sy) / (etendu * stt - st * st);
    const double origine = (sy - pente * st) / etendu;
    for (int i = 0; i < etendu; ++i)
        y[static_cast<size_t> (i)] = x[static_cast<size_t> (debut + i)] - (origine + pente * i);

    std::vector<double> r (static_cast<size_t> (hi - lo + 1));
    for (int t = lo; t <= hi; ++t)
    {
        double produit = 0.0, energie = 0.0;
        for (int i = 0; i < w; ++i)
        {
            const double a = y[static_cast<size_t> (i)], b = y[static_cast<size_t> (i + t)];
            produit += a * b;
            energie += a * a + b * b;
        }
        // Gives 1 for a perfect repeat; near silence counts as 0 instead of dividing by almost
        // nothing.
        r[static_cast<size_t> (t - lo)] = energie > 1e-12 ? 2.0 * produit / energie : 0.0;
    }
    // Starts at 1 and stops one short of the end so that g - 1 and g + 1 exist; on equal values
    // the shorter lag stays.
    size_t g = 1;
    for (size_t k = 2; k + 1 < r.size(); ++k)
        if (r[k] > r[g])
            g = k;
    const double a = r[g - 1], b = r[g], z = r[g + 1];
    const double den = a - 2.0 * b + z;
    // A parabola through three points places the peak between lags: 0.80, 0.95 and 0.90 give den
    // -0.2, delta 0.25 and a top of about 0.956.
    const double delta = den < -1e-12 ? std::clamp (0.5 * (a - z) / den, -0.5, 0.5) : 0.0;
    const double sommet = b - 0.25 * (a - z) * delta;
    if (sommet < clarteMin)
        return {};
    const double periode = lo + static_cast<double> (g) + delta;
    return {true, corla::moteur::midiDeFrequence (frequence / periode), sommet};
}

} // namespace corla::rapports
