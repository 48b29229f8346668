#pragma once

#include "Parametres.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <map>

// Parameter steps the tests share, on a parameter tree or on anything that owns one (the processor).
namespace corla::essais
{

inline juce::AudioProcessorValueTreeState& arbreDe (juce::AudioProcessorValueTreeState& arbre)
{
    return arbre;
}

template <typename Proprietaire> juce::AudioProcessorValueTreeState& arbreDe (Proprietaire& proprietaire)
{
    return proprietaire.getParametres();
}

// Sets a parameter from a raw value in its own units, as host automation does (no gesture).
template <typename Cible> void regler (Cible& cible, const juce::String& id, float brut)
{
    auto* parametre = arbreDe (cible).getParameter (id);
    ASSERT_NE (parametre, nullptr) << id;
    parametre->setValueNotifyingHost (parametre->convertTo0to1 (brut));
}

template <typename Cible> float brute (Cible& cible, const juce::String& id)
{
    return arbreDe (cible).getRawParameterValue (id)->load();
}

// Every raw value by ID, for before/after comparisons that name what changed.
template <typename Cible> std::map<juce::String, float> brutes (Cible& cible)
{
    std::map<juce::String, float> valeurs;
    for (const auto& id : corla::tousLesIds())
        valeurs[id] = brute (cible, id);
    return valeurs;
}

} // namespace corla::essais
