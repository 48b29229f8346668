#pragma once

#include <juce_core/juce_core.h>

// Texts the tests compare: JSON on one line, as the network sends it, and UTF-8 literals.
namespace corla::essais
{

inline juce::String json (const juce::var& v)
{
    return juce::JSON::toString (v, true);
}

inline juce::String utf8 (const char* texte)
{
    return juce::String (juce::CharPointer_UTF8 (texte));
}

} // namespace corla::essais
