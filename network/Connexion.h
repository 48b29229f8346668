#pragma once

#include "Membre.h"

namespace corla::reseau
{

// One TCP connection to the leader in the framing of juce::InterprocessConnection (the magic number,
// then the payload length, both 32-bit little-endian, then the payload), on JUCE's socket but with
// reads and writes of our own: JUCE's connection writes without a time limit and reads whatever size a
// header announces into memory. Its reading thread checks the magic number and the size before reading
// a payload, and hands complete payloads to `arrivees`; a foreign header, an oversized frame or a closed
// socket end the reading, which `vivante` then reports.
//
// Threads: `connecter`, `ecrire` and destruction on the member thread (or on the owner's, in
// `Membre::arreter`, once the member thread has ended); the reading thread of its own.
class Membre::Connexion final : private juce::Thread
{
public:
    explicit Connexion (std::shared_ptr<Arrivees> destination);
    ~Connexion() override;

    bool connecter (int port, int delaiMs);
    // Writes one whole frame, or gives up when the peer has not taken it within `delaiMs` or the calling
    // thread is asked to exit; after a failure the stream is broken and the connection must go.
    bool ecrire (const juce::MemoryBlock& trame, int delaiMs);
    bool vivante() const noexcept { return lecture.load(); }

private:
    void run() override;
    bool lire (void* destination, size_t taille);
    bool remettre (juce::MemoryBlock& bloc);

    juce::StreamingSocket socket;
    const std::shared_ptr<Arrivees> arrivees;
    std::atomic<bool> lecture{false};

    JUCE_DECLARE_NON_COPYABLE (Connexion)
};

// Inbound payloads on their way from the reading thread to the message thread, where the member handles
// them in batches. Shared with the pending delivery, which may outlive the member.
class Membre::Arrivees final : public std::enable_shared_from_this<Arrivees>
{
public:
    // A leader that sends faster than the message thread handles fills the queue; its reader then
    // stops reading, and TCP holds the leader back.
    static constexpr size_t capacite = 256;
    static constexpr size_t parLivraison = 64;

    explicit Arrivees (Membre& destinataire) : membre (&destinataire) {}

    // Reading thread. False when the queue is full: the payload stays with the caller.
    bool deposer (juce::MemoryBlock& bloc);
    // Any thread. Waits for a delivery in progress; none follows.
    void fermer();

private:
    void livrer();
    void prevoir();

    std::mutex verrou; // guards `file` and `prevue`
    std::deque<juce::MemoryBlock> file;
    bool prevue = false;
    std::mutex livraison; // held while the member handles a batch; guards `membre`
    Membre* membre;

    JUCE_DECLARE_NON_COPYABLE (Arrivees)
};

} // namespace corla::reseau
