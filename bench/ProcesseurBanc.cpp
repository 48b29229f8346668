#include "Banc.h"
#include "HorlogeCpu.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{

using corla::banc::secondesCpu;

struct Reglage
{
    const char* id;
    float valeur;
};

// processBlock over the whole phrase per iteration, in blocks of `tailleBloc` samples on `canaux` channels,
// with `reglages` applied to the default setting and the keys `touches` held on the MIDI input throughout.
void mesurer (benchmark::State& etat, int tailleBloc, int canaux, const std::vector<Reglage>& reglages,
              std::initializer_list<uint8_t> touches = {})
{
    corla::Processeur processeur;
    corla::banc::preparer (processeur, canaux, tailleBloc);
    for (const auto& r : reglages)
        corla::banc::regler (processeur, r.id, r.valeur);
    const auto voix = corla::banc::voixChantee (canaux);
    juce::AudioBuffer<float> tampon (canaux, tailleBloc);
    juce::MidiBuffer cles;
    for (const auto touche : touches)
        cles.addEvent (juce::MidiMessage::noteOn (1, touche, static_cast<uint8_t> (100)), 0);
    tampon.clear();
    processeur.processBlock (tampon, cles);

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

// Note Source MIDI with the keys of A minor held, the notes the default setting allows: MIDI mode against
// processBlockVoix/bloc:512/canaux:1.
void processBlockMidi (benchmark::State& etat)
{
    mesurer (etat, 512, 1, {{"sourceNotes", 1.0f}}, {57, 59, 60, 62, 64, 65, 67});
}

BENCHMARK (processBlockVoix)
    ->ArgNames ({"bloc", "canaux"})
    ->ArgsProduct ({{64, 512, 2048}, {1, 2}})
    ->Unit (benchmark::kMillisecond);

// The settings that cost most beside the default, mono in blocks of 512: grains read at twice or half the
// input's speed, at speeds between (the general paths), and formants moved.
const bool reglagesEnregistres = []
{
    const struct
    {
        const char* nom;
        std::vector<Reglage> reglages;
    } lignes[] = {
        {"transpose_plus12_sans_preserver", {{"transpose", 12.0f}, {"preserver", 0.0f}}},
        {"transpose_moins12_sans_preserver", {{"transpose", -12.0f}, {"preserver", 0.0f}}},
        {"transpose_plus5_sans_preserver", {{"transpose", 5.0f}, {"preserver", 0.0f}}},
        {"transpose_moins5_sans_preserver", {{"transpose", -5.0f}, {"preserver", 0.0f}}},
        {"formant_plus5", {{"formant", 5.0f}}},
        {"formant_moins2", {{"formant", -2.0f}}},
        {"formant_plus12", {{"formant", 12.0f}}},
        {"formant_moins12", {{"formant", -12.0f}}},
    };
    for (const auto& ligne : lignes)
        benchmark::RegisterBenchmark ((std::string ("processBlockReglage/") + ligne.nom).c_str(),
                                      [reglages = ligne.reglages] (benchmark::State& etat)
                                      { mesurer (etat, 512, 1, reglages); })
            ->Unit (benchmark::kMillisecond);
    return true;
}();
BENCHMARK (processBlockMidi)->Unit (benchmark::kMillisecond);

} // namespace
