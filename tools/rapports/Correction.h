#pragma once

// The engine over the test voice, as the reports and the engine's tests measure it.

#include "Reglages.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace corla::rapports
{

// A mono signal corrected by a fresh engine, chunk by chunk: the output and, per sample, the pitches the
// engine publishes (its input pitch, its output pitch, the target note; MIDI, 0 where absent).
struct Correction
{
    std::vector<float> sortie, entree, hauteurSortie, note;
    int32_t delai = 0; // samples
};

Correction corrigerMono (const std::vector<float>& x, double frequence,
                         const corla::moteur::Reglages& reglages);

// What a corrector under test gives back for a mono signal: its output and the delay it reports.
struct Sortie
{
    std::vector<float> signal;
    int32_t delai = 0; // samples
};

// A corrector under test, given the settings a user sets on Corla (another corrector takes their
// nearest equivalents).
using Correcteur =
    std::function<Sortie (const std::vector<float>& x, double frequence, const corla::moteur::Reglages&)>;

// Corla's engine as a corrector under test.
Sortie sortieDeCorla (const std::vector<float>& x, double frequence, const corla::moteur::Reglages& reglages);

// The pitches (MIDI) of the voiced frames of a fresh detector run over x, from sample `debut` on.
std::vector<double> hauteursDetectees (const std::vector<float>& x, double frequence, size_t debut = 0);

} // namespace corla::rapports
