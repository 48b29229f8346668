#include "FilMesures.h"

#include "Hauteur.h"
#include "Objet.h"

#include <cmath>

namespace corla
{

namespace
{

constexpr int periodeMs = 300;
// After a second of silent audio the feed says only what the leader's listening is doing.
constexpr double silenceMaxMs = 1000.0;
constexpr double dureeEcouteMs = 120000.0;
constexpr float planDb = -150.0f;
constexpr double noteMidiMax = 127.0;

} // namespace

Processeur::FilMesures::FilMesures (Processeur& proprietaire)
    : juce::Thread ("Corla mesures"), processeur (proprietaire)
{
}

Processeur::FilMesures::~FilMesures()
{
    stopThread (2000);
}

void Processeur::FilMesures::run()
{
    while (!threadShouldExit())
    {
        wait (periodeMs);
        if (threadShouldExit())
            return;
        // Read on every turn, connected or not, so that totals never pile up across turns.
        const Releve releve = relever();
        if (!processeur.membre.connecte)
            continue;
        const auto& ecoute = processeur.ecouteChef;
        const auto message = composer (releve, juce::Time::getMillisecondCounterHiRes(),
                                       ecoute.debutDemande(), [&ecoute] { return ecoute.etat(); });
        if (!message.isVoid())
            processeur.membre.envoyer (message);
    }
}

Processeur::FilMesures::Releve Processeur::FilMesures::relever()
{
    auto& p = processeur;
    Releve r;
    r.crete = p.crete.exchange (0.0f);
    r.sommeHauteur = p.sommeHauteur.exchange (0.0);
    r.sommeEcart = p.sommeEcart.exchange (0.0);
    r.sommeCorrection = p.sommeCorrection.exchange (0.0);
    r.echantillons = p.nbEchantillons.exchange (0);
    r.voises = p.nbVoises.exchange (0);
    r.silenceMs = p.silenceMs();
    return r;
}

juce::var Processeur::FilMesures::composer (const Releve& releve, double maintenantMs, double debutEcouteMs,
                                            const std::function<juce::var()>& etatEcoute)
{
    // A request without a number has no state to report: nothing is attached then.
    const juce::var ecoute =
        debutEcouteMs > 0.0 && maintenantMs - debutEcouteMs < dureeEcouteMs ? etatEcoute() : juce::var();

    if (releve.silenceMs < silenceMaxMs && releve.echantillons > 0)
    {
        const auto v = releve.voises;
        const double diviseur = v >= 2 ? static_cast<double> (v) : 1.0;
        const float entree =
            releve.crete <= 0.0f ? planDb : juce::jmax (20.0f * std::log10 (releve.crete), planDb);
        const double chant = 100.0 * static_cast<double> (v) / static_cast<double> (releve.echantillons);
        // Each total is exchanged on its own, so a block added between two exchanges has its pitches in
        // one turn and its count in the next: a turn of few voiced samples may then hold the pitches of
        // a whole block, and the mean lies far above any note, where the frequency is infinite. A mean of
        // detected pitches lies within the MIDI note range, where it is held.
        const double hauteur =
            v > 0 ? moteur::frequenceDeMidi (juce::jlimit (0.0, noteMidiMax, releve.sommeHauteur / diviseur))
                  : 0.0;
        const double ecart = v > 0 ? releve.sommeEcart / diviseur : 0.0;
        const double correction = v > 0 ? releve.sommeCorrection / diviseur : 0.0;

        auto message = objet ({{"type", "mesures"},
                               {"entree", entree},
                               {"chant", chant},
                               {"hauteur", hauteur},
                               {"ecart", ecart},
                               {"correction", correction}});
        if (!ecoute.isVoid())
            message.getDynamicObject()->setProperty ("ecouteChef", ecoute);
        return message;
    }

    if (!ecoute.isVoid())
        return objet ({{"type", "ecoute-chef"}, {"ecouteChef", ecoute}});
    return {};
}

} // namespace corla
