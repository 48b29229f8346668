#include "EcouteChef.h"

#include "Objet.h"

#include <cmath>
#include <limits>

namespace corla::autoreglage
{

namespace
{

constexpr int periodeAttenteMs = 100;

juce::String texte (const char* utf8)
{
    return juce::String (juce::CharPointer_UTF8 (utf8));
}

// The request number as JUCE reads an integer, except that a number no int can hold is clamped
// rather than converted with undefined behaviour, and NaN reads as 0.
int numeroDe (const juce::var& n)
{
    if (!n.isDouble())
        return static_cast<int> (n);
    const double d = n;
    if (std::isnan (d))
        return 0;
    return static_cast<int> (juce::jlimit (static_cast<double> (std::numeric_limits<int>::min()),
                                           static_cast<double> (std::numeric_limits<int>::max()), d));
}

} // namespace

EcouteChef::EcouteChef()
{
    autoInterne.mesure = [this] (const juce::AudioBuffer<float>& audio, double frequence)
    {
        // The audio was captured for the request that started this run, which is not the latest one when
        // a request came in while the capture was handed over.
        juce::var requete;
        int rangCopie = 0;
        {
            const std::lock_guard<std::mutex> garde (verrou);
            requete = demandeLancee;
            rangCopie = rangLance;
        }

        juce::var analyse;
        if (mesure)
        {
            try
            {
                analyse = mesure (audio, frequence, requete);
            }
            catch (...)
            {
                analyse = juce::var();
            }
        }

        Resultat resultat;
        resultat.message = texte ("Mesuré pour le mix auto d'Orbimix.");
        if (auto* o = analyse.getDynamicObject())
        {
            if (o->hasProperty ("erreur"))
                resultat.erreur = o->getProperty ("erreur").toString();
        }
        else
        {
            resultat.erreur = texte ("la mesure a échoué");
        }

        const std::lock_guard<std::mutex> garde (verrou);
        if (rang == rangCopie)
        {
            reponse = analyse;
            rangFini = rangCopie;
        }
        return resultat;
    };
}

EcouteChef::~EcouteChef()
{
    stopTimer();
}

void EcouteChef::demander (const juce::var& requete, juce::AudioProcessorValueTreeState& arbreParametres)
{
    {
        const std::lock_guard<std::mutex> garde (verrou);
        demande = requete;
        numero = numeroDe (requete["n"]);
        ++rang;
        reponse = juce::var();
        rangFini = 0;
        debutMs = autoInterne.horloge();
    }
    arbre = &arbreParametres;
    if (autoInterne.etatActuel() == calcul)
    {
        enAttente = true;
        startTimer (periodeAttenteMs);
    }
    else
    {
        lancer();
    }
}

void EcouteChef::lancer()
{
    // Stops a listening run or ends an applied result (which changed nothing, so nothing is restored);
    // from idle or failed the single click below starts listening.
    const int etatInterne = autoInterne.etatActuel();
    if (etatInterne == ecoute || etatInterne == applique)
        autoInterne.cliquer (*arbre);
    {
        const std::lock_guard<std::mutex> garde (verrou);
        demandeLancee = demande;
        rangLance = rang;
    }
    autoInterne.cliquer (*arbre);
}

void EcouteChef::timerCallback()
{
    if (!enAttente)
    {
        stopTimer();
        return;
    }
    if (autoInterne.etatActuel() == calcul)
        return;
    enAttente = false;
    stopTimer();
    if (arbre != nullptr)
        lancer();
}

juce::var EcouteChef::etat() const
{
    juce::var reponseCopie;
    int numeroCopie = 0;
    bool finie = false;
    bool lancee = false;
    double debut = 0.0;
    {
        const std::lock_guard<std::mutex> garde (verrou);
        reponseCopie = reponse;
        numeroCopie = numero;
        finie = rangFini == rang;
        lancee = rangLance == rang;
        debut = debutMs;
    }
    if (numeroCopie == 0 || debut <= 0.0)
        return {};

    using corla::objet;
    const bool attente = enAttente;
    const int etatInterne = autoInterne.etatActuel();

    if (!attente && finie && reponseCopie.getDynamicObject() != nullptr)
    {
        if (reponseCopie.getDynamicObject()->hasProperty ("erreur"))
            return objet ({{"n", numeroCopie}, {"fini", true}, {"erreur", reponseCopie["erreur"]}});
        return objet ({{"n", numeroCopie}, {"fini", true}, {"resultat", reponseCopie}});
    }

    // A failure counts only for the run of the current request, not for one it is about to replace.
    if (!attente && etatInterne == echec && lancee)
    {
        // Back from "Auto : <reason>." to the bare reason.
        const auto raison = autoInterne.messageActuel()
                                .fromFirstOccurrenceOf ("Auto : ", false, false)
                                .upToLastOccurrenceOf (".", false, false);
        return objet ({{"n", numeroCopie}, {"fini", true}, {"erreur", raison}});
    }

    const int capacite = autoInterne.capacite();
    const float progression =
        capacite > 0 ? static_cast<float> (autoInterne.nbEcrits()) / static_cast<float> (capacite) : 0.0f;
    return objet ({{"n", numeroCopie},
                   {"fini", false},
                   {"phase", attente || etatInterne == calcul ? "calcul" : "ecoute"},
                   {"progression", progression}});
}

double EcouteChef::debutDemande() const
{
    const std::lock_guard<std::mutex> garde (verrou);
    return debutMs;
}

} // namespace corla::autoreglage
