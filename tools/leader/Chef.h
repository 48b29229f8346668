#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace corla::chef
{

// A leader for Corla plug-ins: listens on 127.0.0.1, accepts any number of plug-in instances and
// exchanges framed JSON texts with them. Used by the corla-chef command and by the network tests.
//
// Instances are numbered from 1 in order of connection. The two callbacks run on the connections'
// own threads (several at once when several instances talk), never under the leader's lock.
class Chef final : private juce::InterprocessConnectionServer
{
public:
    using SurMessage = std::function<void (int instance, const juce::String& texte)>;
    using SurConnexion = std::function<void (int instance, bool connecte)>;

    Chef (SurMessage surMessage, SurConnexion surConnexion);
    ~Chef() override;

    // Listens on the first port of `premier` .. `premier` + 5 that is free; returns it, or 0 when none is.
    int ecouter (int premier);
    // Stops listening and closes every connection.
    void arreter();

    // Sends one message to `instance`, or to every connected instance when it is 0; returns how many
    // instances it went to.
    int envoyer (int instance, const juce::String& texte);
    // Writes bytes as they are, outside the framing: lets a test feed a plug-in broken frames.
    int envoyerOctets (int instance, const void* octets, size_t taille);

    // Connected instances, in order of connection.
    std::vector<int> instances() const;

private:
    class Lien;

    juce::InterprocessConnection* createConnectionObject() override;
    template <typename Action> int pourChaque (int instance, Action&& action);

    const SurMessage surMessage;
    const SurConnexion surConnexion;
    mutable std::mutex verrou;
    std::vector<std::unique_ptr<Lien>> liens;
    int suivant = 1;

    JUCE_DECLARE_NON_COPYABLE (Chef)
};

} // namespace corla::chef
