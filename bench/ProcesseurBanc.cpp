#include "Banc.h"

#include <benchmark/benchmark.h>

#include <ctime>

namespace
{

// CPU time of the calling thread, the clock the library's CPU column reads.
double secondesCpu()
{
    timespec t{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) + 1e-9 * static_cast<double> (t.tv_nsec);
}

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
