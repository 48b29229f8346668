// The processor's MIDI: the keys of its input choose the notes, the sung notes go out on channel 1, and
// no note is ever left on.

#include "EssaiParametres.h"
#include "Processeur.h"
#include "VoixSynthetique.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{

using corla::essais::regler;

constexpr int bloc = 256;

struct Message
{
    int64_t instant;
    std::vector<uint8_t> octets;
};

// Plays `signal` through `p` (stereo, 48 kHz) block by block, with `avant (numero)` run before each block
// (returning true bypasses it) and `entree` giving each block's MIDI input; returns the MIDI the processor
// leaves, at absolute samples.
std::vector<Message> jouer (corla::Processeur& p, const std::vector<float>& signal,
                            const std::function<bool (int)>& avant,
                            const std::function<void (int, juce::MidiBuffer&)>& entree = {})
{
    std::vector<Message> sortis;
    juce::AudioBuffer<float> tampon (2, bloc);
    juce::MidiBuffer midi;
    for (size_t debut = 0, numero = 0; debut + bloc <= signal.size(); debut += bloc, ++numero)
    {
        for (int c = 0; c < 2; ++c)
            tampon.copyFrom (c, 0, signal.data() + debut, bloc);
        midi.clear();
        if (entree)
            entree (static_cast<int> (numero), midi);
        if (avant (static_cast<int> (numero)))
            p.processBlockBypassed (tampon, midi);
        else
            p.processBlock (tampon, midi);
        for (const auto m : midi)
            sortis.push_back ({static_cast<int64_t> (debut) + m.samplePosition,
                               std::vector<uint8_t> (m.data, m.data + m.numBytes)});
    }
    return sortis;
}

std::vector<float> note (double midi, double secondes)
{
    return corla::voix::chanter (corla::voix::Partition().silence (0.1).note (midi, secondes).silence (0.2),
                                 corla::voix::Voix{}, 48000.0)
        .signal;
}

// Every note-on has its note-off, in order, one note at a time.
void verifierAppariees (const std::vector<Message>& sortis)
{
    int enCours = -1;
    for (const auto& m : sortis)
    {
        ASSERT_EQ (m.octets.size(), 3u);
        const bool debut = m.octets[0] == 0x90 && m.octets[2] > 0;
        ASSERT_TRUE (debut || m.octets[0] == 0x80) << int (m.octets[0]);
        if (debut)
        {
            EXPECT_EQ (enCours, -1) << "a note-on over a note still on, at " << m.instant;
            enCours = m.octets[1];
        }
        else
        {
            EXPECT_EQ (m.octets[1], enCours) << "a note-off for a note not on, at " << m.instant;
            enCours = -1;
        }
    }
    EXPECT_EQ (enCours, -1) << "a note left on";
}

TEST (NotesMidi, ASungNoteGoesOutOnChannelOneAndTheInputIsNotEchoed)
{
    corla::Processeur p;
    p.prepareToPlay (48000.0, bloc);
    const auto sortis = jouer (
        p, note (64.3, 0.8), [] (int) { return false; },
        [] (int numero, juce::MidiBuffer& midi)
        {
            const uint8_t cle[] = {0x90, 48, 100};
            if (numero == 3)
                midi.addEvent (cle, 3, 10);
        });
    ASSERT_EQ (sortis.size(), 2u);
    EXPECT_EQ (sortis[0].octets, (std::vector<uint8_t>{0x90, 64, sortis[0].octets[2]}));
    EXPECT_GT (sortis[0].octets[2], 0);
    EXPECT_EQ (sortis[1].octets, (std::vector<uint8_t>{0x80, 64, 0}));
    // Between the note's start and 30 ms after it, on the output (10 ms late).
    EXPECT_GE (sortis[0].instant, 4800 + 480);
    EXPECT_LE (sortis[0].instant, 4800 + 480 + 1440);
    EXPECT_EQ (p.notesMidiTenues(), 0) << "Scale mode";
}

