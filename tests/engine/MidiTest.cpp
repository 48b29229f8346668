// Singing to a keyboard: the keys held on the MIDI input choose the notes, the pitch bend moves the
// output, the reference pitch tunes the grid.

#include "ChantAuClavier.h"
#include "Hauteur.h"
#include "JeuMidi.h"
#include "Moteur.h"
#include "Signaux.h"
#include "Trajectoire.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

using corla::essais::MessageMidi;
using corla::moteur::ClavierMidi;
using corla::moteur::Jeu;
using corla::moteur::Reglages;

void recevoir (ClavierMidi& clavier, std::vector<uint8_t> octets)
{
    clavier.recevoir (octets.data(), static_cast<int32_t> (octets.size()));
}

TEST (ClavierMidi, KeysHeldPerChannelAsPitchClasses)
{
    struct Cas
    {
        const char* nom;
        std::vector<std::vector<uint8_t>> messages;
        int32_t canal;
        uint16_t notes;
    };
    const Cas cas[] = {
        {"one key", {{0x90, 62, 100}}, 1, 1 << 2},
        {"the same class in two octaves, one let go",
         {{0x90, 50, 1}, {0x90, 62, 1}, {0x80, 50, 0}},
         1,
         1 << 2},
        {"velocity 0 is a note off", {{0x90, 62, 100}, {0x90, 62, 0}}, 1, 0},
        {"a note off without its note on", {{0x80, 64, 0}, {0x90, 62, 100}, {0x80, 63, 0}}, 1, 1 << 2},
        {"a note on twice, then off once", {{0x90, 62, 100}, {0x90, 62, 90}, {0x80, 62, 0}}, 1, 0},
        {"another channel's key", {{0x91, 62, 100}}, 1, 0},
        {"any channel", {{0x91, 62, 100}, {0x9F, 67, 100}}, 0, (1 << 2) | (1 << 7)},
        {"all notes off", {{0x90, 62, 100}, {0x90, 67, 100}, {0xB0, 123, 0}}, 1, 0},
        {"all sound off", {{0x90, 62, 100}, {0xB0, 120, 0}}, 1, 0},
        {"omni off ends the notes too", {{0x90, 62, 100}, {0xB0, 124, 0}}, 1, 0},
        {"all notes off elsewhere", {{0x90, 62, 100}, {0xB1, 123, 0}}, 1, 1 << 2},
        {"a sustain pedal is no key", {{0x90, 62, 100}, {0xB0, 64, 127}, {0x80, 62, 0}}, 1, 0},
        {"sysex", {{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}}, 0, 0},
        {"cut short", {{0x90, 62}}, 0, 0},
        {"a data byte with its top bit", {{0x90, 0xBE, 100}}, 0, 0},
        {"no status", {{62, 100, 0}}, 0, 0},
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        ClavierMidi clavier;
        for (const auto& m : c.messages)
            recevoir (clavier, m);
        EXPECT_EQ (clavier.jeu (c.canal).notes, c.notes);
    }
}

TEST (ClavierMidi, AllOneHundredAndTwentyEightKeysAndJunkLeaveNothingStuck)
{
    ClavierMidi clavier;
    for (uint8_t k = 0; k < 128; ++k)
        recevoir (clavier, {0x93, k, 64});
    EXPECT_EQ (clavier.jeu (4).notes, 0x0FFF);
    // Random bytes, in messages of random length, between the keys.
    uint32_t graine = 7;
    const auto aleatoire = [&graine]
    {
        graine = graine * 1664525u + 1013904223u;
        return static_cast<uint8_t> (graine >> 24);
    };
    for (int i = 0; i < 20000; ++i)
    {
        std::vector<uint8_t> octets (aleatoire() % 8);
        for (auto& o : octets)
            o = aleatoire();
        // Never a message for channel 4, so that the keys held there stay as they were.
        if (!octets.empty() && (octets[0] & 0x0F) == 3)
            octets[0] = 0xF8;
        clavier.recevoir (octets.data(), static_cast<int32_t> (octets.size()));
    }
    EXPECT_EQ (clavier.jeu (4).notes, 0x0FFF);
    for (uint8_t k = 0; k < 127; ++k)
        recevoir (clavier, {0x83, k, 0});
    EXPECT_EQ (clavier.jeu (4).notes, 1 << (127 % 12));
    recevoir (clavier, {0x93, 127, 0});
    EXPECT_EQ (clavier.jeu (4).notes, 0);
    clavier.recevoir (nullptr, 3);
}

