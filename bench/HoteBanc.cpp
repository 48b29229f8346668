// What a host pays for the whole plug-in, in two families of rows: hoteLv2, the built LV2 bundle
// instantiated through lilv with its parameters set on their control ports, and hoteVst3, the built VST3
// opened through the SDK's interfaces with a mono or stereo bus as the row asks and its parameters set
// through the edit controller. Each runs over the sung demo phrase block by block, with x42's fat1 (when
// installed) run the same way on the same voice in the same process. The CPU clock is the calling
// thread's, so the plug-ins' own background threads are not counted. Counters, per second of audio:
// corla_ms and fat1_ms of CPU, and their ratio; ecart_dB and fat1_ecart_dB, how far each output is from
// the input delayed by the latency its plug-in reports.
// fat1 is mono: stereo rows compare the stereo plug-in with one fat1 on the left channel.
//   corla-verrou build/bench/corla_bench_hote --benchmark_repetitions=3 --benchmark_report_aggregates_only
#include "HorlogeCpu.h"
#include "HoteLv2.h"
#include "HoteVst3.h"
#include "PhraseDemo.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <numeric>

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

// A minor's pitch classes, for the note switches of both plug-ins.
constexpr int classesLa[] = {9, 11, 0, 2, 4, 5, 7};

bool dansLa (int classe)
{
    for (int c : classesLa)
        if (c == classe)
            return true;
    return false;
}

// The row's settings by parameter ID: A minor on the note switches, with key and scale set to match so
// the plug-in keeps them as sent, then the group's.
Reglages reglagesCorla (const Groupe& groupe)
{
    Reglages reglages{{"tonique", 9.0f}, {"gamme", 2.0f}};
    for (int i = 0; i < 12; ++i)
        reglages.emplace_back ("n" + std::to_string (i), dansLa (i) ? 1.0f : 0.0f);
    reglages.insert (reglages.end(), groupe.reglages.begin(), groupe.reglages.end());
    return reglages;
}

std::vector<std::pair<Steinberg::Vst::ParamID, float>> parametresVst3 (const Groupe& groupe)
{
    std::vector<std::pair<Steinberg::Vst::ParamID, float>> parametres;
    for (const auto& [id, valeur] : reglagesCorla (groupe))
        parametres.emplace_back (corla::banc::identifiantJuce (id), valeur);
    return parametres;
}

Reglages controlesFat1()
{
    Reglages controles;
    for (int i = 0; i < 12; ++i)
        controles.emplace_back ((i < 10 ? "m0" : "m") + std::to_string (i), dansLa (i) ? 1.0f : 0.0f);
    return controles;
}

corla::banc::MondeLv2& monde()
{
    static corla::banc::MondeLv2 m (CORLA_LV2_DOSSIER);
    return m;
}

// The demo phrase at `frequence`, left; the right channel is a quieter copy so the channels differ.
const std::vector<std::vector<float>>& voix (int frequence)
{
    static std::map<int, std::vector<std::vector<float>>> parFrequence;
    auto& v = parFrequence[frequence];
    if (v.empty())
    {
        const auto rendu =
            corla::voix::chanter (corla::demo::phraseDemo(), corla::demo::chanteurDemo(), frequence);
        v = {rendu.signal, rendu.signal};
        for (auto& x : v[1])
            x *= 0.7f;
    }
    return v;
}

// Runs `greffon` over `entree` in blocks of `bloc` and returns the CPU seconds it took. A plug-in
// reads as many channels as it has inputs.
template <typename Greffon>
double chanter (Greffon& greffon, const std::vector<std::vector<float>>& entree,
                std::vector<std::vector<float>>& sortie, int bloc)
{
    const int n = static_cast<int> (entree[0].size());
    const float* entrees[2]{};
    float* sorties[2]{};
    const double debut = corla::banc::secondesCpu();
    for (int position = 0; position < n; position += bloc)
    {
        for (size_t c = 0; c < 2; ++c)
        {
            entrees[c] = entree[std::min (c, entree.size() - 1)].data() + position;
            sorties[c] = sortie[c].data() + position;
        }
        greffon.traiter (entrees, sorties, std::min (bloc, n - position));
    }
    return corla::banc::secondesCpu() - debut;
}

// Level of `sortie` minus `entree` delayed by `latence`, in dB of the input's level: a plug-in passing
// the voice through unchanged comes out far below zero, a silent one at zero.
double ecartDb (const std::vector<float>& entree, const std::vector<float>& sortie, int latence)
{
    double difference = 0.0, niveau = 0.0;
    for (size_t i = static_cast<size_t> (latence); i < sortie.size(); ++i)
    {
        const double x = entree[i - static_cast<size_t> (latence)];
        difference += (sortie[i] - x) * (sortie[i] - x);
        niveau += x * x;
    }
    return 10.0 * std::log10 (difference / niveau);
}

