#include "DevodozoDezorazad.h"
#include "PhraseDemo.h"

#include <benchmark/benchmark.h>

namespace
{

constexpr double frequence = 48000.0;

// The demo phrase: notes on and off pitch, vibrato, consonants, a breath and silence. Stereo gets a
// quieter copy on the right so the two channels differ.
juce::AudioBuffer<float> voixChantee(int canaux)
{
    const auto rendu = voix::chanter(demo::phraseDemo(), demo::chanteurDemo(), frequence);
    const int n = static_cast<int>(rendu.signal.size());
    juce::AudioBuffer<float> voix(canaux, n);
    for (int c = 0; c < canaux; ++c)
        for (int i = 0; i < n; ++i)
            voix.setSample(c, i, rendu.signal[static_cast<size_t>(i)] * (c == 0 ? 1.0f : 0.7f));
    return voix;
}

void regler(DevodozoDezorazad& p, const juce::String& id, float brut)
{
    auto* parametre = p.getParametres().getParameter(id);
    parametre->setValueNotifyingHost(parametre->convertTo0to1(brut));
}

// processBlock over the whole phrase per iteration, in blocks of range(0) samples on range(1) channels,
// with A minor and a 20 ms retune so the correction works on every voiced note.
void processBlockVoix(benchmark::State& etat)
{
    const int tailleBloc = static_cast<int>(etat.range(0));
    const int canaux = static_cast<int>(etat.range(1));
    const auto disposition = canaux == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();

    DevodozoDezorazad processeur;
    juce::AudioProcessor::BusesLayout buses;
    buses.inputBuses.add(disposition);
    buses.outputBuses.add(disposition);
    processeur.setBusesLayout(buses);
    regler(processeur, "tonique", 9.0f);
    regler(processeur, "gamme", 2.0f);
    processeur.appliquerGamme();
    processeur.setRateAndBufferSizeDetails(frequence, tailleBloc);
    processeur.prepareToPlay(frequence, tailleBloc);

    const auto voix = voixChantee(canaux);
    const int n = voix.getNumSamples();
    juce::AudioBuffer<float> tampon(canaux, tailleBloc);
    juce::MidiBuffer midi;
    for (auto _ : etat)
        for (int debut = 0; debut < n; debut += tailleBloc)
        {
            const int longueur = std::min(tailleBloc, n - debut);
            juce::AudioBuffer<float> bloc(tampon.getArrayOfWritePointers(), canaux, longueur);
            for (int c = 0; c < canaux; ++c)
                bloc.copyFrom(c, 0, voix, c, debut, longueur);
            processeur.processBlock(bloc, midi);
            benchmark::DoNotOptimize(bloc.getReadPointer(0));
        }

    // Rates are divided by CPU time: audio seconds per CPU second is the real-time factor, and its
    // inverse the CPU seconds each second of audio costs.
    const double secondesAudio = static_cast<double>(etat.iterations()) * n / frequence;
    etat.SetItemsProcessed(etat.iterations() * n);
    etat.counters["facteur_temps_reel"] = benchmark::Counter(secondesAudio, benchmark::Counter::kIsRate);
    etat.counters["cpu_s_par_s_audio"] =
        benchmark::Counter(secondesAudio, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(processBlockVoix)
    ->ArgNames({"bloc", "canaux"})
    ->ArgsProduct({{64, 512, 2048}, {1, 2}})
    ->Unit(benchmark::kMillisecond);

} // namespace
