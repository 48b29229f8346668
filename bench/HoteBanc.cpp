// What a host pays for the whole plug-in: the built LV2 bundle instantiated through lilv, its
// parameters set as patch:Set messages, run over the sung demo phrase block by block, with x42's fat1
// (when installed) run the same way on the same voice in the same process. The CPU clock is the
// calling thread's, so the plug-ins' own background threads are not counted. Counters, per second of
// audio: corla_ms and fat1_ms of CPU, and their ratio. fat1 is mono: stereo rows compare the stereo
// plug-in with one fat1 on the left channel.
//   corla-verrou build/bench/corla_bench_hote --benchmark_repetitions=3 --benchmark_report_aggregates_only
#include "HorlogeCpu.h"
#include "HoteLv2.h"
#include "PhraseDemo.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace
{

const std::string uriFat1 = "http://gareus.org/oss/lv2/fat1";

using Reglages = std::vector<std::pair<std::string, float>>;

struct Groupe
{
    const char* nom;
    Reglages reglages; // parameter ID and value, on top of the defaults and A minor
};

const std::vector<Groupe>& groupes()
{
    static const std::vector<Groupe> liste{
        {"defaut", {}},
        {"formant+12", {{"formant", 12.0f}}},
        {"formant-12", {{"formant", -12.0f}}},
        {"transpose+12", {{"transpose", 12.0f}}},
        {"transpose-12", {{"transpose", -12.0f}}},
        {"transpose+12 sans preserver", {{"transpose", 12.0f}, {"preserver", 0.0f}}},
        {"transpose-12 sans preserver", {{"transpose", -12.0f}, {"preserver", 0.0f}}},
        {"humanize100", {{"humanize", 100.0f}}},
        {"vibrato+100", {{"vibrato", 100.0f}}},
        {"vibrato-100", {{"vibrato", -100.0f}}},
        {"vitesse0", {{"vitesse", 0.0f}}},
        {"vitesse400", {{"vitesse", 400.0f}}},
    };
    return liste;
}

// A minor on the note switches, set together with key and scale so the plug-in keeps them as sent.
constexpr int classesLa[] = {9, 11, 0, 2, 4, 5, 7};

bool dansLa (int classe)
{
    for (int c : classesLa)
        if (c == classe)
            return true;
    return false;
}

Reglages proprietesCorla (const Reglages& groupe)
{
    const std::string base = std::string (CORLA_LV2_URI) + ":";
    Reglages proprietes{{base + "tonique", 9.0f}, {base + "gamme", 2.0f}};
    for (int i = 0; i < 12; ++i)
        proprietes.emplace_back (base + "n" + std::to_string (i), dansLa (i) ? 1.0f : 0.0f);
    for (const auto& [id, valeur] : groupe)
        proprietes.emplace_back (base + id, valeur);
    return proprietes;
}

Reglages controlesFat1()
{
    Reglages controles;
    for (int i = 0; i < 12; ++i)
        controles.emplace_back ((i < 10 ? "m0" : "m") + std::to_string (i), dansLa (i) ? 1.0f : 0.0f);
    return controles;
}

banc::MondeLv2& monde()
{
    static banc::MondeLv2 m (CORLA_LV2_DOSSIER);
    return m;
}

// The demo phrase at `frequence`, left; the right channel is a quieter copy so the channels differ.
const std::vector<std::vector<float>>& voix (int frequence)
{
    static std::map<int, std::vector<std::vector<float>>> parFrequence;
    auto& v = parFrequence[frequence];
    if (v.empty())
    {
        const auto rendu = voix::chanter (demo::phraseDemo(), demo::chanteurDemo(), frequence);
        v = {rendu.signal, rendu.signal};
        for (auto& x : v[1])
            x *= 0.7f;
    }
    return v;
}

// Runs `greffon` over `entree` in blocks of `bloc` and returns the CPU seconds it took.
double chanter (banc::InstanceLv2& greffon, const std::vector<std::vector<float>>& entree,
                std::vector<std::vector<float>>& sortie, int bloc)
{
    const int n = static_cast<int> (entree[0].size());
    const float* entrees[2]{};
    float* sorties[2]{};
    const double debut = banc::secondesCpu();
    for (int position = 0; position < n; position += bloc)
    {
        for (size_t c = 0; c < 2; ++c)
        {
            entrees[c] = entree[std::min (c, entree.size() - 1)].data() + position;
            sorties[c] = sortie[c].data() + position;
        }
        greffon.traiter (entrees, sorties, std::min (bloc, n - position));
    }
    return banc::secondesCpu() - debut;
}

// Arguments: setting group, channels of voice, sample rate in kHz, block size.
void hoteLv2 (benchmark::State& etat)
{
    const auto& groupe = groupes()[static_cast<size_t> (etat.range (0))];
    const int canaux = static_cast<int> (etat.range (1));
    const int frequence = static_cast<int> (etat.range (2)) * 1000;
    const int bloc = static_cast<int> (etat.range (3));
    etat.SetLabel (groupe.nom);

    const LilvPlugin* pluginCorla = monde().trouver (CORLA_LV2_URI);
    if (pluginCorla == nullptr)
    {
        etat.SkipWithError ("the LV2 bundle is not built");
        return;
    }
    banc::InstanceLv2 corla (monde(), pluginCorla, frequence, bloc);
    if (!corla.valide())
    {
        etat.SkipWithError ("the LV2 bundle would not instantiate");
        return;
    }
    std::unique_ptr<banc::InstanceLv2> fat1;
    if (const LilvPlugin* pluginFat1 = monde().trouver (uriFat1))
        fat1 = std::make_unique<banc::InstanceLv2> (monde(), pluginFat1, frequence, bloc, controlesFat1());

    // Mono: the voice on the left and silence on the right, since the LV2 bundle has two inputs.
    auto entree = voix (frequence);
    if (canaux == 1)
        std::fill (entree[1].begin(), entree[1].end(), 0.0f);
    std::vector<std::vector<float>> sortie (2, std::vector<float> (entree[0].size()));

    corla.poserProprietes (proprietesCorla (groupe.reglages));
    chanter (corla, entree, sortie, bloc);
    if (fat1)
        chanter (*fat1, entree, sortie, bloc);

    double cpuCorla = 0.0, cpuFat1 = 0.0;
    for (auto _ : etat)
    {
        cpuCorla += chanter (corla, entree, sortie, bloc);
        if (fat1)
            cpuFat1 += chanter (*fat1, entree, sortie, bloc);
    }
    const double secondesAudio = static_cast<double> (etat.iterations()) * entree[0].size() / frequence;
    etat.counters["corla_ms"] = 1000.0 * cpuCorla / secondesAudio;
    if (fat1)
    {
        etat.counters["fat1_ms"] = 1000.0 * cpuFat1 / secondesAudio;
        etat.counters["ratio"] = cpuCorla / cpuFat1;
    }
}

void cas (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({"groupe", "canaux", "kHz", "bloc"});
    for (int canaux : {1, 2})
        for (int kHz : {48, 96})
        {
            for (int bloc = 64; bloc <= 4096; bloc *= 2)
                b->Args ({0, canaux, kHz, bloc});
            for (int g = 1; g < static_cast<int> (groupes().size()); ++g)
                b->Args ({g, canaux, kHz, 256});
        }
}

BENCHMARK (hoteLv2)->Apply (cas)->Iterations (3)->Unit (benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
