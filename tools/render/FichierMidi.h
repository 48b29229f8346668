#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <vector>

// Standard MIDI files: the notes of one read as a MIDI input, the sung notes written as one.
namespace corla::rendu
{

// A channel message (note on and off, controllers, pitch bend, ...: one status byte and one or two data
// bytes) at its time from the start, seconds.
struct MessageMidi
{
    double secondes = 0.0;
    std::array<uint8_t, 3> octets{};
    uint8_t taille = 3;
};

// What a file may hold. Everything read is bounded by these or by the bytes the file really has.
inline constexpr juce::int64 tailleFichierMidiMax = 16 * 1024 * 1024;
inline constexpr int pistesMidiMax = 1024;
inline constexpr size_t messagesMidiMax = 1000000;

// Reads the channel messages of a standard MIDI file of format 0 or 1, every track merged, at their
// times: ticks per quarter note under the tempo map of every track's tempo changes (120 bpm until the
// first), or SMPTE frames. Fails with a one-line reason naming the file for anything else: no such file, a
// file larger than tailleFichierMidiMax, a header or chunk that runs past the file's end, format 2, more
// than pistesMidiMax tracks or messagesMidiMax messages and tempo changes, a variable-length number of more
// than four bytes, a data byte where a status byte belongs, a zero tempo or division.
juce::Result lireFichierMidi (const juce::File& fichier, std::vector<MessageMidi>& messages);

// Writes `messages` (in time order) as a format-0 file at 120 bpm and 960 ticks per quarter note:
// 0.52 ms steps.
bool ecrireFichierMidi (const std::vector<MessageMidi>& messages, juce::OutputStream& flux);

} // namespace corla::rendu
