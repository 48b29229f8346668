#pragma once

#include "Auto.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <mutex>

namespace corla::autoreglage
{

// Listening that the leader asks for with "ecoute-chef": the Auto workflow run on an inner Auto of its
// own, whose measurement proposes no values, so a request never changes a setting nor the user's Auto.
// The leader reads progress and result through etat(), which the measurement feed attaches to its
// messages. A new request restarts the cycle; a result that arrives for a superseded request is dropped.
//
// Threads: `demander` and the timer on the message thread; the measurement on the inner Auto's worker;
// `etat` and `debutDemande` from the measurement feed. `verrou` guards the request and its result.
class EcouteChef final : public juce::Timer
{
public:
    using Mesure = std::function<juce::var (const juce::AudioBuffer<float>&, double, const juce::var&)>;

    EcouteChef();
    ~EcouteChef() override;

    void timerCallback() override;

    // Starts listening for the request `requete` (its "n" numbers it), restarting any run in progress;
    // while the inner Auto computes, the start waits for that computation to end.
    void demander (const juce::var& requete, juce::AudioProcessorValueTreeState& arbreParametres);

    // Void before any numbered request; else "n", "fini", then "resultat" or "erreur" when finished,
    // "phase" ("ecoute" or "calcul") and "progression" (0..1) while working.
    juce::var etat() const;

    // Arrival of the last request in milliseconds of the inner Auto's clock; 0 before any.
    double debutDemande() const;

    // The analysis, installed by the owner; runs on the inner Auto's worker thread.
    Mesure mesure;

private:
    void lancer();

    mutable std::mutex verrou;
    juce::var demande;
    juce::var reponse;
    // The leader's number for the request, as reported back.
    int numero = 0;
    // Requests counted here, one per `demander`: the leader may repeat a number, so results are matched
    // to requests by this count, never by the leader's number.
    int rang = 0;
    int rangFini = 0;
    // The request whose listening run the inner Auto is on; its result is stored only if still current.
    juce::var demandeLancee;
    int rangLance = 0;
    double debutMs = 0.0;
    std::atomic<bool> enAttente{false};
    juce::AudioProcessorValueTreeState* arbre = nullptr;

public:
    // Prepared and fed by the processor like its own Auto.
    Auto autoInterne;

private:
    JUCE_DECLARE_NON_COPYABLE (EcouteChef)
};

} // namespace corla::autoreglage
