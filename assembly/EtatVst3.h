#pragma once

#include <cstddef>

namespace corla
{

// Whether JUCE's VST3 wrapper can be given this saved state. The wrapper takes a trailer of its own from
// the end of every state (its private data, the data's size in 64 bits, "JUCEPrivateData") before it
// hands the rest to the processor, and trusts it: a size larger than the state made it read the private
// data from anywhere in memory, and the data itself is read as a tree of any depth, with counts it
// reserves room for. A state with that trailer is taken only when its private data is exactly what the
// wrapper writes; one without it only up to the processor's own limit plus the trailer's size, with
// text at its end that the wrapper can compare with its mark without reading past the end.
bool etatVst3Admis (const void* donnees, size_t taille);

} // namespace corla
