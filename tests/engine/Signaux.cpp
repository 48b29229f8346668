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
    double phase = 0.0; // cycles
    size_t segment = 0;
    for (size_t i = 0; i < n; ++i)
    {
        const double t = static_cast<double> (i) / frequence;
        while (segment + 1 < points.size() && t >= points[segment + 1].temps)
            ++segment;
        double midi = points[segment].midi;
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
        phase -= std::floor (phase);
    }
    return x;
}

std::vector<float> bruitBlanc (double secondes, double frequence, double niveau, uint32_t graine)
{
    std::vector<float> x (static_cast<size_t> (secondes * frequence));
    for (auto& v : x)
    {
        graine = graine * 1664525u + 1013904223u;
        v = static_cast<float> (niveau * ((graine >> 8) * (2.0 / 16777216.0) - 1.0));
    }
    return x;
}

double cents (double a, double b)
{
    return 1200.0 * std::log2 (b / a);
}

double mediane (std::vector<double> valeurs)
{
    if (valeurs.empty())
        return 0.0;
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
    return std::sqrt (somme / static_cast<double> (valeurs.size()));
}

double ecartMax (const std::vector<float>& a, const std::vector<float>& b, int64_t decalage, size_t debut)
{
    double pire = 0.0;
    for (size_t i = debut; i < a.size(); ++i)
    {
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
    return somme > 0.0 ? ponderee / somme : 0.0;
}

} // namespace corla::essais
