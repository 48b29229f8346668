#pragma once

#include "Processeur.h"

#include <functional>

namespace corla
{

// The measurement feed: about three times a second, while the member is connected, it reports to the
// leader how the voice on the track is doing ("mesures"), with the leader's listening state attached
// while a request is under two minutes old; when the track is silent, only that state ("ecoute-chef").
//
// Threads: its own ("Corla mesures"). It only exchanges the atomics the audio thread adds into, so it
// never holds up the audio thread, and sends through the member.
class Processeur::FilMesures final : public juce::Thread
{
public:
    // One turn's totals, taken from the processor by exchange with 0, and how long the input has been
    // silent (Processeur::silenceMs()).
    struct Releve
    {
        float crete = 0.0f;
        double sommeHauteur = 0.0;
        double sommeEcart = 0.0;
        double sommeCorrection = 0.0;
        int64_t echantillons = 0;
        int64_t voises = 0;
        double silenceMs = 0.0;
    };

    explicit FilMesures (Processeur& proprietaire);
    ~FilMesures() override;

    void run() override;

    // The message one turn sends, or void when it sends nothing. `debutEcouteMs` is the arrival of
    // the leader's last listening request (0 for none); `etatEcoute` gives its state.
    static juce::var composer (const Releve& releve, double maintenantMs, double debutEcouteMs,
                               const std::function<juce::var()>& etatEcoute);

private:
    Releve relever();

    Processeur& processeur;

    JUCE_DECLARE_NON_COPYABLE (FilMesures)
};

} // namespace corla
