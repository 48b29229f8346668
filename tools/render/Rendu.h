#pragma once

#include "Analyse.h"
#include "Arguments.h"
#include "Courbe.h"
#include "Entree.h"
#include "Processeur.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <vector>

// Offline rendering of an audio file through the processor, block by block as a host plays it.
namespace corla::rendu
{

// Called after each block with the seconds of input processed so far and in all; returning false stops
// the render, which then fails as interrupted.
using Progression = std::function<bool (double faitS, double totalS)>;

// Receives Auto's conclusion about the input, before anything is rendered.
using Rapport = std::function<void (const Analyse& analyse)>;

// Receives a warning or a note for the user, one line each: an input cut short, an output written at
// another bit depth than the input's.
using Avis = std::function<void (const juce::String& ligne)>;

// Renders commande.entree into commande.sortie and the requested pitch-track files. Every output's folder
// is checked first; then everything is written next to its target under a temporary name and renamed
// only once all of it succeeded, so a failure leaves no partial output behind. The input is rendered for
// the frames it really holds, with a warning when its header promises more. With commande.autoReglage,
// Auto first analyses the input and sets its values, which the command's own parameters then override;
// its failure fails the render. Without an output file only that analysis runs.
juce::Result rendre (corla::Processeur& processeur, const Commande& commande,
                     const Progression& progression = {}, const Rapport& rapport = {}, const Avis& avis = {});

// Lays the processor out for `canaux` (1 or 2) channels in and out and prepares it as a host does before
// an offline bounce.
juce::Result preparer (corla::Processeur& processeur, int canaux, double frequence, int tailleBloc);

// Sets the parameters. A key or scale among them rewrites the note switches from the scale first; note
// switches given explicitly win over it.
void appliquerReglages (corla::Processeur& processeur, const std::vector<Reglage>& reglages);

// What a render records beside its audio, in seconds from the start of the input: the pitch track and
// the MIDI messages the processor sends, every note ended by the end of the output.
struct Releve
{
    std::vector<PointCourbe> courbe;
    std::vector<MessageMidi> notes;
};

// Feeds `source` through the prepared processor in blocks of commande.tailleBloc samples and writes the
// result to `destination`. Unless commande.garderLatence, the first getLatencySamples() output samples are
// dropped and as many zeros are fed after the input, so the output lines up with the input and has its
// length; otherwise the output keeps the delay and is longer by it. commande.melodie goes to the MIDI
// input, each message in the block that holds its input sample, at that sample. `releve.courbe` receives
// one point per history point of the processor that starts inside the output, `releve.notes` the MIDI the
// processor sends, less its delay, so that a note's time is the time in the input of the audio it
// describes (or a little after).
juce::Result traiter (corla::Processeur& processeur, juce::AudioFormatReader& source,
                      juce::AudioFormatWriter& destination, const Commande& commande, Releve& releve,
                      const Progression& progression = {});

} // namespace corla::rendu
