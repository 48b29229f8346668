#pragma once

#include <utility>
#include <vector>

namespace corla
{

// A factory preset: the name hosts show, a short identifier for the preset's LV2 address, what it is
// for (host-visible, so in English like the name), and the settings it makes, by parameter ID in the
// parameter's own units. Every preset sets the same character controls and nothing else: key, scale and
// note switches stay as the song has them.
struct Prereglage
{
    const char* nom;
    const char* identifiant;
    const char* description;
    std::vector<std::pair<const char*, float>> reglages;
};

// The factory presets, the LV2 presets and the VST3 programs alike. The first one holds the settings of
// a fresh instance, which is therefore the current program until another is chosen.
const std::vector<Prereglage>& prereglages();

} // namespace corla
