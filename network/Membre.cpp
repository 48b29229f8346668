#include "Membre.h"

#include "Connexion.h"
#include "Distribution.h"
#include "Objet.h"
#include "Ports.h"

#include <cmath>
#include <vector>

namespace corla::reseau
{

namespace
{

constexpr int delaiConnexionMs = 250;
constexpr int periodeConnecteMs = 250;
constexpr int pauseRechercheMs = 2000;
// How long a leader may take to accept one frame before it counts as gone.
constexpr int delaiEnvoiMs = 1000;
// Frames waiting for the member thread; more means the leader is not reading.
constexpr size_t maxEnAttente = 64;

// What JSON can carry of a message. It has no NaN nor infinity, which JUCE writes as null and a leader
// would take for a missing value: they go out as 0. And JUCE writes the bell character as "\a", which
// JSON lacks, so that a whole frame would be refused: it is left out of texts. The parts that measure
// keep their numbers finite; what this meets comes from outside, such as a host that automates a
// parameter with NaN or names a track with a bell in it. Messages are ours, a few levels deep.
juce::var transmissible (const juce::var& v)
{
    if (v.isDouble())
        return std::isfinite (static_cast<double> (v)) ? v : juce::var (0.0);
    if (v.isString())
        return v.toString().containsChar ('\a') ? juce::var (v.toString().removeCharacters ("\a")) : v;
    if (const auto* tableau = v.getArray())
    {
        juce::Array<juce::var> copie;
        for (const auto& element : *tableau)
            copie.add (transmissible (element));
        return copie;
    }
    if (auto* objet = v.getDynamicObject())
    {
        auto* copie = new juce::DynamicObject();
        for (const auto& propriete : objet->getProperties())
            copie->setProperty (propriete.name, transmissible (propriete.value));
        return juce::var (copie);
    }
    return v;
}

juce::String texteJson (const juce::var& v)
{
    return juce::JSON::toString (transmissible (v), true, 15);
}

juce::MemoryBlock trameDe (const juce::var& message)
{
    const auto texte = texteJson (message);
    const auto taille = texte.getNumBytesAsUTF8();
    const juce::uint32 entete[2] = {juce::ByteOrder::swapIfBigEndian (Membre::magie),
                                    juce::ByteOrder::swapIfBigEndian (static_cast<juce::uint32> (taille))};
    juce::MemoryBlock trame (entete, sizeof (entete));
    trame.append (texte.toRawUTF8(), taille);
    return trame;
}

double maintenantMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

} // namespace

Membre::Membre (const juce::String& nomFil, juce::String nomPlugin, juce::String nomRole,
                juce::String nomVersion)
    : juce::Thread (nomFil), plugin (std::move (nomPlugin)), role (std::move (nomRole)),
      version (std::move (nomVersion)), id (juce::Uuid().toString().toLowerCase()),
      arrivees (std::make_shared<Arrivees> (*this))
{
}

Membre::~Membre()
{
    arreter();
}

void Membre::arreter()
{
    arrivees->fermer();
    signalThreadShouldExit();
    notify();
    stopThread (3000);
    connexion.reset();
    connecte = false;
}

void Membre::run()
{
    while (!threadShouldExit())
    {
        if (connecte)
        {
            envoyerParametresChanges();
            // A leader that ended the connection or was dropped is looked for again only after the pause:
            // one that misbehaves on every connection must not make us reconnect several times a second.
            if (!connexion->vivante() || !vider())
            {
                perdre();
                wait (pauseRechercheMs);
                continue;
            }
            // Woken early by `envoyer`.
            wait (juce::jmax (1, static_cast<int> (dernierControleMs + periodeConnecteMs - maintenantMs())));
            continue;
        }

        if (connecter() && !saluer())
            perdre();
        wait (connecte ? periodeConnecteMs : pauseRechercheMs);
    }
}

bool Membre::connecter()
{
    connexion.reset();
    const int premier = premierPort();
    if (premier == aucunPort)
        return false;
    for (int port = premier; port < premier + nbPorts && !threadShouldExit(); ++port)
    {
        auto nouvelle = std::make_unique<Connexion> (arrivees);
        if (nouvelle->connecter (port, delaiConnexionMs))
        {
            connexion = std::move (nouvelle);
            return true;
        }
    }
    return false;
}

// The greeting goes out before `connecte` lets any other message through, so it is always the first.
bool Membre::saluer()
{
    const juce::var liste = fournirParametres ? fournirParametres() : juce::var (juce::Array<juce::var>());
    juce::String nomPiste;
    {
        const std::lock_guard<std::mutex> verrouille (verrou);
        nomPiste = piste;
        sortie.clear();
    }
    derniersParametres = texteJson (liste);
    dernierControleMs = maintenantMs();
    const auto bonjour = corla::objet ({{"type", "bonjour"},
                                        {"id", id},
                                        {"plugin", plugin},
                                        {"role", role},
                                        {"version", version},
                                        {"piste", nomPiste},
                                        {"logiciel", logiciel},
                                        {"parametres", liste}});
    if (!connexion->ecrire (trameDe (bonjour), delaiEnvoiMs))
        return false;

    const std::lock_guard<std::mutex> verrouille (verrou);
    connecte = true;
    // A name the host reported while the greeting was on its way.
    if (piste != nomPiste)
        sortie.push_back (trameDe (corla::objet ({{"type", "piste"}, {"piste", piste}})));
    return true;
}

void Membre::envoyerParametresChanges()
{
    if (!fournirParametres || maintenantMs() - dernierControleMs < periodeConnecteMs)
        return;
    dernierControleMs = maintenantMs();
    const juce::var liste = fournirParametres();
    auto texte = texteJson (liste);
    if (texte == derniersParametres)
        return;
    derniersParametres = std::move (texte);
    envoyer (corla::objet ({{"type", "parametres"}, {"parametres", liste}}));
}

// At most one queue's worth per turn, so that a steady stream of messages never keeps the thread from
// its other duties; a connection whose reading has ended is left to the next turn.
bool Membre::vider()
{
    for (size_t i = 0; i < maxEnAttente && !threadShouldExit() && connexion->vivante(); ++i)
    {
        juce::MemoryBlock trame;
        {
            const std::lock_guard<std::mutex> verrouille (verrou);
            if (sortie.empty())
                return true;
            trame = std::move (sortie.front());
            sortie.pop_front();
        }
        if (!connexion->ecrire (trame, delaiEnvoiMs))
            return false;
    }
    // The rest at the next turn, straight away.
    notify();
    return true;
}

void Membre::perdre()
{
    {
        const std::lock_guard<std::mutex> verrouille (verrou);
        connecte = false;
        sortie.clear();
    }
    connexion.reset();
}

void Membre::envoyer (const juce::var& message)
{
    if (!connecte)
        return;
    auto trame = trameDe (message);
    {
        const std::lock_guard<std::mutex> verrouille (verrou);
        if (!connecte || sortie.size() >= maxEnAttente)
            return;
        sortie.push_back (std::move (trame));
    }
    notify();
}

// Only the latest value of each parameter in a batch is set: a leader sending faster than the host
// takes parameter changes costs one change per parameter and batch.
void Membre::traiter (std::deque<juce::MemoryBlock>& lot)
{
    struct Consigne
    {
        juce::String parametre;
        bool brut;
        float valeur;
    };
    std::vector<Consigne> consignes;
    const auto retenir = [&consignes] (bool brut) -> Reglage
    {
        return [&consignes, brut] (const juce::String& parametre, float valeur)
        {
            for (auto& c : consignes)
                if (c.parametre == parametre)
                {
                    c = {parametre, brut, valeur};
                    return;
                }
            consignes.push_back ({parametre, brut, valeur});
        };
    };
    const Reglage parValeur = reglerValeur ? retenir (false) : Reglage();
    const Reglage parBrut = reglerBrut ? retenir (true) : Reglage();
    for (const auto& bloc : lot)
        distribuer (bloc, parValeur, parBrut, surMessage);
    for (const auto& c : consignes)
        (c.brut ? reglerBrut : reglerValeur) (c.parametre, c.valeur);
}

} // namespace corla::reseau
