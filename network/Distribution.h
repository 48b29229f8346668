#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace corla::reseau
{

using Reglage = std::function<void (const juce::String& parametre, float valeur)>;
using Destinataire = std::function<void (const juce::var& message)>;

// Handles one inbound payload from the leader. A "regler" sets one parameter through `reglerBrut`
// (raw value, when the object has "brut", even null) or `reglerValeur` (normalised "valeur"; a
// "regler" with neither is dropped); "bienvenue" does nothing; anything else goes whole to `surMessage`.
// Empty functions are skipped.
//
// Whatever arrives, nothing crashes and no unusable value gets through: a payload that is not JSON
// (read strictly, TexteJson.h) is ignored, whatever JUCE's lenient parser would make of it; a "regler"
// whose value is text, an array, an object or not a finite single-precision number is dropped.
//
// Depends on juce_core only, so that it can be fuzzed on its own.
void distribuer (const juce::MemoryBlock& bloc, const Reglage& reglerValeur, const Reglage& reglerBrut,
                 const Destinataire& surMessage);

} // namespace corla::reseau
