// libFuzzer target for the handler of everything the leader sends: any bytes go in as one payload.
// Besides the sanitizers' checks, it stops on a value that a parameter could not take.

#include "Distribution.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace
{

void verifier (const juce::String&, float valeur)
{
    if (!std::isfinite (valeur))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* donnees, size_t taille)
{
    static const corla::reseau::Reglage regler = verifier;
    static const corla::reseau::Destinataire recevoir = [] (const juce::var& message)
    { (void)juce::JSON::toString (message, true); };
    corla::reseau::distribuer (juce::MemoryBlock (donnees, taille), regler, regler, recevoir);
    return 0;
}