// Whatever ends or breaks a sung note ends it on the MIDI output, at the start of the next block.
TEST (NotesMidi, NoNoteIsLeftOn)
{
    // A 1.2 s note from 0.1 s: on from about 0.13 s, in block 25 at the latest.
    const int numeroAction = 60;
    struct Cas
    {
        const char* nom;
        std::function<void (corla::Processeur&)> agir;
        bool contourne;
    };
    juce::MemoryBlock etat;
    {
        corla::Processeur autre;
        autre.getStateInformation (etat);
    }
    const Cas cas[] = {
        {"bypass", [] (corla::Processeur&) {}, true},
        {"reset", [] (corla::Processeur& p) { p.reset(); }, false},
        {"state restored",
         [&etat] (corla::Processeur& p)
         { p.setStateInformation (etat.getData(), static_cast<int> (etat.getSize())); },
         false},
        {"new sample rate", [] (corla::Processeur& p) { p.prepareToPlay (44100.0, bloc); }, false},
        {"prepared again", [] (corla::Processeur& p) { p.prepareToPlay (48000.0, bloc); }, false},
        {"Note Source to MIDI", [] (corla::Processeur& p) { regler (p, "sourceNotes", 1.0f); }, false},
    };
    const auto signal = note (64.3, 1.2);
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        corla::Processeur p;
        p.prepareToPlay (48000.0, bloc);
        const auto sortis =
            jouer (p, signal,
                   [&] (int numero)
                   {
                       if (numero == numeroAction)
                           c.agir (p);
                       return c.contourne && numero >= numeroAction && numero < numeroAction + 20;
                   });
        verifierAppariees (sortis);
        ASSERT_GE (sortis.size(), 2u);
        EXPECT_EQ (sortis[1].instant, numeroAction * bloc) << "the note ends at the block's start";
        EXPECT_EQ (sortis[1].octets[0], 0x80);
    }
}

// A player that sends the notes itself (the Standalone) gets them all, bypassed blocks included, and the
// block's MIDI is left empty, so that its own sending has nothing to send early.
TEST (NotesMidi, ARelayTakesTheSungNotesInPlaceOfTheBlocksMidi)
{
    const auto signal = note (64.3, 1.2);
    const auto contourne = [] (int numero) { return numero >= 60 && numero < 80; };
    corla::Processeur sansRelais;
    sansRelais.prepareToPlay (48000.0, bloc);
    const auto attendus = jouer (sansRelais, signal, contourne);

    corla::Processeur p;
    p.prepareToPlay (48000.0, bloc);
    std::vector<Message> relayes;
    int64_t debut = 0;
    p.relaisMidi = [&] (const juce::MidiBuffer& midi, int nbEchantillons)
    {
        for (const auto m : midi)
            relayes.push_back (
                {debut + m.samplePosition, std::vector<uint8_t> (m.data, m.data + m.numBytes)});
        debut += nbEchantillons;
    };
    EXPECT_TRUE (jouer (p, signal, contourne).empty());

    ASSERT_GE (attendus.size(), 4u) << "on, off at the bypass, on again, off";
    ASSERT_EQ (relayes.size(), attendus.size());
    for (size_t k = 0; k < attendus.size(); ++k)
    {
        EXPECT_EQ (relayes[k].instant, attendus[k].instant) << k;
        EXPECT_EQ (relayes[k].octets, attendus[k].octets) << k;
    }
}

// With Note Source MIDI the keys held choose the note heard, and what goes out is that note: the key
// held, plus Transpose.
TEST (NotesMidi, InMidiModeTheNoteHeardIsTheKeyHeldPlusTranspose)
{
    corla::Processeur p;
    regler (p, "sourceNotes", 1.0f);
    regler (p, "transpose", 3.0f);
    regler (p, "canalMidi", 2.0f);
    p.prepareToPlay (48000.0, bloc);
    const auto sortis = jouer (
        p, note (60.3, 1.0), [] (int) { return false; },
        [] (int numero, juce::MidiBuffer& midi)
        {
            const uint8_t autreCanal[] = {0x90, 64, 100}, re[] = {0x91, 62, 100};
            if (numero == 2)
            {
                midi.addEvent (autreCanal, 3, 0);
                midi.addEvent (re, 3, 100);
            }
        });
    verifierAppariees (sortis);
    ASSERT_EQ (sortis.size(), 2u);
    EXPECT_EQ (sortis[0].octets[1], 65);
    EXPECT_EQ (p.notesMidiTenues(), 1 << 2);
}

} // namespace