TEST (ClavierMidi, PitchBendRunsFromMinusOneToOne)
{
    struct Cas
    {
        uint8_t lsb, msb;
        float bend;
    };
    const Cas cas[] = {
        {0, 64, 0.0f}, {0, 0, -1.0f}, {127, 127, 1.0f}, {0, 32, -0.5f}, {0, 96, 8192.0f / 8191.0f * 0.5f}};
    for (const auto& c : cas)
    {
        SCOPED_TRACE (testing::Message() << int (c.msb) << " " << int (c.lsb));
        ClavierMidi clavier;
        recevoir (clavier, {0xE2, c.lsb, c.msb});
        EXPECT_FLOAT_EQ (clavier.jeu (3).bend, c.bend);
        EXPECT_FLOAT_EQ (clavier.jeu (0).bend, c.bend);
        EXPECT_EQ (clavier.jeu (1).bend, 0.0f);
    }
    ClavierMidi clavier;
    recevoir (clavier, {0xE0, 0, 0});
    recevoir (clavier, {0xB0, 121, 0}); // reset all controllers
    EXPECT_EQ (clavier.jeu (1).bend, 0.0f);
}

TEST (SuiteJeux, EachGrainReadsThePlayAtItsOwnInputTime)
{
    corla::moteur::SuiteJeux suite;
    suite.repartir ({});
    suite.poser (100, {1, 0.0f});
    suite.poser (200, {2, 0.5f});
    suite.poser (200, {3, 0.5f}); // the same instant: the later message wins
    EXPECT_EQ (suite.a (99.5).notes, 0);
    EXPECT_EQ (suite.a (100.0).notes, 1);
    EXPECT_EQ (suite.a (199.0).notes, 1);
    EXPECT_EQ (suite.a (250.0).notes, 3);
    EXPECT_EQ (suite.dernier().notes, 3);

    // A flood: the oldest changes act early, the last one stays where it is.
    for (int i = 0; i < 1000; ++i)
        suite.poser (1000 + i, {static_cast<uint16_t> (i % 4096), 0.0f});
    suite.poser (5000, {0x0ABC, 0.0f});
    EXPECT_EQ (suite.a (4999.0).notes, 999 % 4096);
    EXPECT_EQ (suite.a (5000.0).notes, 0x0ABC);
}

Reglages midi (float vitesseMs = 0.0f)
{
    Reglages r;
    r.vitesseMs = vitesseMs;
    r.notesMidi = true;
    return r;
}

// The trajectory alone, grain by grain every 4 ms.
std::vector<double> sorties (corla::moteur::Trajectoire& t, double chantee, double secondes,
                             const Reglages& r, const Jeu& jeu)
{
    std::vector<double> z;
    for (int i = 0; i < static_cast<int> (secondes / 0.004); ++i)
        z.push_back (t.corriger (chantee, 0.004, r, jeu).sortie);
    return z;
}

