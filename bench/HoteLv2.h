#pragma once

#include <lilv/lilv.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// A plain LV2 host, as small as a host can be: lilv finds and instantiates the plug-in, the host maps
// URIs, offers the block-length options, and connects every port, atom ports to empty sequences. Control
// inputs start at their defaults and are set by symbol, as hosts and PipeWire's filter chain set them.
namespace corla::banc
{

class MondeLv2
{
public:
    // Loads the system's bundles and, when given, the bundle folder `dossierBundle` (ending in '/').
    explicit MondeLv2 (const std::string& dossierBundle);
    ~MondeLv2();
    MondeLv2 (const MondeLv2&) = delete;
    MondeLv2& operator= (const MondeLv2&) = delete;

    const LilvPlugin* trouver (const std::string& uri) const;
    LV2_URID mapper (const std::string& uri);

    LilvWorld* monde = nullptr;
    LV2_URID_Map carte{};
    LV2_URID_Unmap carteInverse{};

private:
    std::map<std::string, LV2_URID> urids;
    std::vector<std::string> uris;
};

// One running instance with its audio ports connected block by block to caller-owned channels.
class InstanceLv2
{
public:
    // Instantiates `plugin` at `frequence` for blocks of at most `blocMax` samples, ports connected,
    // controls at their defaults and `controles` (symbol, value) applied, activated.
    InstanceLv2 (MondeLv2& monde, const LilvPlugin* plugin, double frequence, int blocMax,
                 const std::vector<std::pair<std::string, float>>& controles = {});
    ~InstanceLv2();
    InstanceLv2 (const InstanceLv2&) = delete;
    InstanceLv2& operator= (const InstanceLv2&) = delete;

    bool valide() const { return instance != nullptr; }
    int nbEntrees() const { return static_cast<int> (entreesAudio.size()); }
    int nbSorties() const { return static_cast<int> (sortiesAudio.size()); }

    // The delay the plug-in reports on its latency port after a run, in samples.
    int latence() const;

    // The control port `symbole`'s value, which the next run sees; false for a symbol the plug-in lacks.
    bool regler (const std::string& symbole, float valeur);
    // The control port `symbole`'s value, NaN for a symbol the plug-in lacks.
    float controle (const std::string& symbole) const;

    LilvInstance* lilv() const { return instance; }

    // Runs `n` samples: audio input i reads entrees[i], output i writes sorties[i].
    void traiter (const float* const* entrees, float* const* sorties, int n);

private:
    MondeLv2& monde;
    LilvInstance* instance = nullptr;
    std::vector<uint32_t> entreesAudio, sortiesAudio;
    std::vector<float> controles;
    std::map<std::string, uint32_t> portsControle;
    int portLatence = -1;
    // Atom buffers as 64-bit words, the alignment the atom headers expect.
    std::vector<std::vector<uint64_t>> atomesEntree, atomesSortie;
    LV2_URID chunk = 0;
    int32_t blocMin = 1, blocMax = 0, tailleSequence = 0;
    float frequence = 0.0f;
    std::vector<LV2_Options_Option> options;
    LV2_Feature fonctions[4]{};
    const LV2_Feature* listeFonctions[5]{};
};

} // namespace corla::banc
