/*
 * Synthesises test tones and noise from closed formulas or a seeded generator, and reduces audio
 * or lists of values to single figures that a test can compare with a bound. The functions share
 * no state, so the same arguments give the same result and they can be called in any order. The
 * spectral distance chains several of them: rms picks the frames loud enough to count, then
 * puissances windows each one and hands it to the in-place transform. Ranges are given as sample
 * indices and, except in ecartMax, are not clipped, so callers must keep them inside the vectors.
 */
#include "Signaux.h"

#include "Detecteur.h"
#include "Hauteur.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace corla::essais
{

std::vector<float> sonHarmonique (double f0, double frequence, double secondes, int harmoniques,
                                  double niveau)
{
    const auto n = static_cast<size_t> (secondes * frequence);
    double somme = 0.0;
    // Sum of the amplitudes 1/k, the bound that v cannot exceed. Dividing by it keeps the samples
    // within niveau whatever the phases: with 2 harmonics it is 1.5.
    for (int k = 1; k <= harmoniques; ++k)
        somme += 1.0 / k;
    std::vector<float> x (n);
    for (size_t i = 0; i < n; ++i)
    {
        double v = 0.0;
        for (int k = 1; k <= harmoniques; ++k)
            v += std::sin (2.0 * M_PI * k * f0 * static_cast<double> (i) / frequence) / k;
        x[i] = static_cast<float> (niveau * v / somme);
    }
    return x;
}

std::vector<float> sonTrajectoire (const std::vector<PointHauteur>& points, double frequence, double secondes,
                                   int harmoniques, double niveau)
{
    const auto n = static_cast<size_t> (secondes * frequence);
    double somme = 0.0;
    for (int k = 1; k <= harmoniques; ++k)
        somme += 1.0 / k;
    std::vector<float> x (n);
    // Accumulated from sample to sample rather than computed from t, so that a moving pitch bends
    // the wave without a jump.
    double phase = 0.0; // cycles
    size_t segment = 0;
    for (size_t i = 0; i < n; ++i)
    {
        const double t = static_cast<double> (i) / frequence;
        // Needs the points in ascending time and at least one of them. After the loop t lies
        // before the next point, so the interpolation below never divides by zero, even when two
        // points share a time.
        while (segment + 1 < points.size() && t >= points[segment + 1].temps)
            ++segment;
        double midi = points[segment].midi;
        // Before the first point the pitch stays at that point's value. Between (0 s, 60) and (1
        // s, 72), t = 0.25 gives 63.
        if (segment + 1 < points.size() && t > points[segment].temps)
        {
            const auto& a = points[segment];
            const auto& b = points[segment + 1];
            midi = a.midi + (b.midi - a.midi) * (t - a.temps) / (b.temps - a.temps);
        }
        double v = 0.0;
        for (int k = 1; k <= harmoniques; ++k)
            v += std::sin (2.0 * M_PI * k * phase) / k;
        x[i] = static_cast<float> (niveau * v / somme);
        phase += 440.0 * std::exp2 ((midi - 69.0) / 12.0) / frequence;
        // Dropping whole cycles leaves every harmonic unchanged, since k is an integer, and keeps
        // the phase small enough to stay precise over long signals.
        phase -= std::floor (phase);
    }
    return x;
}

std::vector<float> bruitBlanc (double secondes, double frequence, double niveau, uint32_t graine)
{
    std::vector<float> x (static_cast<size_t> (secondes * frequence));
    for (auto& v : x)
    {
        // Linear congruential step; the unsigned product wraps modulo 2^32, so a seed gives the
        // same noise on every platform.
        graine = graine * 1664525u + 1013904223u;
        // The top 24 bits, divided by 2^23, span 0 to just under 2; subtracting 1 centres them on
        // zero.
        v = static_cast<float> (niveau * ((graine >> 8) * (2.0 / 16777216.0) - 1.0));
    }
    return x;
}

double cents (double a, double b)
{
    // Positive when b is the larger: 220 then 440 gives 1200. With periods, a positive result
    // therefore means a lower pitch.
    return 1200.0 * std::log2 (b / a);
}

double mediane (std::vector<double> valeurs)
{
    if (valeurs.empty())
        return 0.0;
    // For an even count this is the upper of the two middle values, not their mean: 1, 2, 3, 4
    // gives 3.
    const auto milieu = valeurs.begin() + static_cast<std::ptrdiff_t> (valeurs.size() / 2);
    std::nth_element (valeurs.begin(), milieu, valeurs.end());
    return *milieu;
}

double ecartType (const std::vector<double>& valeurs)
{
    if (valeurs.empty())
        return 0.0;
    double moyenne = 0.0;
    for (const double v : valeurs)
        moyenne += v;
    moyenne /= static_cast<double> (valeurs.size());
    double somme = 0.0;
    for (const double v : valeurs)
        somme += (v - moyenne) * (v - moyenne);
    // Divides by the count, not the count less one: the values are taken as the whole population.
    return std::sqrt (somme / static_cast<double> (valeurs.size()));
}

double ecartMax (const std::vector<float>& a, const std::vector<float>& b, int64_t decalage, size_t debut)
{
    double pire = 0.0;
    for (size_t i = debut; i < a.size(); ++i)
    {
        // Signed, so that a negative shift gives a negative index, which is skipped instead of
        // wrapping round.
        const int64_t j = static_cast<int64_t> (i) + decalage;
        if (j >= 0 && j < static_cast<int64_t> (b.size()))
            pire = std::max (pire, std::abs (static_cast<double> (a[i]) - b[static_cast<size_t> (j)]));
    }
    return pire;
}

double rms (const std::vector<float>& x, size_t debut, size_t fin)
{
    double s = 0.0;
    for (size_t i = debut; i < fin; ++i)
        s += static_cast<double> (x[i]) * x[i];
    return std::sqrt (s / static_cast<double> (fin - debut));
}

double centroide (const std::vector<float>& x, size_t debut, size_t n, double frequence, double fMax)
{
    std::vector<double> fenetre (n);
    for (size_t i = 0; i < n; ++i)
        fenetre[i] = x[debut + i] *
                     (0.5 - 0.5 * std::cos (2.0 * M_PI * static_cast<double> (i) / static_cast<double> (n)));
    double somme = 0.0, ponderee = 0.0;
    const auto kMax = static_cast<size_t> (fMax * static_cast<double> (n) / frequence);
    // Starts at 1 so that a constant offset does not count as a bin of its own.
    for (size_t k = 1; k <= kMax; ++k)
    {
        // DFT bin k with a rotating phasor.
        const double angle = -2.0 * M_PI * static_cast<double> (k) / static_cast<double> (n);
        const std::complex<double> pas (std::cos (angle), std::sin (angle));
        std::complex<double> rotation (1.0, 0.0), acc (0.0, 0.0);
        for (size_t i = 0; i < n; ++i)
        {
            acc += fenetre[i] * rotation;
            rotation *= pas;
        }
        const double puissance = std::norm (acc);
        somme += puissance;
        ponderee += puissance * static_cast<double> (k) * frequence / static_cast<double> (n);
    }
    // Silence has no centroid and returns 0.
    return somme > 0.0 ? ponderee / somme : 0.0;
}

namespace
{

// In-place radix-2 transform of x (a power of two long).
void transformer (std::vector<std::complex<double>>& x)
{
    const size_t n = x.size();
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        // j counts in bit-reversed order, carrying from the top bit down: for n = 8 it runs 4, 2,
        // 6, 1 as i goes 1 to 4. Swapping only when i < j exchanges each pair once.
        size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (x[i], x[j]);
    }
    // Merges transforms of half the length into longer ones, which relies on the reordering above.
    for (size_t longueur = 2; longueur <= n; longueur <<= 1)
    {
        const double angle = -2.0 * M_PI / static_cast<double> (longueur);
        for (size_t debut = 0; debut < n; debut += longueur)
            for (size_t k = 0; k < longueur / 2; ++k)
            {
                const std::complex<double> w = std::polar (1.0, angle * static_cast<double> (k));
                const std::complex<double> u = x[debut + k], v = x[debut + k + longueur / 2] * w;
                x[debut + k] = u + v;
                x[debut + k + longueur / 2] = u - v;
            }
    }
}

// Power spectrum of x[debut ... debut + n) with a Hann window, bins 0 .. n / 2.
std::vector<double> puissances (const std::vector<float>& x, size_t debut, size_t n)
{
    std::vector<std::complex<double>> trame (n);
    for (size_t i = 0; i < n; ++i)
        trame[i] = x[debut + i] *
                   (0.5 - 0.5 * std::cos (2.0 * M_PI * static_cast<double> (i) / static_cast<double> (n)));
    transformer (trame);
    std::vector<double> p (n / 2 + 1);
    for (size_t k = 0; k < p.size(); ++k)
        p[k] = std::norm (trame[k]);
    return p;
}

} // namespace

