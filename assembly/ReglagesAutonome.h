#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

// The Standalone's settings: its file (~/.config/Corla.settings: the audio devices, the window's place and
// the plug-in's state), and the notice the window shows about it.
struct ReglagesAutonome
{
    // Never null.
    std::unique_ptr<juce::PropertiesFile> fichier;
    // Empty when the file was taken as it was.
    juce::String avis;
};

// The settings file `options` names, opened only once JUCE's readers can be given it safely: JUCE's
// settings file reads its file with the same recursive XML reader as a state (and any file it finds,
// devices and pipes included, to its end), parses every value that looks like XML, and reserves the size
// written before a base64 state before it decodes it; and it writes over a file it could not read at its
// first save. A file that fails a check is set aside as <name>.illisible (replacing an older one), the
// Standalone starts from its defaults, and the notice says so. Message thread.
ReglagesAutonome reglagesAutonome (const juce::PropertiesFile::Options& options);
