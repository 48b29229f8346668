/*
 * Carries a signal from its handler to the message loop through a pipe. The constructor publishes
 * the write end and registers the read end before it installs the handler, so that the handler
 * finds both ready. The destructor starts by removing the handler.
 */
#include "Signaux.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace
{

constexpr int signauxSuivis[] = {SIGTERM, SIGINT};

// The pipe's end the handler writes to: lock-free, so readable in a handler.
std::atomic<int> tubeDuSignal{-1};
static_assert (std::atomic<int>::is_always_lock_free);

extern "C" void signaler (int)
{
    // write() may change errno, which the interrupted code may be about to read.
    const int erreur = errno;
    const char octet = 0;
    [[maybe_unused]] const auto ecrits = ::write (tubeDuSignal.load(), &octet, 1);
    errno = erreur;
}

void poser (void (*gestion) (int), int options)
{
    struct sigaction action
    {
    };
    action.sa_handler = gestion;
    action.sa_flags = options;
    sigemptyset (&action.sa_mask);
    for (const int s : signauxSuivis)
        sigaction (s, &action, nullptr);
}

} // namespace

Signaux::Signaux (std::function<void()> appel) : surSignal (std::move (appel))
{
    int tube[2];
    // Without a pipe, lecture stays -1: the signals keep the handling they had, and the destructor
    // does nothing.
    if (::pipe2 (tube, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    lecture = tube[0];
    ecriture = tube[1];
    tubeDuSignal = ecriture;
    juce::LinuxEventLoop::registerFdCallback (lecture,
                                              [this] (int fd)
                                              {
                                                  char octets[64];
                                                  // Empties the pipe, so that a SIGTERM and a SIGINT
                                                  // already waiting together make one call. The read
                                                  // end does not block: once empty, read() returns -1
                                                  // and the loop ends.
                                                  while (::read (fd, octets, sizeof octets) > 0)
                                                  {
                                                  }
                                                  surSignal();
                                              });
    // Replaces JUCE's own SIGINT handler, which quits without saving anything.
    poser (signaler, SA_RESETHAND | SA_RESTART);
}

Signaux::~Signaux()
{
    if (lecture < 0)
        return;
    // Before the pipe closes, so that no later signal has the handler write to a closed
    // descriptor.
    poser (SIG_DFL, 0);
    juce::LinuxEventLoop::unregisterFdCallback (lecture);
    tubeDuSignal = -1;
    ::close (lecture);
    ::close (ecriture);
}
