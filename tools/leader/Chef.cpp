/*
 * Accepts plug-in connections on the loopback address and relays texts to and from them. The
 * server base asks createConnectionObject for a Lien per accepted socket; the Lien passes its
 * events to the leader's two callbacks, tagged with its instance number. Sends go the other way
 * through pourChaque, which walks the shared list under the lock. Connections are destroyed only
 * once that lock is released, since closing one waits for its thread.
 */
#include "Chef.h"

#include "Membre.h"
#include "Ports.h"
#include "SansSigpipe.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace corla::chef
{

class Chef::Lien final : public juce::InterprocessConnection
{
public:
    // Passing false makes JUCE deliver the callbacks on the connection's thread, so no message
    // loop is needed.
    Lien (Chef& proprietaire, int numeroInstance)
        : juce::InterprocessConnection (false, reseau::Membre::magie), chef (proprietaire),
          instance (numeroInstance)
    {
    }

    ~Lien() override
    {
        // Must come first: it ends the thread that calls this class's overrides while the object
        // is still whole.
        disconnect();
        if (brut >= 0)
            ::close (brut);
    }

    // Bytes as they are, outside the framing. Through a descriptor of our own: the connection's thread
    // deletes JUCE's socket object as soon as the peer goes, which may be in the middle of such a write.
    bool ecrireBrut (const void* octets, size_t taille)
    {
        const auto* p = static_cast<const char*> (octets);
        while (taille > 0 && brut >= 0)
        {
            const auto n = ::send (brut, p, taille, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            // A send may be partial: if 4 of 10 bytes go, the next pass starts at byte 4 with 6
            // left.
            p += n;
            taille -= static_cast<size_t> (n);
        }
        return taille == 0;
    }

    // Called before the connection's thread starts, on the thread that accepted the connection.
    void connectionMade() override
    {
        if (auto* socket = getSocket())
            brut = ::dup (socket->getRawSocketHandle());
        if (chef.surConnexion)
            chef.surConnexion (instance, true);
    }

    void connectionLost() override
    {
        if (chef.surConnexion)
            chef.surConnexion (instance, false);
    }

    void messageReceived (const juce::MemoryBlock& bloc) override
    {
        if (chef.surMessage)
            chef.surMessage (instance, bloc.toString());
    }

    Chef& chef;
    const int instance;

private:
    std::atomic<int> brut{-1};
};

Chef::Chef (SurMessage message, SurConnexion connexion)
    : surMessage (std::move (message)), surConnexion (std::move (connexion))
{
}

Chef::~Chef()
{
    // Connections must end while the callbacks they use still exist.
    arreter();
}

int Chef::ecouter (int premier)
{
    for (int port = premier; port < premier + reseau::nbPorts; ++port)
        if (beginWaitingForSocket (port, "127.0.0.1"))
            return port;
    return 0;
}

void Chef::arreter()
{
    // Accepting stops first, so no connection can join the list after it is emptied below.
    stop();
    std::vector<std::unique_ptr<Lien>> fermes;
    {
        const std::lock_guard<std::mutex> garde (verrou);
        fermes.swap (liens);
    }
}

juce::InterprocessConnection* Chef::createConnectionObject()
{
    // Connections that have ended are let go here, outside the lock: closing one waits for its thread.
    std::vector<std::unique_ptr<Lien>> finis;
    // Declared after finis, so it is destroyed first: the lock is released before the old
    // connections close.
    const std::lock_guard<std::mutex> garde (verrou);
    for (auto& lien : liens)
        if (!lien->isConnected())
            finis.push_back (std::move (lien));
    liens.erase (std::remove (liens.begin(), liens.end(), nullptr), liens.end());
    liens.push_back (std::make_unique<Lien> (*this, suivant++));
    // The list keeps ownership; the base only gets a plain pointer.
    return liens.back().get();
}

template <typename Action> int Chef::pourChaque (int instance, Action&& action)
{
    // Held during the sends, so that no Lien can be destroyed under the action.
    const std::lock_guard<std::mutex> garde (verrou);
    const reseau::SansSigpipe sansSigpipe;
    int nombre = 0;
    // Instance 0 means all, which is unambiguous because numbering starts at 1. The action runs
    // last, so only successful sends count.
    for (auto& lien : liens)
        if ((instance == 0 || lien->instance == instance) && lien->isConnected() && action (*lien))
            ++nombre;
    return nombre;
}

int Chef::envoyer (int instance, const juce::String& texte)
{
    const juce::MemoryBlock bloc (texte.toRawUTF8(), texte.getNumBytesAsUTF8());
    return pourChaque (instance, [&bloc] (Lien& lien) { return lien.sendMessage (bloc); });
}

int Chef::envoyerOctets (int instance, const void* octets, size_t taille)
{
    return pourChaque (instance, [octets, taille] (Lien& lien) { return lien.ecrireBrut (octets, taille); });
}

std::vector<int> Chef::instances() const
{
    const std::lock_guard<std::mutex> garde (verrou);
    std::vector<int> connectes;
    for (const auto& lien : liens)
        if (lien->isConnected())
            connectes.push_back (lien->instance);
    return connectes;
}

} // namespace corla::chef
