/*
 * Moves length-prefixed frames between a non-blocking socket and the message thread. The reading
 * thread takes a header, then its payload, and offers the payload to a bounded queue, retrying
 * while that is full. The queue keeps at most one delivery pending on the message thread, which
 * passes batches to the member. Writes run on the caller's thread with the same try-then-poll
 * loop, under a deadline.
 */
#include "Connexion.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

namespace corla::reseau
{

namespace
{

constexpr int tranchePollMs = 100;
constexpr int attentePleineMs = 10;

} // namespace

Membre::Connexion::Connexion (std::shared_ptr<Arrivees> destination)
    : juce::Thread ("Reseau Brenvik lecture"), arrivees (std::move (destination))
{
}

Membre::Connexion::~Connexion()
{
    // The reader must end before the socket closes, since it still uses the handle; its short
    // waits let it notice the request well within the second.
    stopThread (1000);
    socket.close();
}

bool Membre::Connexion::connecter (int port, int delaiMs)
{
    if (!socket.connect ("127.0.0.1", port, delaiMs))
        return false;
    // Set before the thread starts: a reader that ended at once would otherwise have its false
    // overwritten, and the connection would look alive for good.
    lecture = true;
    startThread (juce::Thread::Priority::low);
    return true;
}

// MSG_NOSIGNAL: a peer that has gone raises no SIGPIPE, which would end the host.
bool Membre::Connexion::ecrire (const juce::MemoryBlock& trame, int delaiMs)
{
    const int prise = socket.getRawSocketHandle();
    const auto* octets = static_cast<const char*> (trame.getData());
    size_t reste = trame.getSize();
    // One deadline for the whole frame: partial sends do not extend it.
    const double finMs = juce::Time::getMillisecondCounterHiRes() + delaiMs;
    while (reste > 0)
    {
        const auto n = ::send (prise, octets, reste, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0)
        {
            octets += n;
            reste -= static_cast<size_t> (n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            return false;
        const double maintenant = juce::Time::getMillisecondCounterHiRes();
        if (maintenant >= finMs || juce::Thread::currentThreadShouldExit())
            return false;
        // The added 1 rounds up: with 0.4 ms left the wait is 1 ms, not a zero wait that would
        // spin.
        pollfd attente{prise, POLLOUT, 0};
        ::poll (&attente, 1, juce::jmin (tranchePollMs, static_cast<int> (finMs - maintenant) + 1));
    }
    return true;
}

// Returns true only once all `taille` bytes are in. There is no deadline: a silent peer is waited
// for until the thread is asked to exit.
bool Membre::Connexion::lire (void* destination, size_t taille)
{
    const int prise = socket.getRawSocketHandle();
    auto* octets = static_cast<char*> (destination);
    while (taille > 0)
    {
        if (threadShouldExit())
            return false;
        const auto n = ::recv (prise, octets, taille, MSG_DONTWAIT);
        if (n > 0)
        {
            octets += n;
            taille -= static_cast<size_t> (n);
            continue;
        }
        if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK))
            return false;
        pollfd attente{prise, POLLIN, 0};
        ::poll (&attente, 1, tranchePollMs);
    }
    return true;
}

// A refused block is left intact, so the same one can be offered again.
bool Membre::Connexion::remettre (juce::MemoryBlock& bloc)
{
    while (!arrivees->deposer (bloc))
    {
        wait (attentePleineMs);
        if (threadShouldExit())
            return false;
    }
    return true;
}

void Membre::Connexion::run()
{
    while (!threadShouldExit())
    {
        juce::uint32 entete[2];
        if (!lire (entete, sizeof (entete)) || juce::ByteOrder::swapIfBigEndian (entete[0]) != magie)
            break;
        const auto taille = juce::ByteOrder::swapIfBigEndian (entete[1]);
        if (taille > tailleMaxEntrante)
            break;
        if (taille == 0)
            continue;
        juce::MemoryBlock bloc (taille);
        if (!lire (bloc.getData(), taille) || !remettre (bloc))
            break;
    }
    lecture = false;
}

bool Membre::Arrivees::deposer (juce::MemoryBlock& bloc)
{
    const std::lock_guard<std::mutex> garde (verrou);
    if (file.size() >= capacite)
        return false;
    file.push_back (std::move (bloc));
    if (!prevue)
        prevoir();
    return true;
}

void Membre::Arrivees::prevoir()
{
    // The captured shared pointer keeps the queue alive until the message runs. If posting fails,
    // `prevue` stays false and the next deposit tries again.
    prevue = juce::MessageManager::callAsync ([soi = shared_from_this()] { soi->livrer(); });
}

void Membre::Arrivees::livrer()
{
    // Held through the whole batch, whereas `verrou` is released before `traiter`, so the reader
    // can keep depositing. With 150 blocks queued, successive deliveries take 64, 64 and 22.
    const std::lock_guard<std::mutex> enLivraison (livraison);
    std::deque<juce::MemoryBlock> lot;
    {
        const std::lock_guard<std::mutex> garde (verrou);
        const auto n = std::min (file.size(), parLivraison);
        std::move (file.begin(), file.begin() + static_cast<std::ptrdiff_t> (n), std::back_inserter (lot));
        file.erase (file.begin(), file.begin() + static_cast<std::ptrdiff_t> (n));
        prevue = false;
        // What is left goes in a later message, so that a flood never holds the message thread.
        if (!file.empty())
            prevoir();
    }
    if (membre != nullptr)
        membre->traiter (lot);
}

// Must not be called from within `traiter`: `livraison` is already held there and is not
// recursive.
void Membre::Arrivees::fermer()
{
    const std::lock_guard<std::mutex> enLivraison (livraison);
    membre = nullptr;
}

} // namespace corla::reseau
