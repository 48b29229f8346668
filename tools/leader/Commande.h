#pragma once

#include <juce_core/juce_core.h>

namespace brenvik::chef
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
// A value is any JSON value (a number, null, ...), so a script can also try what a plug-in refuses.
// `@k` sends to instance k only. Blank lines and lines starting with '#' give an empty text.
Commande lireCommande (const juce::String& ligne);

} // namespace brenvik::chef
