#pragma once

#include <juce_core/juce_core.h>

#if JUCE_LINUX
#include <csignal>
#endif

namespace corla::reseau
{

// Writing to a socket whose peer has gone raises SIGPIPE, which ends the whole process: for a plug-in,
// the host. JUCE sends without MSG_NOSIGNAL, so for as long as this object lives the signal is held
// back on the calling thread, and a SIGPIPE raised meanwhile is taken off the queue; the write itself
// just fails. Wrap every socket write in one. Other platforms need nothing here.
class SansSigpipe
{
public:
    SansSigpipe();
    ~SansSigpipe();

private:
#if JUCE_LINUX
    sigset_t pipe{};
    sigset_t avant{};
    bool dejaEnAttente = false;
#endif

    JUCE_DECLARE_NON_COPYABLE (SansSigpipe)
};

} // namespace corla::reseau
