#include "Banc.h"
#include "HorlogeCpu.h"

#include <benchmark/benchmark.h>

namespace
{

using banc::secondesCpu;

// processBlock over the whole phrase per iteration, in blocks of range(0) samples on range(1) channels.
void processBlockVoix (benchmark::State& etat)
{
    const int tailleBloc = static_cast<int> (etat.range (0));
    const int canaux = static_cast<int> (etat.range (1));
    DevodozoDezorazad processeur;
    banc::preparer (processeur, canaux, tailleBloc);
    const auto voix = banc::voixChantee (canaux);
    juce::AudioBuffer<float> tampon (canaux, tailleBloc);

    double cpu = 0.0;
    for (auto _ : etat)
    {
        const double debut = secondesCpu();
        banc::chanter (processeur, voix, tampon, tailleBloc);
        cpu += secondesCpu() - debut;
    }

    // The library's rate counters would print the real-time factor as a rate ("/s"): both figures are
    // plain ratios of the CPU time spent to the audio time processed.
    const double secondesAudio =
        static_cast<double> (etat.iterations()) * voix.getNumSamples() / banc::frequence;
    etat.SetItemsProcessed (etat.iterations() * voix.getNumSamples());
    etat.counters["facteur_temps_reel"] = secondesAudio / cpu;
    etat.counters["cpu_s_par_s_audio"] = cpu / secondesAudio;
}

BENCHMARK (processBlockVoix)
    ->ArgNames ({"bloc", "canaux"})
    ->ArgsProduct ({{64, 512, 2048}, {1, 2}})
    ->Unit (benchmark::kMillisecond);

} // namespace
