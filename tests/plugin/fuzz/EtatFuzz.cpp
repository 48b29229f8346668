// libFuzzer target for state restore: any bytes go to setStateInformation, as a host hands over a
// damaged or foreign saved state. Besides the sanitizers' checks, it stops on a parameter left outside
// its range and on a restored state that does not save and restore to what the host shows, naming the
// parameter.

#include "PortLibre.h"
#include "Processeur.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{

// Made once and never destroyed: JUCE's shutdown, run among the static destructors at exit, would free
// objects whose registry is already gone.
struct Banc
{
    juce::ScopedJuceInitialiser_GUI initialisation;
    corla::Processeur restaure;
    corla::Processeur copie;
};
Banc* banc = nullptr;

void arreter (const char* raison, juce::AudioProcessorParameter* parametre, float a, float b)
{
    std::fprintf (stderr, "%s: %s %.9g %.9g\n", raison, parametre->getName (100).toRawUTF8(), a, b);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // The processor's member looks for a leader: never one running on this computer.
    isolerDuChef();
    banc = new Banc;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* donnees, size_t taille)
{
    auto& p = banc->restaure;
    p.setStateInformation (donnees, static_cast<int> (taille));
    for (auto* parametre : p.getParameters())
        if (!(parametre->getValue() >= 0.0f && parametre->getValue() <= 1.0f))
            arreter ("outside its range", parametre, parametre->getValue(), 0.0f);

    juce::MemoryBlock etat;
    p.getStateInformation (etat);
    banc->copie.setStateInformation (etat.getData(), static_cast<int> (etat.getSize()));
    // Compared as the host shows them: a switch or a choice restored from a fraction keeps that fraction
    // as its raw value until it is saved, as its legal value, and means the same throughout.
    const auto& parametres = p.getParameters();
    const auto& copies = banc->copie.getParameters();
    for (int i = 0; i < parametres.size(); ++i)
        if (copies[i]->getCurrentValueAsText() != parametres[i]->getCurrentValueAsText())
            arreter ("not restored as saved", parametres[i], parametres[i]->getValue(),
                     copies[i]->getValue());
    return 0;
}
