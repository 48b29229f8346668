#include "Banc.h"
#include "HorlogeCpu.h"

#include <benchmark/benchmark.h>

#include <initializer_list>

namespace
{

using corla::banc::secondesCpu;

struct Reglage
{
    const char* id;
    float valeur;
};

// processBlock over the whole phrase per iteration, in blocks of `tailleBloc` samples on `canaux` channels,
// with `reglages` applied to the default setting.
void mesurer (benchmark::State& etat, int tailleBloc, int canaux, std::initializer_list<Reglage> reglages)
{
    corla::Processeur processeur;
    corla::banc::preparer (processeur, canaux, tailleBloc);
    for (const auto& r : reglages)
        corla::banc::regler (processeur, r.id, r.valeur);
    const auto voix = corla::banc::voixChantee (canaux);
    juce::AudioBuffer<float> tampon (canaux, tailleBloc);

    double cpu = 0.0;
    for (auto _ : etat)
    {
        const double debut = secondesCpu();
        corla::banc::chanter (processeur, voix, tampon, tailleBloc);
        cpu += secondesCpu() - debut;
    }

    // The library's rate counters would print the real-time factor as a rate ("/s"): both figures are
    // plain ratios of the CPU time spent to the audio time processed.
    const double secondesAudio =
        static_cast<double> (etat.iterations()) * voix.getNumSamples() / corla::banc::frequence;
    etat.SetItemsProcessed (etat.iterations() * voix.getNumSamples());
    etat.counters["facteur_temps_reel"] = secondesAudio / cpu;
    etat.counters["cpu_s_par_s_audio"] = cpu / secondesAudio;
}

// The default setting, in blocks of range(0) samples on range(1) channels.
void processBlockVoix (benchmark::State& etat)
{
    mesurer (etat, static_cast<int> (etat.range (0)), static_cast<int> (etat.range (1)), {});
}

// The settings that cost most beside the default, mono in blocks of 512: grains read at twice or half the
// input's speed, at speeds between (the general paths), and formants moved.
void processBlockReglage (benchmark::State& etat, std::initializer_list<Reglage> reglages)
{
    mesurer (etat, 512, 1, reglages);
}

BENCHMARK (processBlockVoix)
    ->ArgNames ({"bloc", "canaux"})
    ->ArgsProduct ({{64, 512, 2048}, {1, 2}})
    ->Unit (benchmark::kMillisecond);

BENCHMARK_CAPTURE (processBlockReglage, transpose_plus12_sans_preserver,
                   {{"transpose", 12.0f}, {"preserver", 0.0f}})
    ->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (processBlockReglage, transpose_moins12_sans_preserver,
                   {{"transpose", -12.0f}, {"preserver", 0.0f}})
    ->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (processBlockReglage, transpose_plus5_sans_preserver,
                   {{"transpose", 5.0f}, {"preserver", 0.0f}})
    ->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (processBlockReglage, transpose_moins5_sans_preserver,
                   {{"transpose", -5.0f}, {"preserver", 0.0f}})
    ->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (processBlockReglage, formant_plus5, {{"formant", 5.0f}})->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (processBlockReglage, formant_moins2, {{"formant", -2.0f}})->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (processBlockReglage, formant_plus12, {{"formant", 12.0f}})->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (processBlockReglage, formant_moins12, {{"formant", -12.0f}})
    ->Unit (benchmark::kMillisecond);

} // namespace