// A target whose key is let go is chosen again at once, across any interval, gliding at the retune speed;
// with no key held the voice is left as sung; the switches play no part.
TEST (TrajectoireMidi, KeysPullTheVoiceAndLettingGoLeavesItAsSung)
{
    corla::moteur::Trajectoire t;
    Reglages r = midi();
    r.notes = 1 << 1; // C# only: not what MIDI mode listens to
    EXPECT_EQ (sorties (t, 60.3, 0.2, r, {1 << 2, 0.0f}).back(), 62.0);
    // Let go of D for F#: a tritone, not the nearest note to the voice's D.
    EXPECT_EQ (sorties (t, 60.3, 0.1, r, {1 << 6, 0.0f}).front(), 66.0);
    const auto libre = sorties (t, 60.3, 0.1, r, {0, 0.0f});
    EXPECT_EQ (libre.front(), 60.3);
    EXPECT_EQ (t.corriger (60.3, 0.004, r, {0, 0.0f}).note, 0.0);
    // At 100 ms, a key let go glides to the next one, from where the voice was.
    r.vitesseMs = 100.0f;
    sorties (t, 60.3, 0.5, r, {1 << 2, 0.0f});
    const auto glisse = sorties (t, 60.3, 0.5, r, {1 << 4, 0.0f});
    EXPECT_LT (glisse.front(), 62.5);
    EXPECT_NEAR (glisse.back(), 64.0, 0.01);
}

// The bend moves the output in either mode, and the empty set of notes still bends and transposes.
TEST (TrajectoireMidi, BendMovesTheOutputByUpToTheBendRange)
{
    struct Cas
    {
        bool notesMidi;
        uint16_t notesTenues;
        float bend, plage, transpose;
        double attendue;
    };
    const Cas cas[] = {
        {false, 0, 1.0f, 2.0f, 0.0f, 62.0}, {false, 0, -0.5f, 12.0f, 0.0f, 54.0},
        {false, 0, 1.0f, 0.0f, 0.0f, 60.0}, {true, 1 << 7, 1.0f, 2.0f, 0.0f, 57.0},
        {true, 0, -1.0f, 2.0f, 3.0f, 61.3}, {false, 0, 0.25f, 40.0f, 0.0f, 63.0},
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (testing::Message() << c.bend << " x " << c.plage);
        corla::moteur::Trajectoire t;
        Reglages r = midi();
        r.notesMidi = c.notesMidi;
        r.bendPlageDemiTons = c.plage;
        r.transposeDemiTons = c.transpose;
        EXPECT_NEAR (sorties (t, 60.3, 0.2, r, {c.notesTenues, c.bend}).back(), c.attendue, 1e-9);
    }
}

// Note n of the grid lies at reference x 2^((n - 69) / 12): at A4 = 432 Hz a voice near A4 goes to 432 Hz
// and the published target is that pitch; at 440 Hz the grid is untouched to the bit.
TEST (TrajectoireMidi, ReferencePitchTunesTheGrid)
{
    for (const double reference : {432.0, 400.0, 480.0, 440.0})
    {
        SCOPED_TRACE (reference);
        corla::moteur::Trajectoire t;
        Reglages r;
        r.vitesseMs = 0.0f;
        r.referenceHz = static_cast<float> (reference);
        const double grille = corla::moteur::decalageGrille (reference);
        const auto h = t.corriger (69.2 + grille, 0.004, r);
        EXPECT_NEAR (corla::moteur::frequenceDeMidi (h.sortie), reference, 1e-9);
        EXPECT_EQ (h.note, h.sortie);
    }
    EXPECT_EQ (corla::moteur::decalageGrille (440.0), 0.0);
}

// A MIDI note as the engine sent it: its number and velocity, from its note-on to its note-off (output
// samples; -1 while it has not ended).
struct NoteSortie
{
    int numero, velocite;
    int64_t debut, fin;
};

