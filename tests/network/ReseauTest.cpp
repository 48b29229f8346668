// The network layer on its own: the port rule, a member greeting a leader, and sends to a closed peer.
#include "Essai.h"
#include "Membre.h"
#include "Ports.h"
#include "SansSigpipe.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

using essai::ChefEssai;

TEST (Port, BasePortRule)
{
    struct Cas
    {
        const char* texte;
        int port;
    };
    // Accepted ports run from 1025 to 65530; 1024 and 65531 fall just outside and give the default
    // 47860. Leading blanks are skipped and reading stops at the first non-digit, so "4000x" gives
    // 4000.
    const Cas cas[] = {
        {nullptr, 47860}, {"", 47860},      {"abc", 47860},  {"1024", 47860},           {"-5000", 47860},
        {"1025", 1025},   {"50000", 50000}, {"4000x", 4000}, {" 3000", 3000},           {"65530", 65530},
        {"65531", 47860}, {"70000", 47860}, {"0", 47860},    {"99999999999999", 47860},
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.texte == nullptr ? "unset" : c.texte);
        EXPECT_EQ (brenvik::reseau::portDe (c.texte), c.port);
    }
    // The variable must be set in the environment, since atoi cannot take a null pointer.
    EXPECT_EQ (brenvik::reseau::premierPort(), std::atoi (std::getenv ("BRENVIK_PORT_ESSAI")));
}

TEST (Membre, WithoutABridgeTheGreetingCarriesAnEmptyList)
{
    // Declared before the member, so it already listens when the member's thread starts and is
    // destroyed after it.
    ChefEssai chef;
    brenvik::reseau::Membre membre ("Reseau Brenvik", "Corla", "plugin", "1.0.0");
    membre.startThread (juce::Thread::Priority::low);
    const auto bonjour = chef.attendreMessage ("bonjour").message;
    EXPECT_EQ (juce::JSON::toString (bonjour["parametres"], true), "[]");
    EXPECT_EQ (bonjour["logiciel"].toString(), "");
}

TEST (SansSigpipe, WriteToAClosedPeerFailsQuietly)
{
    int paire[2];
    ASSERT_EQ (socketpair (AF_UNIX, SOCK_STREAM, 0, paire), 0);
    // With the other end closed, a write fails with EPIPE and also raises SIGPIPE, whose default
    // action ends the process.
    close (paire[1]);
    {
        const brenvik::reseau::SansSigpipe garde;
        const char octet = 'x';
        EXPECT_EQ (write (paire[0], &octet, 1), -1);
        EXPECT_EQ (errno, EPIPE);
    }
    close (paire[0]);
    sigset_t etat;
    sigpending (&etat);
    EXPECT_FALSE (sigismember (&etat, SIGPIPE)) << "SIGPIPE left pending";
    // With a null set this only reads the thread's mask. Both checks come after the guard's scope,
    // when the signal must be neither pending nor blocked.
    pthread_sigmask (SIG_BLOCK, nullptr, &etat);
    EXPECT_FALSE (sigismember (&etat, SIGPIPE)) << "SIGPIPE left blocked";
}

} // namespace
