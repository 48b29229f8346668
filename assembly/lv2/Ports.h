#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// The LV2 form of Corla: its ports and what LV2 says of each parameter beyond the processor's own
// description.
namespace corla::lv2
{

// Port numbers. The audio ports keep the numbers and symbols the bundle has always had; the parameters
// follow in the processor's layout order, then the latency, the bypass and the MIDI pair. Ports added
// later go after these, so that a host's saved indices keep pointing at the same ports.
inline constexpr uint32_t premiereEntreeAudio = 0;
inline constexpr uint32_t premiereSortieAudio = 2;
inline constexpr uint32_t nbCanaux = 2;
inline constexpr uint32_t premierParametre = 4;
inline constexpr uint32_t nbParametres = 22;
inline constexpr uint32_t portLatence = premierParametre + nbParametres;
inline constexpr uint32_t portActif = portLatence + 1;
inline constexpr uint32_t portMidiEntree = portActif + 1;
inline constexpr uint32_t portMidiSortie = portMidiEntree + 1;
inline constexpr uint32_t nbPorts = portMidiSortie + 1;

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
inline constexpr const Groupe* GROUPES[] = {&groupeNotes, &groupeCorrection, &groupeVoix, &groupeSortie};

// The complement of the parameter `id`, or nullptr for an ID this table does not know (the Turtle
// generator refuses to describe a parameter without one).
const Complement* complementDe (const juce::String& id);

// The plug-in's address, that of its window and the state key, unchanged since its first release.
inline constexpr const char* uri = CORLA_LV2_URI;
juce::String uriFenetre();
juce::String cleEtat();

} // namespace corla::lv2
