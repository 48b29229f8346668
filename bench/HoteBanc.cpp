// What a host pays for the whole plug-in, in two families of rows: hoteLv2, the built LV2 bundle
// instantiated through lilv with its parameters set on their control ports, and hoteVst3, the built VST3
// opened through the SDK's interfaces with a mono or stereo bus as the row asks and its parameters set
// through the edit controller. Each plug-in runs in a process of its own, a host that loads only it, and
// is timed by that process's CPU clock, so its background threads count as well; x42's fat1 (when
// installed) runs the same way on the same voice, right before and right after it, so that a neighbour's
// load moving the machine's speed during a row moves both sides of its ratio. The voice is the demo phrase
// (much silence, a breath) or a phrase sung on with hardly a pause. Counters, per second of audio:
// corla_ms, and fat1_ms the mean of fat1's two runs, and their ratio; ecart_dB and fat1_ecart_dB, how far
// each output is from the input delayed by the latency its plug-in reports. fat1 is mono: stereo rows
// compare the stereo plug-in with one fat1 on the left channel. With --avant=<an earlier build's
// Corla.vst3>, the VST3 rows also time that build between the two fat1 runs: avant_ms and ratio_avant.
// After the rows, the worst ratio of each family of rows, with its setting.
//   flock /tmp/corla-build.lock build/bench/corla_bench_hote --benchmark_filter='hoteVst3/groupe:0/'
#include "HorlogeCpu.h"
#include "HoteLv2.h"
#include "HoteVst3.h"
#include "PhraseDemo.h"

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <numeric>
#include <string>

