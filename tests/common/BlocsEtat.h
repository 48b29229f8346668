#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>

// Saved states written by hand, as hostile or damaged ones reach a plug-in.
namespace corla::essais
{

inline std::string fois (const char* motif, int n)
{
    std::string texte;
    for (int i = 0; i < n; ++i)
        texte += motif;
    return texte;
}

// The processor's binary wrapper around `xml`: magic, length, the text and a zero byte.
inline juce::MemoryBlock blocXml (const std::string& xml)
{
    juce::MemoryBlock bloc;
    const uint32_t magie = 0x21324356;
    const auto longueur = static_cast<uint32_t> (xml.size() + 1);
    bloc.append (&magie, 4);
    bloc.append (&longueur, 4);
    bloc.append (xml.c_str(), longueur);
    return bloc;
}

} // namespace corla::essais