double distanceLogSpectrale (const std::vector<float>& a, const std::vector<float>& b, int64_t decalage,
                             double frequence)
{
    constexpr size_t n = 2048, pas = 1024;
    const auto kMin = static_cast<size_t> (80.0 * n / frequence),
               kMax = static_cast<size_t> (8000.0 * n / frequence);
    // The shift must not be negative here, unlike in ecartMax.
    const auto d = static_cast<size_t> (decalage);
    std::vector<size_t> debuts;
    std::vector<double> energies;
    for (size_t debut = 0; debut + n + d <= b.size() && debut + n <= a.size(); debut += pas)
    {
        debuts.push_back (debut);
        energies.push_back (rms (a, debut, debut + n));
    }
    // Needs at least one whole frame in both signals.
    const double plusForte = *std::max_element (energies.begin(), energies.end());
    double total = 0.0;
    int nbTrames = 0;
    for (size_t t = 0; t < debuts.size(); ++t)
    {
        if (energies[t] < plusForte * std::pow (10.0, -30.0 / 20.0))
            continue;
        auto pa = puissances (a, debuts[t], n), pb = puissances (b, debuts[t] + d, n);
        // A power ratio of 1e-6 is 60 dB. Each floor follows its own frame's peak, so a plain gain
        // still counts in full: b at half of a's amplitude reads about 6.02 dB in every bin.
        const double planA = *std::max_element (pa.begin(), pa.end()) * 1e-6;
        const double planB = *std::max_element (pb.begin(), pb.end()) * 1e-6;
        double somme = 0.0;
        for (size_t k = kMin; k <= kMax; ++k)
        {
            const double ecart = 10.0 * std::log10 ((pb[k] + planB) / (pa[k] + planA));
            somme += ecart * ecart;
        }
        total += std::sqrt (somme / static_cast<double> (kMax - kMin + 1));
        ++nbTrames;
    }
    return nbTrames > 0 ? total / nbTrames : 0.0;
}

} // namespace corla::essais
