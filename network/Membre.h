#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace brenvik::reseau
{

// One plug-in instance's membership in the leader's local network. Its thread looks for the leader on
// 127.0.0.1 (six ports from premierPort(), then a 2 s pause), greets it with "bonjour" on every new
// connection and sends the parameter list again whenever its JSON text changes (checked every 250 ms).
// Without a leader the plug-in works the same; messages sent meanwhile are dropped, never queued.
//
// Threads: `run` on the member thread; the connection's callbacks, hence the three setters and
// `surMessage`, on the message thread; `envoyer` from any thread. `verrou` guards `connexion`, `piste`
// and every send, and is never held while calling into another part.
class Membre final : public juce::Thread
{
public:
    class Connexion;

    static constexpr juce::uint32 magie = 0x4252454E;

    Membre (const juce::String& nomFil, juce::String nomPlugin, juce::String nomRole,
            juce::String nomVersion);
    ~Membre() override;

    void run() override;

    // Sends one message when connected; does nothing otherwise.
    void envoyer (const juce::var& message);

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
    const bool surFilMessages = true;
    // 32 lowercase hexadecimal digits, drawn once: the leader recognises the instance across reconnections.
    const juce::String id;

    std::mutex verrou;
    // The host's name for the track; empty until the host reports one. Under `verrou`.
    juce::String piste;
    std::atomic<bool> connecte{false};

private:
    bool connecter();
    void saluer();
    void envoyerParametresChanges();
    bool lecteurVivant();

    std::unique_ptr<Connexion> connexion;
    juce::String derniersParametres;

    JUCE_DECLARE_NON_COPYABLE (Membre)
};

class Membre::Connexion final : public juce::InterprocessConnection
{
public:
    explicit Connexion (Membre& proprietaire);
    ~Connexion() override;

    void connectionMade() override;
    void connectionLost() override;
    void messageReceived (const juce::MemoryBlock& bloc) override;

private:
    Membre& membre;

    JUCE_DECLARE_NON_COPYABLE (Connexion)
};

} // namespace brenvik::reseau