// The engine with MIDI messages given between its chunks at their sample times; the sung notes it sends
// go to `notes` when given.
std::vector<float> corriger (const std::vector<float>& x, double frequence, const Reglages& r,
                             const std::vector<MessageMidi>& messages, int morceau = 256,
                             std::vector<NoteSortie>* notes = nullptr)
{
    corla::moteur::Moteur m;
    m.preparer (frequence, 1);
    std::vector<float> y = x;
    size_t suivant = 0;
    for (size_t debut = 0; debut < y.size(); debut += static_cast<size_t> (morceau))
    {
        const int n = static_cast<int> (std::min (y.size() - debut, static_cast<size_t> (morceau)));
        for (; suivant < messages.size() &&
               std::lround (messages[suivant].secondes * frequence) < static_cast<long> (debut) + n;
             ++suivant)
            m.recevoirMidi (static_cast<int32_t> (std::lround (messages[suivant].secondes * frequence) -
                                                  static_cast<long> (debut)),
                            messages[suivant].octets.data(), 3, r.canalMidi);
        float* canaux[1] = {y.data() + debut};
        corla::moteur::Moteur::Publication publication;
        m.traiter (canaux, 1, n, r, publication);
        for (int32_t k = 0; notes != nullptr && k < publication.nbNotes; ++k)
        {
            const auto& message = publication.notes[static_cast<size_t> (k)];
            const int64_t instant = static_cast<int64_t> (debut) + message.position;
            if (message.velocite > 0)
                notes->push_back ({message.numero, message.velocite, instant, -1});
            else
            {
                // A note-off ends the note on, which is the last one sent.
                EXPECT_FALSE (notes->empty());
                EXPECT_EQ (notes->back().numero, message.numero);
                EXPECT_EQ (notes->back().fin, -1);
                notes->back().fin = instant;
            }
        }
    }
    return y;
}

TEST (MoteurMidi, HeldKeysChooseTheNotesAndLettingGoLeavesTheVoiceAsSung)
{
    using Scene = corla::essais::ChantAuClavier;
    const double frequence = 48000.0;
    Scene::verifier (corriger (Scene::voix (frequence), frequence, midi(), Scene::clavier()), frequence, 480);
}

// A key acts on the grains that replay the voice from its instant on, not from the chunk it came in:
// the same keys given in chunks of 64 or of 1024 samples give the same output.
TEST (MoteurMidi, AKeyActsFromItsOwnSampleWhateverTheChunks)
{
    using Scene = corla::essais::ChantAuClavier;
    const double frequence = 48000.0;
    const auto x = Scene::voix (frequence);
    EXPECT_EQ (corriger (x, frequence, midi(), Scene::clavier(), 64),
               corriger (x, frequence, midi(), Scene::clavier(), 1024));
}

// A4 = 432 Hz: steady notes sung near the 432 grid come out within 2 cents of it.
TEST (MoteurMidi, AtA432SteadyNotesSitOnThe432Grid)
{
    const double frequence = 48000.0;
    const double grille = corla::moteur::decalageGrille (432.0);
    Reglages r;
    r.vitesseMs = 0.0f;
    r.referenceHz = 432.0f;
    for (const double note : {57.0, 62.0, 69.0})
    {
        SCOPED_TRACE (note);
        corla::voix::Voix v;
        const auto x =
            corla::voix::chanter (corla::voix::Partition().note (note + grille + 0.3, 1.0), v, frequence)
                .signal;
        const auto y = corriger (x, frequence, r, {});
        const std::vector<float> fin (y.begin() + static_cast<std::ptrdiff_t> (0.4 * frequence),
                                      y.begin() + static_cast<std::ptrdiff_t> (0.95 * frequence));
        EXPECT_NEAR (corla::essais::mediane (corla::rapports::hauteursDetectees (fin, frequence)),
                     note + grille, 0.02);
    }
}

