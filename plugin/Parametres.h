#pragma once

#include <juce_core/juce_core.h>

// Parameter identities and their host-facing value texts.
namespace corla
{

// Every parameter ID is versioned from here; bump when a parameter's meaning changes.
inline constexpr int versionHint = 1;

// The ten non-switch parameters, in the order of the raw-value table (the note switches n0..n11 follow).
inline constexpr const char* IDS[10] = {"tonique", "gamme",     "vitesse", "humanize", "vibrato",
                                        "formant", "preserver", "transpose", "mix",    "sortie"};

// "20", "-3": nearest integer, halves to even.
juce::String texteEntier (float valeur);
// "+3", "0", "-3".
juce::String texteEntierSigne (float valeur);
// "+1.5", "0.0", "-0.1": one decimal, "+" above 0.04.
juce::String texteDixiemeSigne (float valeur);

} // namespace corla
