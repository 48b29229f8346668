#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <utility>

namespace corla
{

// A message between a plug-in and its leader: a JSON object whose properties keep the order of the list.
juce::var objet (std::initializer_list<std::pair<const char*, juce::var>> proprietes);

} // namespace corla
