#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace corla::chef
{

// One request typed for corla-chef, ready to send.
struct Commande
{
    int instance = 0;    // 0: every connected instance
    juce::String texte;  // the message's JSON text
    juce::String erreur; // not empty when the line could not be read; nothing is sent then
};

// Reads one command line:
//   [@k] regler <id> brut <value>
//   [@k] regler <id> valeur <value>
//   [@k] ecoute-chef <n>
//   [@k] <JSON text>          sent as it stands
// A value is any JSON value (a number, null, ...), so a script can also try what a plug-in refuses;
// only a number too large for a double, which would go out as null, is refused. `@k` sends to
// instance k only (1 to 999999999). Blank lines and lines starting with '#' give an empty text.
Commande lireCommande (const juce::String& ligne);

// The longest command line read from standard input, in bytes: sixteen times the largest frame a
// plug-in takes, so that a script can still send it oversized ones.
inline constexpr size_t ligneMax = 1 << 20;

// A duration longer than any test or script needs, and short enough for the millisecond counts of a
// wait.
inline constexpr double dureeMaxS = 7 * 24 * 3600.0;

// What corla-chef's command line asks for.
struct Arguments
{
    bool aide = false;
    double dureeS = -1.0; // below 0: until the end of standard input
    std::vector<Commande> aLaConnexion;
    juce::String erreur; // the first fault, in one line; `aide` wins over it
};

// Reads the arguments after the program's name.
Arguments lireArguments (const juce::StringArray& arguments);

// What --help prints.
juce::String texteAide();

} // namespace corla::chef
