#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// The input file, read for what it really holds.
namespace corla::rendu
{

// The highest sample rate read. The processor's buffers grow with the rate, and a header can claim
// billions of hertz.
inline constexpr double frequenceMax = 768000.0;

struct Entree
{
    // Its lengthInSamples is the number of frames really in the file.
    std::unique_ptr<juce::AudioFormatReader> lecteur;
    // Frames the header promises: more than the reader's length when the file is cut short or its header
    // lies, as many when it names no length.
    juce::int64 promises = 0;
};

// Opens `fichier`, a WAV (RIFF or RF64), AIFF or FLAC file, and checks that it is mono or stereo, at a rate
// up to frequenceMax, with samples JUCE decodes. JUCE's WAV and AIFF readers are given a header of our own
// that holds only the format and the size of the audio really present: they trust every size they read,
// and some metadata chunks that run past the end of the file make them loop forever. A FLAC file's
// frames are counted by decoding it, its length field cleared for that. Time and memory stay in
// proportion to the file. Fails with a one-line message naming the file, also when it is cut short
// before its first frame.
juce::Result ouvrirEntree (const juce::File& fichier, Entree& entree);

} // namespace corla::rendu
