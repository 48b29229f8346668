// corla-render's MIDI: a standard MIDI file plays the role of the MIDI input, the sung notes come out as
// one.

#include "FichierMidi.h"
#include "ChantAuClavier.h"
#include "Rendu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

namespace
{

using corla::rendu::MessageMidi;
using Octets = std::vector<uint8_t>;

// Big-endian, as MIDI files store their numbers: the loop shifts out the highest of the `n` bytes
// first, so entier (480, 2) gives 0x01 0xE0. Bits above the `n` bytes are dropped without a word.
Octets entier (uint32_t valeur, int n)
{
    Octets octets;
    for (int i = n - 1; i >= 0; --i)
        octets.push_back (static_cast<uint8_t> (valeur >> (8 * i)));
    return octets;
}

// Joins the pieces in order. Fixtures nest it freely because each builder below returns plain
// bytes.
Octets suite (std::initializer_list<Octets> morceaux)
{
    Octets tout;
    for (const auto& m : morceaux)
        tout.insert (tout.end(), m.begin(), m.end());
    return tout;
}

// The chunk length is always 6, for three 16-bit fields. A `division` with its top bit set means
// SMPTE time: the high byte is the negated frame rate and the low byte the ticks per frame, so
// (256 - 25) << 8 | 40 is 25 frames of 40 ticks.
Octets entete (uint32_t format, uint32_t pistes, uint32_t division)
{
    return suite (
        {{'M', 'T', 'h', 'd'}, entier (6, 4), entier (format, 2), entier (pistes, 2), entier (division, 2)});
}

// The length is taken from the events given, so it is always right. The end-of-track event is not
// added: callers append finPiste themselves, and the tests of broken tracks leave it out.
Octets piste (const Octets& evenements)
{
    return suite ({{'M', 'T', 'r', 'k'}, entier (static_cast<uint32_t> (evenements.size()), 4), evenements});
}

// Delta 0, then the end-of-track meta event with its length of zero.
const Octets finPiste = {0x00, 0xFF, 0x2F, 0x00};

// A tempo change, in microseconds per quarter note, after `delta` (a variable-length number).
Octets tempo (const Octets& delta, uint32_t us)
{
    // The tempo takes three bytes after its length byte: 500000 is written 07 A1 20.
    return suite ({delta, {0xFF, 0x51, 0x03}, entier (us, 3)});
}

// Gives each test its own temporary file, which lire fills with bytes built in memory and then
// hands to the reader under test.
class FichierMidi : public testing::Test
{
protected:
    juce::TemporaryFile temporaire{".mid"};

