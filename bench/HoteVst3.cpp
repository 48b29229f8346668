/*
 * Opens a VST3 bundle as a shared library, builds the first audio effect its factory lists, and
 * runs it on blocks of 32-bit float samples. The module yields the factory; the instance draws a
 * component, an audio processor and an edit controller from it, links them, agrees on channels and
 * starts processing. A step that fails stores a message in erreur_ and returns early, and the
 * destructor undoes only what was reached. The plug-in's code lives in the library, so the module
 * must outlive its instances. Parameters, latency and traiter need a construction that succeeded.
 */
#include "HoteVst3.h"

#include <pluginterfaces/vst/vstspeaker.h>

#include <dlfcn.h>

#include <cstring>

namespace corla::banc
{

using namespace Steinberg;

namespace
{

template <typename Interface>
RefVst3<Interface> creer (IPluginFactory& fabrique, const TUID classe, const TUID iid)
{
    void* objet = nullptr;
    // The pointer is cleared on failure, so callers need only one null test whatever the factory
    // left in it.
    if (fabrique.createInstance (classe, iid, &objet) != kResultOk)
        objet = nullptr;
    return RefVst3<Interface> (static_cast<Interface*> (objet));
}

// Asks an existing object for another of its interfaces; null means it doesn't offer that one,
// which callers treat as an error or as an optional feature.
template <typename Interface> RefVst3<Interface> demander (FUnknown& objet, const TUID iid)
{
    void* interface = nullptr;
    if (objet.queryInterface (iid, &interface) != kResultOk)
        interface = nullptr;
    return RefVst3<Interface> (static_cast<Interface*> (interface));
}

std::string disposition (Vst::SpeakerArrangement entree, Vst::SpeakerArrangement sortie)
{
    return std::to_string (Vst::SpeakerArr::getChannelCount (entree)) + " in, " +
           std::to_string (Vst::SpeakerArr::getChannelCount (sortie)) + " out";
}

} // namespace

ModuleVst3::ModuleVst3 (const std::string& bundle)
{
    // A bundle keeps its module in Contents/<architecture>-linux/, named after the bundle.
    const auto debut = bundle.find_last_of ('/') + 1;
    // For build/Gain.vst3 the name starts at 6 and the suffix at 10, giving Gain, so the file
    // opened is build/Gain.vst3/Contents/x86_64-linux/Gain.so. The path must not end in a slash,
    // because the name is what follows the last one.
    const auto nom = bundle.substr (debut, bundle.rfind (".vst3") - debut);
    bibliotheque = dlopen ((bundle + "/Contents/x86_64-linux/" + nom + ".so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (bibliotheque == nullptr)
        return;
    // Linux modules may ask for their handle before anything else, and to be told when they go.
    if (auto* entree = reinterpret_cast<bool (*) (void*)> (dlsym (bibliotheque, "ModuleEntry")))
    {
        if (!entree (bibliotheque))
            return;
        // Looked up only once ModuleEntry has succeeded, so the destructor never calls ModuleExit
        // for a module that refused to start.
        sortie = reinterpret_cast<bool (*)()> (dlsym (bibliotheque, "ModuleExit"));
    }
    if (auto* usine = reinterpret_cast<IPluginFactory* (*)()> (dlsym (bibliotheque, "GetPluginFactory")))
        fabrique_.reset (usine());
}

ModuleVst3::~ModuleVst3()
{
    // The order matters: the factory is let go while its code is still loaded, then the module is
    // told to leave, and only then is the library closed.
    fabrique_.reset();
    if (sortie != nullptr)
        sortie();
    if (bibliotheque != nullptr)
        dlclose (bibliotheque);
}

InstanceVst3::InstanceVst3 (const ModuleVst3& module, int nbCanaux, double frequence, int blocMax)
    : canaux (nbCanaux), canauxEntree (static_cast<size_t> (nbCanaux)),
      canauxSortie (static_cast<size_t> (nbCanaux))
{
    IPluginFactory* fabrique = module.fabrique();
    if (fabrique == nullptr)
    {
        erreur_ = "the VST3 module would not open";
        return;
    }
    PClassInfo classe{};
    bool trouvee = false;
    // The loop stops at the first class in the audio effect category, leaving its description in
    // classe; a module may also list other classes, such as its controller.
    for (int32 i = 0; i < fabrique->countClasses() && !trouvee; ++i)
        trouvee = fabrique->getClassInfo (i, &classe) == kResultOk &&
                  std::strcmp (classe.category, kVstAudioEffectClass) == 0;
    if (!trouvee)
    {
        erreur_ = "the VST3 module has no audio effect";
        return;
    }

    composant = creer<Vst::IComponent> (*fabrique, classe.cid, Vst::IComponent_iid);
    if (composant == nullptr || composant->initialize (nullptr) != kResultOk)
    {
        erreur_ = "the VST3 component would not initialise";
        // Dropped here so that the destructor doesn't call terminate on a component that never
        // initialised.
        composant.reset();
        return;
    }
    processeur = demander<Vst::IAudioProcessor> (*composant, Vst::IAudioProcessor_iid);
    // The component names its controller's class, and the factory then builds the controller as a
    // separate object with its own initialize and terminate.
    TUID classeControleur{};
    if (composant->getControllerClassId (classeControleur) == kResultOk)
        controleur = creer<Vst::IEditController> (*fabrique, classeControleur, Vst::IEditController_iid);
    if (processeur == nullptr || controleur == nullptr || controleur->initialize (nullptr) != kResultOk)
    {
        erreur_ = "the VST3 audio processor or edit controller is missing";
        // The initialize call comes last in the test, so a controller that is present here hasn't
        // been initialised and must not be terminated. The component has been, and the destructor
        // still terminates it.
        controleur.reset();
        return;
    }
    pointComposant = demander<Vst::IConnectionPoint> (*composant, Vst::IConnectionPoint_iid);
    pointControleur = demander<Vst::IConnectionPoint> (*controleur, Vst::IConnectionPoint_iid);
    // Connection points are optional. When both halves have one, each is given the other so that
    // they can exchange messages.
    if (pointComposant != nullptr && pointControleur != nullptr)
    {
        pointComposant->connect (pointControleur.get());
        pointControleur->connect (pointComposant.get());
    }

    // One channel asks for mono, any other count for stereo, with the same arrangement on input
    // and output.
    Vst::SpeakerArrangement entree = canaux == 1 ? Vst::SpeakerArr::kMono : Vst::SpeakerArr::kStereo;
    Vst::SpeakerArrangement sortie = entree;
    if (processeur->setBusArrangements (&entree, 1, &sortie, 1) != kResultTrue)
    {
        // The plug-in answers with the nearest arrangement it takes.
        processeur->getBusArrangement (Vst::kInput, 0, entree);
        processeur->getBusArrangement (Vst::kOutput, 0, sortie);
        erreur_ = "the VST3 refused " + std::to_string (canaux) + " channels each way; it offers " +
                  disposition (entree, sortie);
        return;
    }
    composant->activateBus (Vst::kAudio, Vst::kInput, 0, true);
    composant->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
    // VST3 wants the rate, sample format and largest block settled before the component becomes
    // active, so setupProcessing comes before setActive. Later blocks must not exceed blocMax.
    Vst::ProcessSetup reglage{Vst::kRealtime, Vst::kSample32, blocMax, frequence};
    if (processeur->setupProcessing (reglage) != kResultOk || composant->setActive (true) != kResultOk)
    {
        erreur_ = "the VST3 would not start at this rate and block size";
        return;
    }
    // Set only once both calls have succeeded; the destructor relies on it to know whether there
    // is processing to stop.
    actif = true;
    processeur->setProcessing (true);

    busEntree.numChannels = busSortie.numChannels = canaux;
    // The buses keep the addresses of these pointer arrays, so traiter replaces the entries and
    // the arrays themselves must not be resized.
    busEntree.channelBuffers32 = canauxEntree.data();
    busSortie.channelBuffers32 = canauxSortie.data();
    donnees.processMode = Vst::kRealtime;
    donnees.symbolicSampleSize = Vst::kSample32;
    donnees.numInputs = donnees.numOutputs = 1;
    donnees.inputs = &busEntree;
    donnees.outputs = &busSortie;
}

InstanceVst3::~InstanceVst3()
{
    // Teardown mirrors the constructor: stop processing, deactivate, unlink the two halves, then
    // terminate the controller before the component.
    if (actif)
    {
        processeur->setProcessing (false);
        composant->setActive (false);
    }
    if (pointComposant != nullptr && pointControleur != nullptr)
    {
        pointComposant->disconnect (pointControleur.get());
        pointControleur->disconnect (pointComposant.get());
    }
    if (controleur != nullptr)
        controleur->terminate();
    if (composant != nullptr)
        composant->terminate();
}

// Takes plain values, not normalised ones, and stops at the first that fails; those set before it
// stay set.
bool InstanceVst3::poserParametres (const std::vector<std::pair<Vst::ParamID, float>>& parametres)
{
    for (const auto& [id, brut] : parametres)
    {
        Vst::ParameterInfo info{};
        bool trouve = false;
        for (int32 i = 0; i < controleur->getParameterCount() && !trouve; ++i)
            trouve = controleur->getParameterInfo (i, info) == kResultOk && info.id == id;
        // A stepped parameter's plain value is taken as a step number from 0: step 2 with a
        // stepCount of 4 gives 0.5. A continuous one starts at 0.0 and gets its value from the
        // text conversion below.
        Vst::ParamValue normalise = info.stepCount > 0 ? brut / info.stepCount : 0.0;
        const std::string texte = std::to_string (brut);
        // The controller parses text as UTF-16. Widening character by character is enough, since
        // to_string yields only ASCII here: -6 becomes -6.000000.
        std::u16string texteVst3 (texte.begin(), texte.end());
        // An unknown id fails first, so the controller is never asked to parse a value for it.
        if (!trouve || (info.stepCount == 0 &&
                        controleur->getParamValueByString (id, texteVst3.data(), normalise) != kResultOk))
        {
            erreur_ = "the VST3 has no parameter " + std::to_string (id) + " taking " + texte;
            return false;
        }
        controleur->setParamNormalized (id, normalise);
    }
    return true;
}

int InstanceVst3::latence() const
{
    return static_cast<int> (processeur->getLatencySamples());
}

void InstanceVst3::traiter (const float* const* entrees, float* const* sorties, int n)
{
    // Reads one pointer per channel from both arrays, so each must hold at least as many as the
    // channel count given at construction.
    for (size_t c = 0; c < canauxEntree.size(); ++c)
    {
        // The SDK's buffers are not const; the plug-in only reads its inputs.
        canauxEntree[c] = const_cast<float*> (entrees[c]);
        canauxSortie[c] = sorties[c];
    }
    donnees.numSamples = n;
    processeur->process (donnees);
}

} // namespace corla::banc
