#pragma once

// Test signals whose truth is known, and the measurements the engine tests make on audio.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace corla::essais
{

// Sum of `harmoniques` harmonics of f0 with amplitudes 1/k, scaled to a peak near `niveau`. One
// harmonic is a pure sine.
std::vector<float> sonHarmonique (double f0, double frequence, double secondes, int harmoniques = 1,
                                  double niveau = 0.5);

// Harmonic tone (as above) whose pitch moves linearly in MIDI between the points (seconds, MIDI) and
// holds after the last one; the phase is continuous.
struct PointHauteur
{
    double temps;
    double midi;
};
std::vector<float> sonTrajectoire (const std::vector<PointHauteur>& points, double frequence, double secondes,
                                   int harmoniques = 6, double niveau = 0.5);

// Deterministic white noise, uniform in [-niveau, niveau].
std::vector<float> bruitBlanc (double secondes, double frequence, double niveau, uint32_t graine = 12345);

// Cents between two frequencies or periods of the same kind (b relative to a).
double cents (double a, double b);

// Median of the values (copied).
double mediane (std::vector<double> valeurs);

// Standard deviation of the values.
double ecartType (const std::vector<double>& valeurs);

// Largest |a[i] - b[i + decalage]| over the overlap, for i from `debut`.
double ecartMax (const std::vector<float>& a, const std::vector<float>& b, int64_t decalage,
                 size_t debut = 0);

// Root mean square of x[debut ... fin).
double rms (const std::vector<float>& x, size_t debut, size_t fin);

// Spectral centroid (Hz) of x[debut ... debut + n), by a plain DFT with a Hann window up to fMax.
double centroide (const std::vector<float>& x, size_t debut, size_t n, double frequence, double fMax);

// Log-spectral distance (dB) of b against a, b read `decalage` samples later: per frame of 2048 samples
// (Hann window, hop 1024) where a is within 30 dB of its loudest frame, the root mean square over the bins
// from 80 Hz to 8 kHz of the difference of their power spectra in dB, each floored 60 dB below its frame's
// peak so that the nulls between harmonics do not dominate; the mean over those frames.
double distanceLogSpectrale (const std::vector<float>& a, const std::vector<float>& b, int64_t decalage,
                             double frequence);

} // namespace corla::essais
