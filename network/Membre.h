#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace corla::reseau
{

// One plug-in instance's membership in the leader's local network. Its thread looks for the leader on
// 127.0.0.1 (six ports from premierPort(), then a 2 s pause), greets it with "bonjour" as the first
// message of every new connection and sends the parameter list again whenever its JSON text changes
// (checked every 250 ms). Without a leader the plug-in works the same; messages sent meanwhile are
// dropped, never queued. With an invalid test port (aucunPort, Ports.h) it never connects at all.
//
// A leader can stall, flood or lie about sizes; none of that may hold up the host. Only the member
// thread writes to the socket, each frame within a bounded time: `envoyer` merely hands the frame over.
// A leader that does not take a frame in time is dropped; one that is dropped or ends the connection is
// looked for again after the pause. Inbound frames above `tailleMaxEntrante` end the connection before
// their payload is read, and a burst of "regler" requests is applied as the latest value per parameter.
//
// Threads: `run` on the member thread; the connection's reading thread; inbound messages, hence the
// three setters and `surMessage`, on the message thread; `envoyer` from any thread but the audio
// thread. `verrou` guards `piste` and the frames waiting to be written, and is never held while calling
// into another part or into the socket.
class Membre final : public juce::Thread
{
public:
    class Connexion;

    static constexpr juce::uint32 magie = 0x4252454E;
    // Our leader's requests are under 1 KB.
    static constexpr juce::uint32 tailleMaxEntrante = 65536;

    Membre (const juce::String& nomFil, juce::String nomPlugin, juce::String nomRole,
            juce::String nomVersion);
    ~Membre() override;

    void run() override;

    // Hands one message to the member thread when connected; does nothing otherwise, nor when the
    // frames already waiting show that the leader is not reading.
    void envoyer (const juce::var& message);

    // Stops the thread and the connection and ends deliveries: once it returns, none of the installed
    // functions runs again, nor is running. The owner calls it before destroying what they use.
    void arreter();

    // Installed by the owner before the thread starts.
    std::function<juce::var()> fournirParametres;
    std::function<void (const juce::String&, float)> reglerValeur;
    std::function<void (const juce::String&, float)> reglerBrut;
    // Every inbound message that is neither "regler" nor "bienvenue".
    std::function<void (const juce::var&)> surMessage;

    juce::String logiciel;
    const juce::String plugin;
    const juce::String role;
    const juce::String version;
    // 32 lowercase hexadecimal digits, drawn once: the leader recognises the instance across reconnections.
    const juce::String id;

    std::mutex verrou;
    // The host's name for the track; empty until the host reports one. Under `verrou`.
    juce::String piste;
    // From the greeting until the connection is lost or dropped; written under `verrou` by the member
    // thread, and by `arreter` once that thread has ended.
    std::atomic<bool> connecte{false};

private:
    class Arrivees;

    bool connecter();
    bool saluer();
    void envoyerParametresChanges();
    bool vider();
    void perdre();
    void traiter (std::deque<juce::MemoryBlock>& lot);

    std::unique_ptr<Connexion> connexion; // member thread only, and `arreter` once it has ended
    juce::String derniersParametres;
    double dernierControleMs = 0.0;
    std::deque<juce::MemoryBlock> sortie; // under `verrou`
    const std::shared_ptr<Arrivees> arrivees;

    JUCE_DECLARE_NON_COPYABLE (Membre)
};

} // namespace corla::reseau
