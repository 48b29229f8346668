// JUCE's LV2 wrapper, compiled here in place of JUCE's own file, with one difference: the state a host
// restores is decoded from JUCE's base64 only when etatBase64Admis takes it, and is otherwise left
// empty, which the processor ignores. JUCE's decoder reserves the size written before the data before
// it decodes anything: a preset whose state said -1 threw out of the host's call and ended the host.
//
// The wrapper decodes in that one place. The macro below rewrites its argument there and reaches no
// other code: MemoryBlock, the only JUCE header that names the decoder, is read before it is defined.
#include "EtatBase64.h"

#include <juce_core/juce_core.h>

#define fromBase64Encoding(texte)                                                                            \
    fromBase64Encoding (corla::etatBase64Admis (texte) ? (texte) : juce::String())
#include <juce_audio_plugin_client/juce_audio_plugin_client_LV2.cpp>
#undef fromBase64Encoding
