/*
 * Runs a voice through an LV2 corrector in blocks and returns its output with the latency the
 * plugin reports. The plugin is looked up once; a call of the returned closure then turns the
 * engine's settings into control values and hosts a new instance for that signal alone.
 */
#include "Fat1.h"

#include "HoteLv2.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

namespace corla::rapports
{

namespace
{

constexpr int blocFat1 = 256;

corla::banc::MondeLv2& monde()
{
    // Built on first use and kept until exit, because the plugin pointer held by the closures
    // belongs to it.
    static corla::banc::MondeLv2 m ("");
    return m;
}

Sortie sortieDeFat1 (const LilvPlugin* plugin, const std::vector<float>& x, double frequence,
                     const corla::moteur::Reglages& reglages)
{
    std::vector<std::pair<std::string, float>> controles;
    // Bit i of the note mask drives control m00 to m11: mask 5 (binary 101) sets m00 and m02 to 1,
    // the others to 0.
    for (int i = 0; i < 12; ++i)
        controles.emplace_back ((i < 10 ? "m0" : "m") + std::to_string (i),
                                (reglages.notes >> i) & 1 ? 1.0f : 0.0f);
    controles.emplace_back ("filter", std::clamp (reglages.vitesseMs * 0.001f, 0.02f, 0.5f));
    controles.emplace_back ("fastmode", reglages.vitesseMs < 1.0f ? 1.0f : 0.0f);
    controles.emplace_back ("offset", std::clamp (reglages.transposeDemiTons, -2.0f, 2.0f));
    corla::banc::InstanceLv2 instance (monde(), plugin, frequence, blocFat1, controles);
    Sortie s;
    s.signal.assign (x.size(), 0.0f);
    for (size_t debut = 0; debut < x.size(); debut += blocFat1)
    {
        const float* entree = x.data() + debut;
        float* sortie = s.signal.data() + debut;
        // The last block may be short: 600 samples run as 256, 256 and 88.
        instance.traiter (&entree, &sortie, static_cast<int> (std::min<size_t> (blocFat1, x.size() - debut)));
    }
    s.delai = instance.latence();
    return s;
}

} // namespace

Correcteur correcteurFat1()
{
    const LilvPlugin* plugin = monde().trouver ("http://gareus.org/oss/lv2/fat1");
    if (plugin == nullptr)
        return {};
    return [plugin] (const std::vector<float>& x, double frequence, const corla::moteur::Reglages& reglages)
    { return sortieDeFat1 (plugin, x, frequence, reglages); };
}

} // namespace corla::rapports
