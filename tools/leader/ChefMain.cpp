// corla-chef: a stand-alone leader for Corla plug-ins, for tests and for scripts.
//
//   corla-chef [--duree <seconds>] [command ...]        (--help tells it all: Commande.cpp)
//
// Listens on 127.0.0.1 at the plug-ins' base port ("BRENVIK_PORT_ESSAI", else 47860; the next of the six
// ports when that one is taken) and prints one JSON line per event on standard output:
//   {"evenement": "ecoute", "port": 47860}
//   {"instance": 1, "evenement": "connexion"}            then "deconnexion"
//   {"instance": 1, "message": {...}}                    every message a plug-in sends
//   {"instance": 1, "texte": "..."}                      one that is not a JSON object
// Commands given as arguments go to every instance as it connects; lines read from standard input go
// at once to the instances connected (see Commande.h for their form). Without --duree the leader stops
// at the end of standard input; with it, after that many seconds. A bad command line or test port is
// refused in one line on standard error, with exit status 2.

#include "Chef.h"
#include "Commande.h"
#include "Objet.h"
#include "Ports.h"
#include "TexteJson.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <optional>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

using corla::objet;
using corla::chef::Chef;
using corla::chef::Commande;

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

// Standard input, read without blocking past a deadline, line by line. A line longer than ligneMax is
// dropped as it comes in, so that a runaway input costs neither memory nor time.
class Entree
{
public:
    // Waits at most `delaiMs` (-1: no limit) for input; returns the complete lines read, nothing in
    // place of a line dropped, and sets `fin` at end of input.
    std::vector<std::optional<juce::String>> lire (int delaiMs, bool& fin)
    {
        std::vector<std::optional<juce::String>> lignes;
        pollfd p{STDIN_FILENO, POLLIN, 0};
        if (poll (&p, 1, delaiMs) <= 0)
            return lignes;
        char tampon[65536];
        const auto lus = ::read (STDIN_FILENO, tampon, sizeof (tampon));
        if (lus <= 0)
        {
            fin = true;
            if (tropLongue || !reste.empty())
                terminer (lignes);
            return lignes;
        }
        for (const char *c = tampon, *bout = tampon + lus; c < bout;)
        {
            const auto* nl = static_cast<const char*> (std::memchr (c, '\n', static_cast<size_t> (bout - c)));
            const char* finMorceau = nl != nullptr ? nl : bout;
            if (!tropLongue)
            {
                reste.append (c, static_cast<size_t> (finMorceau - c));
                if (reste.size() > corla::chef::ligneMax)
                {
                    tropLongue = true;
                    reste.clear();
                }
            }
            c = finMorceau;
            if (nl != nullptr)
            {
                terminer (lignes);
                ++c;
            }
        }
        return lignes;
    }

private:
    void terminer (std::vector<std::optional<juce::String>>& lignes)
    {
        if (tropLongue)
            lignes.emplace_back();
        else
            lignes.emplace_back (juce::String::fromUTF8 (reste.data(), static_cast<int> (reste.size())));
        reste.clear();
        tropLongue = false;
    }

    std::string reste;
    bool tropLongue = false;
};

// Every message a plug-in sends, as one line: the JSON object, or the text of what is not one.
void afficher (int instance, const juce::String& texte)
{
    const auto message = corla::reseau::valeurJson (texte.toRawUTF8(), texte.getNumBytesAsUTF8());
    ecrire (message && message->isObject() ? objet ({{"instance", instance}, {"message", *message}})
                                           : objet ({{"instance", instance}, {"texte", texte}}));
}

// A connection or its end, told; a new instance is welcomed and given the commands of the command line
// meant for it. On the connection's own thread, before it starts reading: nothing it sends is missed.
void accueillir (Chef& chef, const std::vector<Commande>& aLaConnexion, int instance, bool connecte)
{
    ecrire (objet ({{"instance", instance}, {"evenement", connecte ? "connexion" : "deconnexion"}}));
    if (!connecte)
        return;
    const auto bienvenue = objet ({{"type", "bienvenue"}, {"chef", "corla-chef"}});
    chef.envoyer (instance, juce::JSON::toString (bienvenue, true));
    for (const auto& c : aLaConnexion)
        if (c.instance == 0 || c.instance == instance)
            chef.envoyer (instance, c.texte);
}

// One line of standard input, sent as the command it holds, or refused on standard error.
void transmettre (Chef& chef, const std::optional<juce::String>& ligne)
{
    if (!ligne)
    {
        signaler ("line longer than " + juce::String (static_cast<int> (corla::chef::ligneMax)) +
                  " bytes: not sent");
        return;
    }
    const auto commande = corla::chef::lireCommande (*ligne);
    if (commande.erreur.isNotEmpty())
        signaler (commande.erreur);
    else if (commande.texte.isNotEmpty() && chef.envoyer (commande.instance, commande.texte) == 0)
        signaler ("no connected instance received it: " + *ligne);
}

// Sends the lines of standard input until it ends, or, with a duration (dureeS >= 0), until that many
// seconds have gone, whatever standard input does.
void mener (Chef& chef, double dureeS)
{
    Entree entree;
    bool fin = false;
    const auto debut = juce::Time::getMillisecondCounterHiRes();
    for (;;)
    {
        int delai = -1;
        if (dureeS >= 0.0)
        {
            const auto restant = debut + dureeS * 1000.0 - juce::Time::getMillisecondCounterHiRes();
            if (restant <= 0.0)
                return;
            delai = static_cast<int> (restant) + 1;
        }
        if (fin)
        {
            if (dureeS < 0.0)
                return;
            juce::Thread::sleep (juce::jmin (delai, 100));
            continue;
        }
        for (const auto& ligne : entree.lire (delai, fin))
            transmettre (chef, ligne);
    }
}

} // namespace

int main (int argc, char** argv)
{
    // A plug-in that goes away between two sends must not take the leader with it.
    std::signal (SIGPIPE, SIG_IGN);

    juce::StringArray mots;
    for (int i = 1; i < argc; ++i)
        mots.add (juce::CharPointer_UTF8 (argv[i]));
    const auto arguments = corla::chef::lireArguments (mots);
    if (arguments.aide)
    {
        std::cout << corla::chef::texteAide();
        return 0;
    }
    if (arguments.erreur.isNotEmpty())
    {
        signaler (arguments.erreur);
        return 2;
    }
    const int premier = corla::reseau::premierPort();
    if (premier == corla::reseau::aucunPort)
    {
        signaler ("BRENVIK_PORT_ESSAI: \"" +
                  juce::String (juce::CharPointer_UTF8 (std::getenv ("BRENVIK_PORT_ESSAI"))) +
                  "\" is not a port from " + juce::String (corla::reseau::portEssaiMin) + " to " +
                  juce::String (corla::reseau::portEssaiMax) + " (corla-chef --help shows the usage)");
        return 2;
    }

    std::unique_ptr<Chef> chef;
    chef = std::make_unique<Chef> (afficher, [&chef, &arguments] (int instance, bool connecte)
                                   { accueillir (*chef, arguments.aLaConnexion, instance, connecte); });
    const int port = chef->ecouter (premier);
    if (port == 0)
    {
        signaler ("none of the six ports from " + juce::String (premier) + " is free");
        return 1;
    }
    ecrire (objet ({{"evenement", "ecoute"}, {"port", port}}));
    mener (*chef, arguments.dureeS);
    chef->arreter();
    return 0;
}
