#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace corla::autoreglage
{

// What a measurement hands back to its Auto workflow.
struct Resultat
{
    // Parameter values to set, in this order; raw values in each parameter's own range.
    std::vector<std::pair<juce::String, float>> reglages;
    // Status text shown once the values are applied.
    juce::String message;
    // Failure reason; when not empty nothing is applied.
    juce::String erreur;
};

} // namespace corla::autoreglage
