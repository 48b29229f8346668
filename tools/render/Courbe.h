#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// The pitch track of a rendered file, as a table and as a picture.
namespace corla::rendu
{

// One history point of the processor: 10 ms of the output file starting at `temps`. Pitches are
// fractional MIDI notes, 0 where there is none.
struct PointCourbe
{
    double temps = 0.0;  // seconds from the start of the output file
    float entree = 0.0f; // sung (detected) pitch
    float sortie = 0.0f; // corrected pitch
    float cible = 0.0f;  // target note
};

// A header line "time_s,input_midi,output_midi,target_midi", then one row per point.
void ecrireCsv (const std::vector<PointCourbe>& courbe, juce::OutputStream& flux);

// Time across, MIDI pitch up with note names; the sung pitch and the corrected pitch as lines, the target
// note as steps. `dureeS` is the length of the time axis.
juce::Image dessinerCourbe (const std::vector<PointCourbe>& courbe, double dureeS, const juce::String& titre);

} // namespace corla::rendu