double niveauDb (const std::vector<float>& signal, const std::vector<float>& reference)
{
    const auto energie = [] (const std::vector<float>& s)
    { return std::inner_product (s.begin(), s.end(), s.begin(), 0.0); };
    return 10.0 * std::log10 (energie (signal) / energie (reference));
}

// One row: setting group, channels of voice, sample rate in kHz, block size.
struct Ligne
{
    const Groupe& groupe;
    int canaux, frequence, bloc;
};

Ligne lire (benchmark::State& etat)
{
    const Ligne ligne{groupes()[static_cast<size_t> (etat.range (0))], static_cast<int> (etat.range (1)),
                      static_cast<int> (etat.range (2)) * 1000, static_cast<int> (etat.range (3))};
    etat.SetLabel (ligne.groupe.nom);
    return ligne;
}

// Times `corla`, its parameters already sent, over `entree`, beside fat1 when installed. Its first
// pass sets it up and must show a correction: an output at the voice's level that is not the voice.
template <typename Greffon>
void mesurer (benchmark::State& etat, Greffon& corla, const std::vector<std::vector<float>>& entree,
              const Ligne& ligne)
{
    std::unique_ptr<corla::banc::InstanceLv2> fat1;
    if (const LilvPlugin* pluginFat1 = monde().trouver (uriFat1))
        fat1 = std::make_unique<corla::banc::InstanceLv2> (monde(), pluginFat1, ligne.frequence, ligne.bloc,
                                                           controlesFat1());
    std::vector<std::vector<float>> sortie (2, std::vector<float> (entree[0].size()));

    chanter (corla, entree, sortie, ligne.bloc);
    const double ecart = ecartDb (entree[0], sortie[0], corla.latence());
    if (niveauDb (sortie[0], entree[0]) < -20.0 || ecart < -60.0)
    {
        etat.SkipWithError ("the plug-in's output is silent or the unchanged voice");
        return;
    }
    // fat1's own distance tells whether it corrects at all at this rate.
    if (fat1)
    {
        chanter (*fat1, entree, sortie, ligne.bloc);
        etat.counters["fat1_ecart_dB"] = ecartDb (entree[0], sortie[0], fat1->latence());
    }

    double cpuCorla = 0.0, cpuFat1 = 0.0;
    for (auto _ : etat)
    {
        cpuCorla += chanter (corla, entree, sortie, ligne.bloc);
        if (fat1)
            cpuFat1 += chanter (*fat1, entree, sortie, ligne.bloc);
    }
    const double secondesAudio =
        static_cast<double> (etat.iterations()) * static_cast<double> (entree[0].size()) / ligne.frequence;
    etat.counters["corla_ms"] = 1000.0 * cpuCorla / secondesAudio;
    etat.counters["ecart_dB"] = ecart;
    if (fat1)
    {
        etat.counters["fat1_ms"] = 1000.0 * cpuFat1 / secondesAudio;
        etat.counters["ratio"] = cpuCorla / cpuFat1;
    }
}

void hoteLv2 (benchmark::State& etat)
{
    const Ligne ligne = lire (etat);
    const LilvPlugin* pluginCorla = monde().trouver (CORLA_LV2_URI);
    if (pluginCorla == nullptr)
    {
        etat.SkipWithError ("the LV2 bundle is not built");
        return;
    }
    // The control ports' symbols are the parameter IDs.
    corla::banc::InstanceLv2 corla (monde(), pluginCorla, ligne.frequence, ligne.bloc,
                                    reglagesCorla (ligne.groupe));
    if (!corla.valide())
    {
        etat.SkipWithError ("the LV2 bundle would not instantiate");
        return;
    }
    // Mono: the voice on the left and silence on the right, since the LV2 bundle has two inputs.
    auto entree = voix (ligne.frequence);
    if (ligne.canaux == 1)
        std::fill (entree[1].begin(), entree[1].end(), 0.0f);
    mesurer (etat, corla, entree, ligne);
}

void hoteVst3 (benchmark::State& etat)
{
    const Ligne ligne = lire (etat);
    static const corla::banc::ModuleVst3 module (CORLA_VST3);
    corla::banc::InstanceVst3 corla (module, ligne.canaux, ligne.frequence, ligne.bloc);
    if (corla.erreur().empty())
        corla.poserParametres (parametresVst3 (ligne.groupe));
    if (!corla.erreur().empty())
    {
        etat.SkipWithError (corla.erreur().c_str());
        return;
    }
    mesurer (etat, corla, voix (ligne.frequence), ligne);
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
BENCHMARK (hoteVst3)->Apply (cas)->Iterations (3)->Unit (benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