namespace
{

const std::string uriFat1 = "http://gareus.org/oss/lv2/fat1";

using Reglages = std::vector<std::pair<std::string, float>>;

struct Groupe
{
    std::string nom;
    Reglages reglages; // parameter ID and value, on top of the plug-in's defaults
    bool laMineur;     // A minor on both plug-ins' note switches, else every note
};

// Groups 0 to 2 are the rows that must cost half of fat1; the others sweep every setting a user picks.
const std::vector<Groupe>& groupes()
{
    static const std::vector<Groupe> liste = []
    {
        std::vector<Groupe> g{
            {"defaut", {}, false},
            {"vitesse0 toutes notes", {{"vitesse", 0.0f}}, false},
            {"la mineur", {}, true},
            {"vitesse400", {{"vitesse", 400.0f}}, false},
            {"humanize100", {{"humanize", 100.0f}}, false},
            {"vibrato+100", {{"vibrato", 100.0f}}, false},
            {"vibrato-100", {{"vibrato", -100.0f}}, false},
        };
        for (const char* axe : {"transpose", "formant"})
            for (const bool preserver : {true, false})
                for (int d = -12; d <= 12; ++d)
                    if (d != 0)
                        g.push_back ({std::string (axe) + (d > 0 ? "+" : "") + std::to_string (d) +
                                          (preserver ? "" : " sans preserver"),
                                      {{axe, static_cast<float> (d)}, {"preserver", preserver ? 1.0f : 0.0f}},
                                      false});
        return g;
    }();
    return liste;
}
constexpr int nbGroupesDeBase = 3;

// A minor's pitch classes, for the note switches of both plug-ins.
constexpr int classesLa[] = {9, 11, 0, 2, 4, 5, 7};

bool permise (const Groupe& groupe, int classe)
{
    return !groupe.laMineur ||
           std::find (std::begin (classesLa), std::end (classesLa), classe) != std::end (classesLa);
}

// The row's settings by parameter ID: for A minor the note switches, with key and scale set to match so the
// plug-in keeps them as sent; then the group's.
Reglages reglagesCorla (const Groupe& groupe)
{
    Reglages reglages;
    if (groupe.laMineur)
    {
        reglages = {{"tonique", 9.0f}, {"gamme", 2.0f}};
        for (int i = 0; i < 12; ++i)
            reglages.emplace_back ("n" + std::to_string (i), permise (groupe, i) ? 1.0f : 0.0f);
    }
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

Reglages controlesFat1 (const Groupe& groupe)
{
    Reglages controles;
    for (int i = 0; i < 12; ++i)
        controles.emplace_back ((i < 10 ? "m0" : "m") + std::to_string (i),
                                permise (groupe, i) ? 1.0f : 0.0f);
    return controles;
}

// The phrase `matiere` (0 the demo, 1 sung on) at `frequence`, left; the right channel is a quieter copy
// so the channels differ. Sung once, before the measuring processes start, which find it in their copy of
// this process's memory.
const std::vector<std::vector<float>>& voix (int matiere, int frequence)
{
    static std::map<std::pair<int, int>, std::vector<std::vector<float>>> chantees;
    auto& v = chantees[{matiere, frequence}];
    if (v.empty())
    {
        const auto partition = matiere == 0 ? corla::demo::phraseDemo() : corla::demo::phraseContinue();
        const auto rendu = corla::voix::chanter (partition, corla::demo::chanteurDemo(), frequence);
        v = {rendu.signal, rendu.signal};
        for (auto& x : v[1])
            x *= 0.7f;
    }
    return v;
}

// The system's LV2 bundles and ours, read once, before the measuring processes start; each instantiates
// its plug-in in its own copy.
corla::banc::MondeLv2& monde()
{
    static corla::banc::MondeLv2 m (CORLA_LV2_DOSSIER);
    return m;
}

// Runs `greffon` over `entree` in blocks of `bloc`. A plug-in reads as many channels as it has inputs.
template <typename Greffon>
void chanter (Greffon& greffon, const std::vector<std::vector<float>>& entree,
              std::vector<std::vector<float>>& sortie, int bloc)
{
    const int n = static_cast<int> (entree[0].size());
    const float* entrees[2]{};
    float* sorties[2]{};
    for (int position = 0; position < n; position += bloc)
    {
        for (size_t c = 0; c < 2; ++c)
        {
            entrees[c] = entree[c].data() + position;
            sorties[c] = sortie[c].data() + position;
        }
        greffon.traiter (entrees, sorties, std::min (bloc, n - position));
    }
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

// One row: setting group, channels of voice, sample rate in kHz, block size, phrase.
struct Ligne
{
    const Groupe& groupe;
    int canaux, frequence, bloc, matiere;
};

// What a plug-in's own process found: its CPU seconds over the timed passes, how far its first pass was
// from the voice, and what failed if something did.
struct Mesure
{
    double cpu = 0.0, secondesAudio = 0.0, ecart = 0.0, niveau = 0.0;
    char erreur[120] = {};
};

// Runs `faire` (which fills a Mesure) in a child process, a host of its own, and returns what it found.
template <typename Faire> Mesure dansUnProcessus (Faire&& faire)
{
    Mesure mesure;
    int tube[2];
    if (pipe (tube) != 0)
    {
        std::strcpy (mesure.erreur, "no pipe");
        return mesure;
    }
    const pid_t enfant = fork();
    if (enfant == 0)
    {
        close (tube[0]);
        Mesure m;
        faire (m);
        const ssize_t ecrits = write (tube[1], &m, sizeof (m));
        _exit (ecrits == static_cast<ssize_t> (sizeof (m)) ? 0 : 1);
    }
    close (tube[1]);
    const bool lu =
        enfant > 0 && read (tube[0], &mesure, sizeof (mesure)) == static_cast<ssize_t> (sizeof (mesure));
    close (tube[0]);
    if (enfant > 0)
        waitpid (enfant, nullptr, 0);
    if (!lu)
        std::strcpy (mesure.erreur, "the measuring process failed");
    return mesure;
}

constexpr int passes = 3;

// A first pass (set-up, and how far the output is from the voice), then `passes` passes timed by the
// process's CPU clock.
template <typename Greffon>
void chronometrer (Mesure& m, Greffon& greffon, const std::vector<std::vector<float>>& entree,
                   const Ligne& ligne)
{
    std::vector<std::vector<float>> sortie (2, std::vector<float> (entree[0].size()));
    chanter (greffon, entree, sortie, ligne.bloc);
    m.ecart = ecartDb (entree[0], sortie[0], greffon.latence());
    m.niveau = niveauDb (sortie[0], entree[0]);
    const double debut = corla::banc::secondesCpuProcessus();
    for (int p = 0; p < passes; ++p)
        chanter (greffon, entree, sortie, ligne.bloc);
    m.cpu = corla::banc::secondesCpuProcessus() - debut;
    m.secondesAudio = passes * static_cast<double> (entree[0].size()) / ligne.frequence;
}

Mesure mesurerLv2 (const std::string& uri, const Reglages& controles, const Ligne& ligne, bool droiteMuette)
{
    monde();
    voix (ligne.matiere, ligne.frequence);
    return dansUnProcessus (
        [&] (Mesure& m)
        {
            const LilvPlugin* plugin = monde().trouver (uri);
            if (plugin == nullptr)
            {
                std::strcpy (m.erreur, "not installed");
                return;
            }
            corla::banc::InstanceLv2 instance (monde(), plugin, ligne.frequence, ligne.bloc, controles);
            if (!instance.valide())
            {
                std::strcpy (m.erreur, "would not instantiate");
                return;
            }
            auto entree = voix (ligne.matiere, ligne.frequence);
            if (droiteMuette)
                std::fill (entree[1].begin(), entree[1].end(), 0.0f);
            chronometrer (m, instance, entree, ligne);
        });
}

// The Corla.vst3 bundle of an earlier build, timed beside this one's when given.
std::string& vst3Avant()
{
    static std::string chemin;
    return chemin;
}

Mesure mesurerVst3 (const Ligne& ligne, const std::string& bundle)
{
    voix (ligne.matiere, ligne.frequence);
    return dansUnProcessus (
        [&] (Mesure& m)
        {
            const corla::banc::ModuleVst3 module (bundle);
            corla::banc::InstanceVst3 instance (module, ligne.canaux, ligne.frequence, ligne.bloc);
            if (instance.erreur().empty())
                instance.poserParametres (parametresVst3 (ligne.groupe));
            if (!instance.erreur().empty())
            {
                std::snprintf (m.erreur, sizeof (m.erreur), "%s", instance.erreur().c_str());
                return;
            }
            chronometrer (m, instance, voix (ligne.matiere, ligne.frequence), ligne);
        });
}

// The worst ratio of each family of rows (format, channels, rate, phrase), with its row.
struct Pire
{
    double ratio = 0.0;
    std::string ligne;
};
std::map<std::string, Pire>& pires()
{
    static std::map<std::string, Pire> p;
    return p;
}

void retenir (const std::string& famille, double ratio, const Ligne& ligne)
{
    Pire& pire = pires()[famille];
    if (ratio > pire.ratio)
        pire = {ratio, ligne.groupe.nom};
}

Ligne lire (benchmark::State& etat)
{
    const Ligne ligne{groupes()[static_cast<size_t> (etat.range (0))], static_cast<int> (etat.range (1)),
                      static_cast<int> (etat.range (2)) * 1000, static_cast<int> (etat.range (3)),
                      static_cast<int> (etat.range (4))};
    etat.SetLabel (ligne.groupe.nom);
    return ligne;
}

// Corla's measure (`mesurer` of a bundle, this build's or an earlier one) between two of fat1's, as the
// row's counters. Corla's first pass must show a correction: an output at the voice's level that is not
// the voice.
template <typename Mesurer>
void rapporter (benchmark::State& etat, const char* format, const Ligne& ligne, const std::string& bundle,
                const std::string& bundleAvant, Mesurer&& mesurer)
{
    for (auto _ : etat)
    {
    }
    const Mesure fat1Avant = mesurerLv2 (uriFat1, controlesFat1 (ligne.groupe), ligne, false);
    const Mesure corla = mesurer (bundle);
    const Mesure avant = bundleAvant.empty() ? Mesure{} : mesurer (bundleAvant);
    const Mesure fat1Apres = mesurerLv2 (uriFat1, controlesFat1 (ligne.groupe), ligne, false);
    if (corla.erreur[0] != '\0')
    {
        etat.SkipWithError (corla.erreur);
        return;
    }
    if (corla.niveau < -20.0 || corla.ecart < -60.0)
    {
        etat.SkipWithError ("the plug-in's output is silent or the unchanged voice");
        return;
    }
    etat.counters["corla_ms"] = 1000.0 * corla.cpu / corla.secondesAudio;
    etat.counters["ecart_dB"] = corla.ecart;
    if (fat1Avant.erreur[0] != '\0' || fat1Apres.erreur[0] != '\0')
        return;
    const double fat1Cpu = 0.5 * (fat1Avant.cpu + fat1Apres.cpu);
    etat.counters["fat1_ms"] = 1000.0 * fat1Cpu / fat1Avant.secondesAudio;
    etat.counters["fat1_ecart_dB"] = fat1Apres.ecart;
    const double ratio = corla.cpu / fat1Cpu;
    etat.counters["ratio"] = ratio;
    const std::string famille = std::string (format) + (ligne.canaux == 1 ? " mono " : " stereo ") +
                                std::to_string (ligne.frequence / 1000) + " kHz bloc " +
                                std::to_string (ligne.bloc) + (ligne.matiere == 0 ? ", demo" : ", sung on");
    retenir (famille, ratio, ligne);
    if (!bundleAvant.empty() && avant.erreur[0] == '\0')
    {
        etat.counters["avant_ms"] = 1000.0 * avant.cpu / avant.secondesAudio;
        etat.counters["ratio_avant"] = avant.cpu / fat1Cpu;
        retenir (famille + ", earlier build", avant.cpu / fat1Cpu, ligne);
    }
}

void hoteLv2 (benchmark::State& etat)
{
    const Ligne ligne = lire (etat);
    // The control ports' symbols are the parameter IDs. Mono: the voice on the left and silence on the
    // right, since the LV2 bundle has two inputs.
    rapporter (etat, "LV2", ligne, CORLA_LV2_URI, {},
               [&] (const std::string& uri)
               { return mesurerLv2 (uri, reglagesCorla (ligne.groupe), ligne, ligne.canaux == 1); });
}

void hoteVst3 (benchmark::State& etat)
{
    const Ligne ligne = lire (etat);
    rapporter (etat, "VST3", ligne, CORLA_VST3, vst3Avant(),
               [&] (const std::string& bundle) { return mesurerVst3 (ligne, bundle); });
}

// The rows that must cost half of fat1 at every block size; every group at block 256.
void cas (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({"groupe", "canaux", "kHz", "bloc", "voix"});
    for (int voix : {0, 1})
        for (int canaux : {1, 2})
            for (int kHz : {48, 96})
                for (int g = 0; g < static_cast<int> (groupes().size()); ++g)
                    for (int bloc = 64; bloc <= 4096; bloc *= 2)
                        if (bloc == 256 || g < nbGroupesDeBase)
                            b->Args ({g, canaux, kHz, bloc, voix});
}

BENCHMARK (hoteLv2)->Apply (cas)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (hoteVst3)->Apply (cas)->Iterations (1)->Unit (benchmark::kMillisecond);

} // namespace

int main (int argc, char** argv)
{
    const std::string option = "--avant=";
    int restants = 1;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp (argv[i], option.c_str(), option.size()) == 0)
            vst3Avant() = argv[i] + option.size();
        else
            argv[restants++] = argv[i];
    argc = restants;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!pires().empty())
        std::printf ("\nWorst ratio to fat1 by family of rows:\n");
    for (const auto& [famille, pire] : pires())
        std::printf ("  %-40s %.2f  (%s)\n", famille.c_str(), pire.ratio, pire.ligne.c_str());
    return 0;
}
