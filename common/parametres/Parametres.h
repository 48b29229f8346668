#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Parameter identities and their host-facing value texts.
namespace corla
{

// Every parameter ID is versioned from here; bump when a parameter's meaning changes.
inline constexpr int versionHint = 1;

// ID of the switch that allows pitch class `classe` (0 = C): "n0" to "n11".
juce::String idNote (int classe);
// Every parameter's ID, in the order hosts list them: the 22 of the first release (key, scale, the
// correction and voice controls, mix, output, then n0 to n11), then those added since, which go after
// them so that hosts keeping parameters by index find the older ones where they were. A saved state
// holds its values by these IDs.
juce::StringArray tousLesIds();

// "20", "-3": nearest integer, halves to even.
juce::String texteEntier (float valeur);
// "+3", "0", "-3".
juce::String texteEntierSigne (float valeur);
// "+1.5", "0.0", "-0.1": one decimal, "+" above 0.04.
juce::String texteDixiemeSigne (float valeur);
// "440.0": one decimal.
juce::String texteDixieme (float valeur);
// A MIDI channel: "Any" for 0, else "1" to "16".
juce::String texteCanal (int canal);

// Sets a parameter as a user's knob move would: inside one change gesture, notifying the host, so that
// hosts record changes from Auto, the leader or the scale switches like any other automation.
void reglerNormalise (juce::RangedAudioParameter& parametre, float normalisee);
// The same from a raw value in the parameter's own units, clamped into its range and snapped to it.
void reglerBrut (juce::RangedAudioParameter& parametre, float brut);

} // namespace corla
