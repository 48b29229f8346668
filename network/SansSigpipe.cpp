/*
 * Blocks SIGPIPE on the calling thread from constructor to destructor, so both must run on the
 * same thread; outside Linux they do nothing.
 */
#include "SansSigpipe.h"

#if JUCE_LINUX
#include <ctime>
#include <pthread.h>
#endif

namespace corla::reseau
{

#if JUCE_LINUX

SansSigpipe::SansSigpipe()
{
    sigemptyset (&pipe);
    sigaddset (&pipe, SIGPIPE);
    sigset_t enAttente;
    sigpending (&enAttente);
    dejaEnAttente = sigismember (&enAttente, SIGPIPE) == 1;
    pthread_sigmask (SIG_BLOCK, &pipe, &avant);
}

SansSigpipe::~SansSigpipe()
{
    // A SIGPIPE that was pending before belongs to someone else and stays.
    sigset_t enAttente;
    sigpending (&enAttente);
    if (!dejaEnAttente && sigismember (&enAttente, SIGPIPE) == 1)
    {
        // Taken while still blocked, since restoring the mask first could deliver it; the zero
        // timeout avoids waiting.
        const timespec zero{};
        sigtimedwait (&pipe, nullptr, &zero);
    }
    pthread_sigmask (SIG_SETMASK, &avant, nullptr);
}

#else

SansSigpipe::SansSigpipe() = default;
SansSigpipe::~SansSigpipe() = default;

#endif

} // namespace corla::reseau
