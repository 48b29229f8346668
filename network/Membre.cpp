#include "Membre.h"

#include "Distribution.h"
#include "Objet.h"
#include "Ports.h"
#include "SansSigpipe.h"

namespace brenvik::reseau
{

namespace
{

constexpr int delaiConnexionMs = 250;
constexpr int periodeConnecteMs = 250;
constexpr int pauseRechercheMs = 2000;

juce::String texteJson (const juce::var& v)
{
    return juce::JSON::toString (v, true, 15);
}

} // namespace

Membre::Membre (const juce::String& nomFil, juce::String nomPlugin, juce::String nomRole,
                juce::String nomVersion)
    : juce::Thread (nomFil), plugin (std::move (nomPlugin)), role (std::move (nomRole)),
      version (std::move (nomVersion)), id (juce::Uuid().toString().toLowerCase())
{
}

Membre::~Membre()
{
    signalThreadShouldExit();
    notify();
    stopThread (3000);
    std::unique_ptr<Connexion> ancienne;
    {
        const std::lock_guard<std::mutex> verrouille (verrou);
        ancienne = std::move (connexion);
    }
}

void Membre::run()
{
    while (!threadShouldExit())
    {
        if (connecte && !lecteurVivant())
            connecte = false;

        if (connecte)
        {
            envoyerParametresChanges();
            wait (periodeConnecteMs);
            continue;
        }

        if (connecter())
            saluer();
        wait (connecte ? periodeConnecteMs : pauseRechercheMs);
    }
}

// A frame with a foreign header, or a peer that stops in the middle of one, ends JUCE's reading
// thread without reporting a loss; the stream cannot be resynchronised, so this counts as a loss too
// and the member connects afresh. It also covers hosts whose message thread does not deliver the loss.
bool Membre::lecteurVivant()
{
    const std::lock_guard<std::mutex> verrouille (verrou);
    return connexion != nullptr && connexion->isConnected();
}

bool Membre::connecter()
{
    const int premier = premierPort();
    for (int port = premier; port < premier + nbPorts && !threadShouldExit(); ++port)
    {
        auto nouvelle = std::make_unique<Connexion> (*this);
        if (!nouvelle->connectToSocket ("127.0.0.1", port, delaiConnexionMs))
            continue;

        // The replaced connection is destroyed outside the lock: its destructor waits for its own
        // callbacks to finish, and one of them might be sending.
        {
            const std::lock_guard<std::mutex> verrouille (verrou);
            std::swap (connexion, nouvelle);
        }
        nouvelle.reset();
        derniersParametres.clear();
        connecte = true;
        return true;
    }

    std::unique_ptr<Connexion> ancienne;
    {
        const std::lock_guard<std::mutex> verrouille (verrou);
        ancienne = std::move (connexion);
    }
    return false;
}

void Membre::saluer()
{
    const juce::var liste = fournirParametres ? fournirParametres() : juce::var (juce::Array<juce::var>());
    juce::String nomPiste;
    {
        const std::lock_guard<std::mutex> verrouille (verrou);
        nomPiste = piste;
    }
    derniersParametres = texteJson (liste);
    envoyer (corla::objet ({{"type", "bonjour"},
                            {"id", id},
                            {"plugin", plugin},
                            {"role", role},
                            {"version", version},
                            {"piste", nomPiste},
                            {"logiciel", logiciel},
                            {"parametres", liste}}));
}

void Membre::envoyerParametresChanges()
{
    if (!fournirParametres)
        return;
    const juce::var liste = fournirParametres();
    auto texte = texteJson (liste);
    if (texte == derniersParametres)
        return;
    derniersParametres = std::move (texte);
    envoyer (corla::objet ({{"type", "parametres"}, {"parametres", liste}}));
}

void Membre::envoyer (const juce::var& message)
{
    if (!connecte)
        return;
    const auto texte = texteJson (message);
    const juce::MemoryBlock bloc (texte.toRawUTF8(), texte.getNumBytesAsUTF8());

    const std::lock_guard<std::mutex> verrouille (verrou);
    if (connexion == nullptr || !connecte)
        return;
    const SansSigpipe sansSigpipe;
    connexion->sendMessage (bloc);
}

Membre::Connexion::Connexion (Membre& proprietaire)
    : juce::InterprocessConnection (proprietaire.surFilMessages, magie), membre (proprietaire)
{
}

// Disconnecting here, before this class is gone, keeps JUCE from delivering a pending callback to it.
Membre::Connexion::~Connexion()
{
    disconnect();
}

void Membre::Connexion::connectionMade() {}

void Membre::Connexion::connectionLost()
{
    membre.connecte = false;
}

void Membre::Connexion::messageReceived (const juce::MemoryBlock& bloc)
{
    distribuer (bloc, membre.reglerValeur, membre.reglerBrut, membre.surMessage);
}

} // namespace brenvik::reseau
