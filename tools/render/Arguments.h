#pragma once

#include "FichierMidi.h"
#include "Fichiers.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

// Command line of corla-render: two files, the tool's own options and any number of processor
// parameters, named by ID or by host name.
namespace corla::rendu
{

// Largest processing block: as large as hosts go.
inline constexpr int tailleBlocMax = 8192;

// One parameter set on the command line: its ID and a raw value in the parameter's own range (a choice
// index, 0 or 1 for a switch, real units otherwise).
struct Reglage
{
    juce::String id;
    float valeur = 0.0f;
};

struct Commande
{
    juce::File entree;
    juce::File sortie; // empty with --auto alone: analyse only, render nothing
    bool autoReglage = false;
    bool toutLeFichier = false; // Auto listens to every audible block, not the first six seconds of them
    int tailleBloc = 512;
    bool garderLatence = false;
    std::vector<Reglage> reglages;    // in command-line order
    juce::File courbeCsv;             // empty: no CSV pitch track
    juce::File courbePng;             // empty: no picture
    juce::File midiCible;             // empty: nothing is played to the MIDI input
    std::vector<MessageMidi> melodie; // midiCible's messages, times from the input's start
    juce::File notesMidi;             // empty: the sung notes are not written
    bool aide = false;
};

// Reads `arguments` (without the program name) into `commande`. Parameters are looked up among those of
// `processeur`. Fails with a one-line message on an unknown option or parameter, a missing value, a value
// that is not valid or out of range, a wrong number of files, --all without --auto, parameters and
// rendering options with nothing to render, an output that is the input or another output, or a MIDI
// file given to --midi-cible that cannot be read. That file's notes set Note Source to MIDI unless the
// command sets it.
juce::Result analyserArguments (const juce::StringArray& arguments, const juce::AudioProcessor& processeur,
                                Commande& commande);

// The files the command writes: the audio output and the pitch-track files it names.
std::vector<Sortie> sortiesDe (const Commande& commande);

// The parameter of `processeur` whose ID or host name is `nom`, ignoring case and taking '-' and '_'
// for spaces ("retune-speed" finds "Retune Speed"); null when none.
juce::RangedAudioParameter* trouverParametre (const juce::AudioProcessor& processeur,
                                              const juce::String& nom);

// Reads `texte` as a raw value of `parametre`: a choice's name or index, on/off/1/0 for a switch, a
// number inside the range otherwise. Out-of-range values fail: nothing is clamped.
juce::Result lireValeur (const juce::RangedAudioParameter& parametre, const juce::String& texte,
                         float& valeur);

// The usage text, with every parameter of `processeur`, its range and default.
juce::String texteAide (const juce::AudioProcessor& processeur);

} // namespace corla::rendu
