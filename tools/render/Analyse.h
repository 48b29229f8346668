#pragma once

#include "Processeur.h"
#include "Resultat.h"
#include "Tonalite.h"

#include <juce_audio_formats/juce_audio_formats.h>

// The plug-in's Auto key finding run over an audio file (corla-render --auto).
namespace corla::rendu
{

// What Auto concluded about a file.
struct Analyse
{
    // The key found; `trouvee` is false when Auto heard too little to measure or found no key.
    corla::moteur::Tonalite tonalite;
    // The values Auto applied, in its order, and its result message.
    corla::autoreglage::Resultat resultat;
    // Auto's status line at the end of the run: its result message or "Auto : " + its failure reason.
    juce::String message;
};

// Listens to `source` with an Auto workflow of its own, as the Auto button listens to the file played
// from its start in blocks of `tailleBloc` samples: the audible blocks until six seconds of them were
// heard, or every audible block of the file when `toutLeFichier`. The end of the file stands for Auto's
// time limit. On success Auto has set its values on the processor's parameters, as in the plug-in; on
// failure nothing is set and the result says why in words for the command line.
juce::Result analyser (corla::Processeur& processeur, juce::AudioFormatReader& source, int tailleBloc,
                       bool toutLeFichier, Analyse& analyse);

// The report of a successful analysis: the key's name alone on the first line ("A Minor"), then the
// confidence, the singer's tuning offset, the values Auto set (the twelve note switches on one line) and
// Auto's message, each line ending with a newline.
juce::String texteAnalyse (const Analyse& analyse, const juce::AudioProcessorValueTreeState& parametres);

} // namespace corla::rendu