// The sung notes out as MIDI, on a melody of fourteen notes sung 20 cents sharp: legato steps up and down,
// gaps, a leap, a held note with a vibrato of +/-40 cents, and one softer phrase. Each note sung comes out
// once, its note-on within 30 ms of the moment it is sung (where it begins after a rest or a leap, where
// the voice arrives on it from a legato note), never earlier, and no other note comes out: none for the
// notes a legato move passes through, none for the vibrato's swings.
TEST (MoteurMidi, EachSungNoteGoesOutOnceWithinThirtyMilliseconds)
{
    const double frequence = 48000.0;
    corla::voix::Partition partition;
    partition.silence (0.3)
        .melodie ({{60, 0.4}, {62, 0.4}, {64, 0.4}, {0, 0.15}, {65, 0.35}, {67, 0.5}, {0, 0.25}}, 20.0)
        .note (60.2, 0.4)
        .saut (69.2, 0.5)
        .vibrato (5.5, 40.0)
        .note (71.2, 0.9)
        .vibrato (0.0, 0.0)
        .note (69.2, 0.3)
        .note (67.2, 0.3)
        .note (65.2, 0.4)
        .silence (0.2)
        .niveau (0.3)
        .melodie ({{64, 0.35}, {62, 0.35}, {60, 0.6}}, 20.0)
        .niveau (1.0)
        .silence (0.3);
    const auto chant = corla::voix::chanter (partition, corla::voix::Voix{}, frequence);

    // The truth, from the score: a note is sung from where it begins after a rest or a leap, from the end
    // of its move from a legato note before it.
    struct Attendue
    {
        int numero;
        int64_t debut;
    };
    std::vector<Attendue> attendues;
    double temps = 0.0;
    bool legato = false;
    for (const auto& e : partition.evenements())
    {
        const bool chantee = e.genre == corla::voix::Genre::Note;
        if (chantee)
            attendues.push_back (
                {static_cast<int> (std::lround (e.midi)),
                 std::lround ((temps + (legato ? std::min (e.liaisonS, e.dureeS) : 0.0)) * frequence)});
        legato = chantee;
        temps += e.dureeS;
    }
    ASSERT_EQ (attendues.size(), 14u);

    std::vector<NoteSortie> notes;
    Reglages r;
    const int latence = 480;
    corriger (chant.signal, frequence, r, {}, 256, &notes);
    ASSERT_EQ (notes.size(), attendues.size());
    for (size_t i = 0; i < notes.size(); ++i)
    {
        SCOPED_TRACE (testing::Message() << "note " << i << ", " << attendues[i].numero);
        EXPECT_EQ (notes[i].numero, attendues[i].numero);
        // On the output, which is the input `latence` samples late.
        const double retardMs =
            1000.0 * static_cast<double> (notes[i].debut - latence - attendues[i].debut) / frequence;
        EXPECT_GE (retardMs, 0.0);
        EXPECT_LE (retardMs, 30.0);
        EXPECT_GT (notes[i].fin, notes[i].debut);
        if (i + 1 < notes.size())
        {
            EXPECT_LE (notes[i].fin, notes[i + 1].debut);
        }
        RecordProperty ("retard_ms_" + std::to_string (i), std::to_string (retardMs));
    }
    // The softer phrase is 10.5 dB down: 22 velocity steps of 2.1 per dB.
    EXPECT_NEAR (notes[11].velocite, notes[0].velocite - 22, 5);
}

// The velocity is the note's level, -60 dBFS giving 1 and 0 dBFS 127, linear in dB.
TEST (MoteurMidi, VelocityIsTheLevelOfTheNote)
{
    const double frequence = 48000.0;
    struct Cas
    {
        double niveau;
        int velocite;
    };
    const Cas cas[] = {{1.0, 127}, {0.5, 114}, {0.1, 85}, {0.01, 43}, {0.0005, 1}};
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.niveau);
        std::vector<NoteSortie> notes;
        auto x = corla::essais::sonHarmonique (220.0, frequence, 0.5, 1, c.niveau);
        x.insert (x.begin(), 4800, 0.0f);
        corriger (x, frequence, Reglages{}, {}, 256, &notes);
        ASSERT_EQ (notes.size(), 1u);
        EXPECT_EQ (notes[0].numero, 57);
        EXPECT_NEAR (notes[0].velocite, c.velocite, 1);
    }
}

} // namespace
