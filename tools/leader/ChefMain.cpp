// corla-chef: a stand-alone leader for Corla plug-ins, for tests and for scripts.
//
//   corla-chef [--duree <seconds>] [command ...]
//
// Listens on 127.0.0.1 at the plug-ins' base port ("BRENVIK_PORT_ESSAI", else 47860; the next of the six
// ports when that one is taken) and prints one JSON line per event on standard output:
//   {"evenement": "ecoute", "port": 47860}
//   {"instance": 1, "evenement": "connexion"}            then "deconnexion"
//   {"instance": 1, "message": {...}}                    every message a plug-in sends
// Commands given as arguments go to every instance as it connects; lines read from standard input go
// at once to the instances connected (see Commande.h for their form). Without --duree the leader stops
// at the end of standard input; with it, after that many seconds.

#include "Chef.h"
#include "Commande.h"
#include "Objet.h"
#include "Ports.h"

#include <csignal>
#include <iostream>
#include <mutex>
#include <poll.h>
#include <unistd.h>

namespace
{

using brenvik::chef::Chef;
using brenvik::chef::Commande;
using corla::objet;

std::mutex verrouSortie;

void ecrire (const juce::var& ligne)
{
    const std::lock_guard<std::mutex> garde (verrouSortie);
    std::cout << juce::JSON::toString (ligne, true) << std::endl;
}

void signaler (const juce::String& texte)
{
    const std::lock_guard<std::mutex> garde (verrouSortie);
    std::cerr << texte << std::endl;
}

// Standard input, read without blocking past a deadline.
class Entree
{
public:
    // Waits at most `delaiMs` (-1: no limit) for input; returns the complete lines read, and sets
    // `fin` at end of input.
    juce::StringArray lire (int delaiMs, bool& fin)
    {
        juce::StringArray lignes;
        pollfd p{STDIN_FILENO, POLLIN, 0};
        if (poll (&p, 1, delaiMs) <= 0)
            return lignes;
        char tampon[4096];
        const auto lus = ::read (STDIN_FILENO, tampon, sizeof (tampon));
        if (lus <= 0)
        {
            fin = true;
            if (reste.isNotEmpty())
                lignes.add (reste);
            reste.clear();
            return lignes;
        }
        reste += juce::String::fromUTF8 (tampon, static_cast<int> (lus));
        while (reste.containsChar ('\n'))
        {
            lignes.add (reste.upToFirstOccurrenceOf ("\n", false, false));
            reste = reste.fromFirstOccurrenceOf ("\n", false, false);
        }
        return lignes;
    }

private:
    juce::String reste;
};

} // namespace

int main (int argc, char** argv)
{
    // A plug-in that goes away between two sends must not take the leader with it.
    std::signal (SIGPIPE, SIG_IGN);

    double duree = -1.0;
    std::vector<Commande> aLaConnexion;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String argument = juce::CharPointer_UTF8 (argv[i]);
        if (argument == "--duree" && i + 1 < argc)
        {
            duree = juce::String (argv[++i]).getDoubleValue();
            continue;
        }
        auto commande = brenvik::chef::lireCommande (argument);
        if (commande.erreur.isNotEmpty())
        {
            signaler (commande.erreur);
            return 2;
        }
        if (commande.texte.isNotEmpty())
            aLaConnexion.push_back (commande);
    }

    std::unique_ptr<Chef> chef;
    chef = std::make_unique<Chef> (
        [] (int instance, const juce::String& texte)
        {
            const auto message = juce::JSON::parse (texte);
            ecrire (message.isObject() ? objet ({{"instance", instance}, {"message", message}})
                                       : objet ({{"instance", instance}, {"texte", texte}}));
        },
        [&chef, &aLaConnexion] (int instance, bool connecte)
        {
            ecrire (objet ({{"instance", instance}, {"evenement", connecte ? "connexion" : "deconnexion"}}));
            if (!connecte)
                return;
            // On the connection's own thread, before it starts reading: nothing it sends is missed.
            const auto bienvenue = objet ({{"type", "bienvenue"}, {"chef", "corla-chef"}});
            chef->envoyer (instance, juce::JSON::toString (bienvenue, true));
            for (const auto& c : aLaConnexion)
                if (c.instance == 0 || c.instance == instance)
                    chef->envoyer (instance, c.texte);
        });

    const int port = chef->ecouter (brenvik::reseau::premierPort());
    if (port == 0)
    {
        signaler ("aucun des six ports n'est libre");
        return 1;
    }
    ecrire (objet ({{"evenement", "ecoute"}, {"port", port}}));

    Entree entree;
    bool fin = false;
    const auto debut = juce::Time::getMillisecondCounterHiRes();
    for (;;)
    {
        int delai = -1;
        if (duree >= 0.0)
        {
            const auto restant = debut + duree * 1000.0 - juce::Time::getMillisecondCounterHiRes();
            if (restant <= 0.0)
                break;
            delai = static_cast<int> (restant) + 1;
        }
        if (fin)
        {
            if (duree < 0.0)
                break;
            juce::Thread::sleep (juce::jmin (delai, 100));
            continue;
        }
        for (const auto& ligne : entree.lire (delai, fin))
        {
            const auto commande = brenvik::chef::lireCommande (ligne);
            if (commande.erreur.isNotEmpty())
                signaler (commande.erreur);
            else if (commande.texte.isNotEmpty() && chef->envoyer (commande.instance, commande.texte) == 0)
                signaler (
                    juce::String (juce::CharPointer_UTF8 ("aucune instance connectée ne l'a reçue : ")) +
                    ligne);
        }
    }
    chef->arreter();
    return 0;
}
