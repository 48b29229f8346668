#pragma once

#include "Chef.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// Helpers of the network tests. The test main makes the thread that runs the tests the JUCE message
// thread; the plug-in side delivers its connection callbacks there, so every wait pumps the message
// loop.
namespace corla::essai
{

// Dispatches pending messages until `condition` holds or `delaiMs` has passed; returns the condition.
bool attendre (const std::function<bool()>& condition, int delaiMs);
// Dispatches messages for `delaiMs`.
void patienter (int delaiMs);

struct Recu
{
    int instance = 0;
    juce::var message;
    double instantMs = 0.0;
};

// A leader on this process's base port that records everything it receives.
class ChefEssai
{
public:
    explicit ChefEssai (int decalage = 0);
    // Closes the connections first: their threads record into `liste` until then.
    ~ChefEssai();

    // Messages received so far, of type `type` (all when empty), from `instance` (all when 0).
    std::vector<Recu> recus (const juce::String& type = {}, int instance = 0) const;
    // Waits, pumping, until `nombre` messages of `type` have been received; returns the `nombre`-th
    // (an empty one after `delaiMs` without it).
    Recu attendreMessage (const juce::String& type, int nombre = 1, int delaiMs = 5000);
    int envoyer (const juce::String& texte, int instance = 0) { return chef.envoyer (instance, texte); }
    std::vector<int> instances() const { return chef.instances(); }
    void effacer();

    corla::chef::Chef chef;
    int port = 0;

private:
    mutable std::mutex verrou;
    std::vector<Recu> liste;
};

// A leader that misbehaves: it accepts on the base port, writes `aLaConnexion` to each new connection
// and never reads a byte.
class ChefTetu : private juce::Thread
{
public:
    explicit ChefTetu (juce::MemoryBlock aLaConnexion = {});
    ~ChefTetu() override;

    int connexions() const { return nbConnexions.load(); }
    // Closes every connection accepted so far.
    void fermer();

private:
    void run() override;

    juce::StreamingSocket ecoute;
    const juce::MemoryBlock octets;
    std::mutex verrou;
    std::vector<std::unique_ptr<juce::StreamingSocket>> acceptees;
    std::atomic<int> nbConnexions{0};
};

} // namespace corla::essai
