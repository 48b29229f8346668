#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The bundle's Turtle files, written at build time from the processor's own parameters (names, ranges,
// defaults, steps, choices), the complements of Ports.h and the factory presets, so that what hosts read
// can never drift from what the plug-in does.
namespace corla::lv2
{

struct Identite
{
    // The binary's file name in the bundle.
    juce::String binaire;
    int versionMineure = 0, versionMicro = 0;
};

// Why the processor's parameters cannot be described as the ports of Ports.h, one reason a line; empty
// when they can.
juce::String ecarts (juce::AudioProcessor& processeur);

// manifest.ttl: the plug-in, its window and its presets, each pointing at the file that describes it.
juce::String manifeste (const Identite& identite);
// dsp.ttl: the plug-in and its ports.
juce::String descriptionGreffon (juce::AudioProcessor& processeur, const Identite& identite);
// ui.ttl: the window.
juce::String descriptionFenetre();
// presets.ttl: the factory presets, as the port values they set.
juce::String descriptionPrereglages();

} // namespace corla::lv2
