#pragma once

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

// A plain VST3 host on the SDK's interfaces alone: the module is opened as hosts open it, and each
// instance is a component with its audio processor and its edit controller, connected to each other,
// running one main bus each way in 32-bit floats.
namespace corla::banc
{

// Drops one reference to a VST3 object.
struct Relacher
{
    void operator() (Steinberg::FUnknown* objet) const { objet->release(); }
};

template <typename Interface> using RefVst3 = std::unique_ptr<Interface, Relacher>;

// The VST3 number JUCE's wrapper gives the parameter `id`: its string hash with the top bit cleared.
inline Steinberg::Vst::ParamID identifiantJuce (const std::string& id)
{
    uint32_t hache = 0;
    for (unsigned char c : id)
        hache = 31 * hache + c;
    return hache & 0x7fffffffu;
}

class ModuleVst3
{
public:
    // Opens the module of the bundle folder `bundle` (…/Name.vst3) and takes its factory.
    explicit ModuleVst3 (const std::string& bundle);
    ~ModuleVst3();
    ModuleVst3 (const ModuleVst3&) = delete;
    ModuleVst3& operator= (const ModuleVst3&) = delete;

    Steinberg::IPluginFactory* fabrique() const { return fabrique_.get(); }

private:
    void* bibliotheque = nullptr;
    bool (*sortie)() = nullptr;
    RefVst3<Steinberg::IPluginFactory> fabrique_;
};

// One running instance of the module's first audio effect, with `canaux` channels in and out.
class InstanceVst3
{
public:
    // Created, its buses set to mono or stereo, set up for `frequence` and blocks of at most `blocMax`
    // samples, active and processing; erreur() says which step failed when one did.
    InstanceVst3 (const ModuleVst3& module, int canaux, double frequence, int blocMax);
    ~InstanceVst3();
    InstanceVst3 (const InstanceVst3&) = delete;
    InstanceVst3& operator= (const InstanceVst3&) = delete;

    const std::string& erreur() const { return erreur_; }

    // Sets parameters (ID, plain value) through the edit controller, as its text would: a stepped
    // parameter takes the step's number, a continuous one its value written out. Returns false, with
    // erreur() set, when an ID is unknown or a value refused.
    bool poserParametres (const std::vector<std::pair<Steinberg::Vst::ParamID, float>>& parametres);

    int latence() const;

    // Runs `n` samples: input channel i reads entrees[i], output channel i writes sorties[i].
    void traiter (const float* const* entrees, float* const* sorties, int n);

private:
    std::string erreur_;
    RefVst3<Steinberg::Vst::IComponent> composant;
    RefVst3<Steinberg::Vst::IAudioProcessor> processeur;
    RefVst3<Steinberg::Vst::IEditController> controleur;
    RefVst3<Steinberg::Vst::IConnectionPoint> pointComposant, pointControleur;
    bool actif = false;
    int canaux = 0;
    std::vector<float*> canauxEntree, canauxSortie;
    Steinberg::Vst::AudioBusBuffers busEntree{}, busSortie{};
    Steinberg::Vst::ProcessData donnees;
};

} // namespace corla::banc
