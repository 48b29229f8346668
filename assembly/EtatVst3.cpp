#include "EtatVst3.h"

#include "Processeur.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <cstring>
#include <string_view>

namespace corla
{

namespace
{

constexpr std::string_view marque = "JUCEPrivateData";
// The private data's size and the mark.
constexpr size_t queue = 8 + marque.size();

// The private data as JUCE's wrapper writes it, for each bypass setting: a tree holding that one switch.
const std::array<juce::MemoryBlock, 2>& donneesEcrites()
{
    static const auto ecrites = []
    {
        std::array<juce::MemoryBlock, 2> blocs;
        for (const bool contourne : {false, true})
        {
            juce::ValueTree arbre (marque.data());
            arbre.setProperty ("Bypass", contourne, nullptr);
            juce::MemoryOutputStream sortie (blocs[contourne ? 1 : 0], false);
            arbre.writeToStream (sortie);
        }
        return blocs;
    }();
    return ecrites;
}

// JUCE's wrapper reads a state's last bytes as UTF-8 to compare them with its mark: a lead byte there
// announcing more bytes than follow it would have it read past the state's end.
bool finLisible (const char* fin, size_t n)
{
    for (size_t k = 0; k < n; ++k)
    {
        const auto c = static_cast<uint8_t> (fin[k]);
        const size_t suivants = c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : c >= 0xc0 ? 1 : 0;
        if (k + suivants >= n)
            return false;
    }
    return true;
}

} // namespace

bool etatVst3Admis (const void* donnees, size_t taille)
{
    // Our own block, JUCE's trailer and the eight zero bytes it puts before its data, with room to spare.
    constexpr size_t tailleMax = corla::Processeur::tailleEtatMax + 1024;
    if (taille > tailleMax)
        return false;
    const auto* octets = static_cast<const char*> (donnees);
    const auto nFin = std::min (taille, marque.size());
    const auto* fin = octets + taille - nFin;
    if (!finLisible (fin, nFin))
        return false;
    if (taille < queue || std::string_view (fin, nFin) != marque)
        return true;

    const auto tailleDonnees =
        static_cast<uint64_t> (juce::ByteOrder::littleEndianInt64 (octets + taille - queue));
    // None at all is what the wrapper writes when the processor has a bypass parameter of its own.
    if (tailleDonnees == 0)
        return true;
    if (tailleDonnees > taille - queue - 8)
        return false;
    const auto* debut = octets + taille - queue - tailleDonnees;
    for (const auto& ecrites : donneesEcrites())
        if (ecrites.getSize() == tailleDonnees && std::memcmp (ecrites.getData(), debut, tailleDonnees) == 0)
            return true;
    return false;
}

} // namespace corla
