// JUCE's VST3 wrapper, compiled here in place of JUCE's own file, with one difference: the component the
// factory makes reads each state a host restores, checks it (etatVst3Admis) and only then hands it to
// JUCE's code, which reads its own trailer from it before the processor sees the rest.
//
// JUCE's component class can be derived from, but its factory function is the one place that makes it:
// that function is renamed where JUCE's file defines it (the macro below only applies to a name followed
// by parentheses, which the factory's registration is not), and the registration finds ours under JUCE's
// name instead. Everything else is JUCE's file as it stands; a JUCE that changes these names fails to
// build here rather than running unchecked.
#include "EtatVst3.h"

namespace Steinberg
{
class FUnknown;
namespace Vst
{
class IHostApplication;
}
} // namespace Steinberg

namespace juce
{
static Steinberg::FUnknown* createComponentInstance (Steinberg::Vst::IHostApplication*);
}

#define createComponentInstance(hote) creerComposantJuce [[maybe_unused]] (hote)
#include <juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp>
#undef createComponentInstance

namespace juce
{

class ComposantCorla final : public JuceVST3Component
{
public:
    using JuceVST3Component::JuceVST3Component;

    tresult PLUGIN_API setState (IBStream* flux) override
    {
        if (flux == nullptr)
            return kInvalidArgument;
        if (flux->seek (0, IBStream::kIBSeekSet, nullptr) != kResultTrue)
            return kResultFalse;
        // The whole state, read as far as a state can be taken: a host's stream may not know its size,
        // or say it wrongly.
        MemoryBlock etat;
        {
            MemoryOutputStream lu (etat, false);
            char tampon[4096];
            for (;;)
            {
                Steinberg::int32 n = 0;
                const auto resultat = flux->read (tampon, static_cast<Steinberg::int32> (sizeof tampon), &n);
                if (n > 0)
                    lu.write (tampon, static_cast<size_t> (n));
                if (resultat != kResultOk || n <= 0 || lu.getDataSize() > tailleLue)
                    break;
            }
        }
        if (etat.getSize() > tailleLue || !corla::etatVst3Admis (etat.getData(), etat.getSize()))
            return kResultFalse;
        const VSTComSmartPtr<Steinberg::MemoryStream> verifie (
            new Steinberg::MemoryStream (etat.getData(), static_cast<Steinberg::TSize> (etat.getSize())),
            false);
        return JuceVST3Component::setState (verifie.get());
    }

private:
    // Past anything etatVst3Admis takes.
    static constexpr size_t tailleLue = 1 << 20;
};

static FUnknown* createComponentInstance (Vst::IHostApplication* hote)
{
    return static_cast<Vst::IAudioProcessor*> (new ComposantCorla (hote));
}

} // namespace juce