    // Replaces the whole file at every call, so a case sees nothing of the one before it, and the
    // file keeps the last case's bytes afterwards.
    juce::Result lire (const Octets& octets, std::vector<MessageMidi>& messages)
    {
        temporaire.getFile().replaceWithData (octets.data(), octets.size());
        return corla::rendu::lireFichierMidi (temporaire.getFile(), messages);
    }
};

// Format 1: a tempo track (120 bpm, then 60 bpm from the second beat) and a track of notes in running
// status; format 0 in SMPTE frames, which no tempo moves.
TEST_F (FichierMidi, NotesAtTheirTimesUnderTheTempoMap)
{
    struct Cas
    {
        const char* nom;
        Octets fichier;
        std::vector<double> secondes;
    };
    // Each delta 0x83 0x60 is 3 * 128 + 96 = 480 ticks, one quarter note at the division used
    // below. The second event has no status byte and relies on the 0x90 before it. The five
    // messages fall on ticks 0, 480, 960, 1440 and 1440, the last being a two-byte program change.
    const Octets notes = suite ({{0x00, 0x90, 60, 100},
                                 {0x83, 0x60, 60, 0},
                                 {0x83, 0x60, 0x90, 62, 100},
                                 {0x83, 0x60, 0x80, 62, 0},
                                 {0x00, 0xC0, 5},
                                 finPiste});
    // In the first case the delta 0x87 0x40 is 960 ticks: 480 ticks last 0.5 s before it and 1 s
    // after, so tick 1440 falls at 1.0 + 1.0 = 2.0 s. In SMPTE time 25 * 40 = 1000 ticks make a
    // second, so 480 ticks are 0.48 s whatever the tempo event says. The last case has no tempo
    // event and counts on the default of 120 bpm: 96 ticks of 96 are 0.5 s.
    const Cas cas[] = {
        {"format 1, two tempos",
         suite ({entete (1, 2, 480),
                 piste (suite ({tempo ({0}, 500000), tempo ({0x87, 0x40}, 1000000), finPiste})),
                 piste (notes)}),
         {0.0, 0.5, 1.0, 2.0, 2.0}},
        {"the tempo change in the notes' own track",
         suite ({entete (1, 1, 480),
                 piste (suite (
                     {{0x00, 0x90, 60, 100}, tempo ({0}, 250000), {0x83, 0x60, 0x80, 60, 0}, finPiste}))}),
         {0.0, 0.25}},
        {"format 0, 25 frames of 40 ticks",
         suite ({entete (0, 1, (256 - 25) << 8 | 40), piste (suite ({tempo ({0}, 250000), notes}))}),
         {0.0, 0.48, 0.96, 1.44, 1.44}},
        {"a chunk of another type between the tracks",
         suite ({entete (1, 1, 96),
                 {'X', 'F', 'I', 'H', 0, 0, 0, 2, 1, 2},
                 piste (suite ({{0x60, 0x90, 60, 1}, finPiste}))}),
         {0.5}},
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        std::vector<MessageMidi> messages;
        const auto lu = lire (c.fichier, messages);
        ASSERT_TRUE (lu.wasOk()) << lu.getErrorMessage();
        // Tempo and end-of-track events must not appear among the messages, so the count is exact.
        // It also guards the indexing below.
        ASSERT_EQ (messages.size(), c.secondes.size());
        for (size_t i = 0; i < messages.size(); ++i)
            EXPECT_NEAR (messages[i].secondes, c.secondes[i], 1e-9) << i;
    }
    std::vector<MessageMidi> messages;
    ASSERT_TRUE (lire (cas[0].fichier, messages).wasOk());
    // The running-status event comes back with its status byte filled in, and a note-on of
    // velocity 0 stays a note-on rather than becoming 0x80.
    EXPECT_EQ (messages[1].octets, (std::array<uint8_t, 3>{0x90, 60, 0}));
    // Only the first two bytes of a program change count, so `taille` must say 2 although the
    // array holds 3.
    EXPECT_EQ (messages[4].taille, 2);
    EXPECT_EQ (messages[4].octets[0], 0xC0);
}

TEST_F (FichierMidi, BadFilesAreRefusedWithOneLineSayingWhy)
{
    struct Cas
    {
        Octets fichier;
        const char* raison;
    };
    // A valid format 0 header around one track, so that the events passed in are the only thing
    // wrong with the file.
    const auto notes = [] (const Octets& evenements) {
        return suite ({entete (0, 1, 480), piste (evenements)});
    };
    // The header cases come first, then chunks, then events. A track is named by its number
    // counted from 1. The chunk length 0, 0, 1, 0 promises 256 bytes where one follows, and the
    // delta of four 0xFF and a 0x7F is five bytes long where four is the limit.
    const Cas cas[] = {
        {{'M'}, "not a standard MIDI file (no MThd header of 6 bytes)"},
        {{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'},
         "not a standard MIDI file (no MThd header of 6 bytes)"},
        {{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0}, "not a standard MIDI file (no MThd header of 6 bytes)"},
        {entete (2, 1, 480), "format 2 (only formats 0 and 1 are read)"},
        {entete (0, 2, 480), "2 tracks in format 0"},
        {entete (1, 0, 480), "0 tracks in format 1"},
        {entete (1, 2000, 480), "2000 tracks in format 1"},
        {entete (0, 1, 0), "a division of zero ticks per quarter note"},
        {entete (0, 1, (256 - 23) << 8 | 40), "an SMPTE division of 23 frames a second"},
        {entete (1, 2, 480), "the file ends after 0 of its 2 tracks"},
        {suite ({entete (1, 2, 480), piste (finPiste)}), "the file ends after 1 of its 2 tracks"},
        {suite ({entete (0, 1, 480), {'M', 'T', 'r', 'k', 0, 0, 1, 0, 0x00}}),
         "a chunk running past the end of the file"},
        {notes ({0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x90, 60, 1}),
         "track 1: a delta time longer than four bytes or cut short"},
        {notes ({0x00, 60, 100}), "track 1: a data byte where a status byte belongs"},
        {notes ({0x00, 0x90, 60}), "track 1: an event cut short"},
        {notes ({0x00, 0x90, 60, 0x90}), "track 1: a status byte where a data byte belongs"},
        {notes ({0x00, 0xF8}), "track 1: a system message inside a track"},
        {notes (tempo ({0}, 0)), "track 1: a tempo of zero"},
        {notes ({0x00, 0xFF, 0x01, 0x20, 'a'}), "track 1: a meta event running past its track"},
        {notes ({0x00, 0xF0, 0x20, 0x7E}), "track 1: a system exclusive message running past its track"},
        {suite ({entete (1, 2, 480), piste (finPiste), piste ({0x00, 0x80})}), "track 2: an event cut short"},
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.raison);
        std::vector<MessageMidi> messages;
        const auto lu = lire (c.fichier, messages);
        ASSERT_TRUE (lu.failed());
        // The whole text is compared, with the file's name in front, so a changed wording in the
        // reader must be changed here too.
        EXPECT_EQ (lu.getErrorMessage(),
                   corla::rendu::nomDe (temporaire.getFile()) + ": " + juce::String (c.raison));
    }
    std::vector<MessageMidi> messages;
    // A path that was never created must give the same kind of one-line refusal.
    EXPECT_EQ (corla::rendu::lireFichierMidi (temporaire.getFile().getSiblingFile ("absent.mid"), messages)
                   .getErrorMessage(),
               corla::rendu::nomDe (temporaire.getFile().getSiblingFile ("absent.mid")) + ": cannot be read");
}

// What is written reads back, 1/1920 s apart at worst.
TEST_F (FichierMidi, WrittenNotesReadBackAtTheirTimes)
{
    // The release and the new note share the time 0.5 s and must keep their order. The last
    // message comes almost an hour later: at 1920 ticks a second its delta is 6,911,040, more than
    // the 2,097,151 that three variable-length bytes hold, so it needs four.
    const std::vector<MessageMidi> ecrits = {{0.0104, {0x90, 62, 90}, 3},
                                             {0.5, {0x80, 62, 0}, 3},
                                             {0.5, {0x90, 64, 1}, 3},
                                             {3600.0, {0x80, 64, 0}, 3}};
    juce::MemoryOutputStream flux;
    ASSERT_TRUE (corla::rendu::ecrireFichierMidi (ecrits, flux));
    const auto* debut = static_cast<const uint8_t*> (flux.getData());
    std::vector<MessageMidi> lus;
    ASSERT_TRUE (lire (Octets (debut, debut + flux.getDataSize()), lus).wasOk());
    ASSERT_EQ (lus.size(), ecrits.size());
    for (size_t i = 0; i < lus.size(); ++i)
    {
        // The tolerance is half of 1/1920 s, about 0.26 ms: the most that rounding to such a grid
        // can move a time.
        EXPECT_NEAR (lus[i].secondes, ecrits[i].secondes, 0.5 / 1920.0 + 1e-9) << i;
        EXPECT_EQ (lus[i].octets, ecrits[i].octets) << i;
    }
}

// The scene sung to a keyboard, rendered with its keys in a format-1 file whose tempo doubles at 1 s:
// the output goes to the keys as in the plug-in, and the notes heard come out as a file.
TEST (RenduMidi, AMelodyFileChoosesTheNotesAndTheSungNotesAreWritten)
{
    using Scene = corla::essais::ChantAuClavier;
    const double frequence = 48000.0;
    const juce::TemporaryFile dossier;
    ASSERT_TRUE (dossier.getFile().createDirectory());
    const auto dans = [&] (const char* nom) { return dossier.getFile().getChildFile (nom); };

    // The inner block ends the writer's life before anything reads the file: a WAV's header is
    // only sure to be complete once its writer is destroyed.
    const auto voix = Scene::voix (frequence);
    {
        juce::AudioBuffer<float> audio (1, static_cast<int> (voix.size()));
        audio.copyFrom (0, 0, voix.data(), audio.getNumSamples());
        auto flux = dans ("voix.wav").createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> ecrivain (
            juce::WavAudioFormat().createWriterFor (flux.get(), frequence, 1, 32, {}, 0));
        ASSERT_NE (ecrivain, nullptr);
        // The writer owns the stream once it has been created, so the pointer lets go of it here;
        // releasing it earlier would leak it if no writer came back.
        flux.release();
        ecrivain->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
    // 480 ticks a beat at 120 bpm up to tick 960 (1 s), at 240 bpm after: 1,920 ticks a second.
    const auto tick = [] (double s)
    { return static_cast<uint32_t> (std::lround (s < 1.0 ? s * 960.0 : 960.0 + (s - 1.0) * 1920.0)); };
    Octets evenements;
    // Absolute times are rounded to ticks and then subtracted. Rounding each gap instead would let
    // the errors add up along the melody.
    uint32_t precedent = 0;
    for (const auto& m : Scene::clavier())
    {
        const auto t = tick (m.secondes);
        const auto delta = t - precedent;
        precedent = t;
        // The delta always takes two bytes, even when one would do: 100 is written 0x80 0x64 and
        // 960 is written 0x87 0x40. That holds up to 16383 ticks, so no gap between two keys may
        // be longer.
        evenements.insert (evenements.end(),
                           {static_cast<uint8_t> (0x80 | delta >> 7), static_cast<uint8_t> (delta & 0x7F)});
        evenements.insert (evenements.end(), m.octets.begin(), m.octets.end());
    }
    evenements.insert (evenements.end(), finPiste.begin(), finPiste.end());
    // The tempo track and the notes are separate chunks, so the reader has to apply the change at
    // tick 960 to events of another track. 250000 microseconds for 480 ticks gives the 1920 ticks
    // a second that `tick` assumes.
    const auto fichier = suite (
        {entete (1, 2, 480), piste (suite ({tempo ({0}, 500000), tempo ({0x87, 0x40}, 250000), finPiste})),
         piste (evenements)});
    dans ("clavier.mid").replaceWithData (fichier.data(), fichier.size());

    corla::Processeur processeur;
    corla::rendu::Commande commande;
    // The arguments go through the same parser as the tool's own, so the key file, the notes file
    // and the speed all reach the render through `commande`.
    const auto lu = corla::rendu::analyserArguments ({dans ("voix.wav").getFullPathName(),
                                                      dans ("sortie.wav").getFullPathName(), "--midi-cible",
                                                      dans ("clavier.mid").getFullPathName(), "--midi-notes",
                                                      dans ("notes.mid").getFullPathName(), "--vitesse", "0"},
                                                     processeur, commande);
    ASSERT_TRUE (lu.wasOk()) << lu.getErrorMessage();
    const auto rendu = corla::rendu::rendre (processeur, commande);
    ASSERT_TRUE (rendu.wasOk()) << rendu.getErrorMessage();

    // The reader takes over the released stream, and `true` has it deleted if the file cannot be
    // opened as WAV.
    std::unique_ptr<juce::AudioFormatReader> lecteur (
        juce::WavAudioFormat().createReaderFor (dans ("sortie.wav").createInputStream().release(), true));
    ASSERT_NE (lecteur, nullptr);
    juce::AudioBuffer<float> sortie (1, static_cast<int> (lecteur->lengthInSamples));
    lecteur->read (&sortie, 0, sortie.getNumSamples(), 0, true, false);
    Scene::verifier (
        std::vector<float> (sortie.getReadPointer (0), sortie.getReadPointer (0) + sortie.getNumSamples()),
        frequence, 0);

    // The notes heard, each from its key on, at most 30 ms after it, and ended by its key's release.
    std::vector<MessageMidi> notes;
    ASSERT_TRUE (corla::rendu::lireFichierMidi (dans ("notes.mid"), notes).wasOk());
    // Two notes, each an on and an off; the loop below relies on that alternation to tell them
    // apart by parity.
    ASSERT_EQ (notes.size(), 4u);
    const auto clavier = Scene::clavier();
    for (size_t i = 0; i < notes.size(); ++i)
    {
        SCOPED_TRACE (i);
        const bool debut = i % 2 == 0;
        EXPECT_EQ (notes[i].octets[0], debut ? 0x90 : 0x80);
        EXPECT_EQ (notes[i].octets[1], clavier[i].octets[1]);
        // The millisecond allowed before the key covers times rounded to ticks in both files.
        EXPECT_GE (notes[i].secondes, clavier[i].secondes - 0.001);
        EXPECT_LE (notes[i].secondes, clavier[i].secondes + 0.030);
    }
}

} // namespace
