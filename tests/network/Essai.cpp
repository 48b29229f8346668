/*
 * Lets a network test wait for its peers without blocking the JUCE message thread it runs on. The
 * waits dispatch messages while they poll a condition. One leader records incoming messages under
 * a mutex, and the test polls copies of that record; the other accepts connections on its own
 * thread and holds them open.
 */
#include "Essai.h"

#include "Ports.h"
#include "SansSigpipe.h"

// The Linux message loop's single step, which JUCE's own dispatch loop calls; modal loops, which would
// expose it, are off in this build.
namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace corla::essai
{

bool attendre (const std::function<bool()>& condition, int delaiMs)
{
    const double fin = juce::Time::getMillisecondCounterHiRes() + delaiMs;
    // The condition is tested before the clock, so it runs at least once even with a delay of 0.
    while (!condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() > fin)
            return false;
        // One message at a time, so the condition is tested again after each. The sleep comes only
        // when the queue is empty and keeps the wait from spinning.
        if (!juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }
    return true;
}

void patienter (int delaiMs)
{
    attendre ([] { return false; }, delaiMs);
}

ChefEssai::ChefEssai (int decalage)
    : chef (
          [this] (int instance, const juce::String& texte)
          {
              const std::lock_guard<std::mutex> garde (verrou);
              liste.push_back (
                  {instance, juce::JSON::parse (texte), juce::Time::getMillisecondCounterHiRes()});
          },
          {})
{
    // Listening starts here in the body, once the mutex and the list that the callback uses have
    // been built.
    port = chef.ecouter (corla::reseau::premierPort() + decalage);
}

ChefEssai::~ChefEssai()
{
    // Members are destroyed in reverse order, the list and the mutex before the leader, so its
    // threads must be stopped here.
    chef.arreter();
}

std::vector<Recu> ChefEssai::recus (const juce::String& type, int instance) const
{
    const std::lock_guard<std::mutex> garde (verrou);
    std::vector<Recu> choisis;
    for (const auto& r : liste)
        if ((type.isEmpty() || r.message["type"].toString() == type) &&
            (instance == 0 || r.instance == instance))
            choisis.push_back (r);
    return choisis;
}

Recu ChefEssai::attendreMessage (const juce::String& type, int nombre, int delaiMs)
{
    // The lock is taken and released inside each call to recus, so messages can still be recorded
    // during the wait.
    attendre ([&] { return static_cast<int> (recus (type).size()) >= nombre; }, delaiMs);
    const auto choisis = recus (type);
    // nombre counts from 1: for 2 the result is choisis[1].
    return static_cast<int> (choisis.size()) >= nombre ? choisis[static_cast<size_t> (nombre - 1)] : Recu{};
}

void ChefEssai::effacer()
{
    const std::lock_guard<std::mutex> garde (verrou);
    liste.clear();
}

ChefTetu::ChefTetu (juce::MemoryBlock aLaConnexion)
    : juce::Thread ("chef tetu"), octets (std::move (aLaConnexion))
{
    ecoute.createListener (corla::reseau::premierPort(), "127.0.0.1");
    startThread();
}

ChefTetu::~ChefTetu()
{
    // The thread is stopped first, since it could still add a connection after fermer has emptied
    // the list.
    stopThread (2000);
    ecoute.close();
    fermer();
}

void ChefTetu::fermer()
{
    const std::lock_guard<std::mutex> garde (verrou);
    acceptees.clear();
}

void ChefTetu::run()
{
    while (!threadShouldExit())
    {
        // The 100 ms limit lets the loop notice a request to exit; a timeout (0) and an error (-1)
        // both go round again.
        if (ecoute.waitUntilReady (true, 100) <= 0)
            continue;
        std::unique_ptr<juce::StreamingSocket> nouvelle (ecoute.waitForNextConnection());
        if (nouvelle == nullptr)
            continue;
        if (octets.getSize() > 0)
        {
            // The plug-in may close before taking it all.
            const corla::reseau::SansSigpipe sansSigpipe;
            nouvelle->write (octets.getData(), static_cast<int> (octets.getSize()));
        }
        const std::lock_guard<std::mutex> garde (verrou);
        // Keeping the socket in the list keeps the connection open; destroying it would close it.
        acceptees.push_back (std::move (nouvelle));
        ++nbConnexions;
    }
}

} // namespace corla::essai
