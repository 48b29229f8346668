#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// The LV2 form of Corla: its ports and what LV2 says of each parameter beyond the processor's own
// description.
namespace corla::lv2
{

// Port numbers. The audio ports keep the numbers and symbols the bundle has always had; the parameters of
// the first release follow in the processor's layout order, then the latency, the bypass and the MIDI
// pair, then the parameters added since, in layout order too. Ports added later go after these, so that a
// host's saved indices keep pointing at the same ports.
inline constexpr uint32_t premiereEntreeAudio = 0;
inline constexpr uint32_t premiereSortieAudio = 2;
inline constexpr uint32_t nbCanaux = 2;
inline constexpr uint32_t premierParametre = 4;
inline constexpr uint32_t nbParametresPremiers = 22;
inline constexpr uint32_t portLatence = premierParametre + nbParametresPremiers;
inline constexpr uint32_t portActif = portLatence + 1;
inline constexpr uint32_t portMidiEntree = portActif + 1;
inline constexpr uint32_t portMidiSortie = portMidiEntree + 1;
inline constexpr uint32_t premierParametreAjoute = portMidiSortie + 1;
inline constexpr uint32_t nbParametres = 26;
inline constexpr uint32_t nbPorts = premierParametreAjoute + nbParametres - nbParametresPremiers;

// The port of the k-th parameter of the processor's layout.
constexpr uint32_t portDuParametre (uint32_t k)
{
    return k < nbParametresPremiers ? premierParametre + k
                                    : premierParametreAjoute + (k - nbParametresPremiers);
}

// The parameter whose port is `port`, or -1 for a port that holds no parameter.
constexpr int parametreDuPort (uint32_t port)
{
    if (port >= premierParametre && port < portLatence)
        return static_cast<int> (port - premierParametre);
    if (port >= premierParametreAjoute && port < nbPorts)
        return static_cast<int> (port - premierParametreAjoute + nbParametresPremiers);
    return -1;
}

// A group of parameter ports, as hosts show them together.
struct Groupe
{
    const char* symbole;
    const char* nom;
};

// What LV2 adds to a parameter: the local name of its unit in the LV2 units vocabulary (none for choices
// and switches), its group, and the explanation hosts show beside it. Host-visible, so in English.
struct Complement
{
    const char* unite;
    const Groupe& groupe;
    const char* commentaire;
};

inline constexpr Groupe groupeNotes{"notes", "Key and Notes"};
inline constexpr Groupe groupeCorrection{"correction", "Correction"};
inline constexpr Groupe groupeVoix{"voix", "Voice"};
inline constexpr Groupe groupeSortie{"niveau", "Output"};
inline constexpr Groupe groupeMidi{"midi", "MIDI"};
inline constexpr const Groupe* GROUPES[] = {&groupeNotes, &groupeCorrection, &groupeVoix, &groupeSortie,
                                            &groupeMidi};

// The complement of the parameter `id`, or nullptr for an ID this table does not know (the Turtle
// generator refuses to describe a parameter without one).
const Complement* complementDe (const juce::String& id);

// The plug-in's address, that of its window and the state key, unchanged since its first release.
inline constexpr const char* uri = CORLA_LV2_URI;
juce::String uriFenetre();
juce::String cleEtat();

} // namespace corla::lv2
