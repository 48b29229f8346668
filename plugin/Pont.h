#pragma once

#include "Membre.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace corla
{

// Lets the leader see and set every parameter as the user would: installs into the member the
// parameter list it sends ("id", "nom", "valeur", "brut", "texte", "pas" per parameter, in the
// processor's order) and the two setters for "regler", which clamp into range and notify the host
// inside a change gesture. Call once, before the member's thread starts; the tree must outlive it.
void brancher (corla::reseau::Membre& membre, juce::AudioProcessorValueTreeState& parametres);

} // namespace corla
