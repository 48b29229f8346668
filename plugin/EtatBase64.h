#pragma once

#include <juce_core/juce_core.h>

namespace corla
{

// Whether a state in JUCE's base64 (its decoded size, a dot, the data), as JUCE's LV2 wrapper and its
// Standalone player keep one, can be decoded and restored: JUCE's decoder first reserves the size written
// there, and threw on a negative one; the block must then be one the processor takes
// (corla::Processeur::etatAdmis). Any thread.
bool etatBase64Admis (const juce::String& texte);

} // namespace corla
