// The Standalone's sung notes leave when their sound is heard: never before, in their order. No test
// reaches a MIDI device (the machine has no ALSA sequencer): the sender is given a recorder instead.
#include "SortieMidi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

namespace
{

TEST (SortieMidi, EachMessageIsTimedAtTheSampleHeardAfterTheOutputLatency)
{
    struct Cas
    {
        const char* nom;
        double vuMs;
        int32_t position;
        int latence;
        double frequence, precedentMs, attenduMs;
    };
    const Cas cas[] = {
        {"no latency, block start", 1000.0, 0, 0, 48000.0, 0.0, 1000.0},
        {"no latency, mid-block", 1000.0, 96, 0, 48000.0, 0.0, 1002.0},
        {"JACK 2 x 256 at 48 kHz", 1000.0, 0, 512, 48000.0, 0.0, 1000.0 + 512.0 / 48.0},
        {"JACK, the block's last sample", 1000.0, 255, 512, 48000.0, 0.0, 1000.0 + 767.0 / 48.0},
        {"ALSA 3 x 1024 at 44.1 kHz, the second block of one device block", 1000.0, 1024 + 7, 2048, 44100.0,
         0.0, 1000.0 + 3079.0 / 44.1},
        {"after a later message of an earlier block: kept behind it", 1000.0, 0, 512, 48000.0, 1012.5,
         1012.5},
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        EXPECT_NEAR (instantEnvoiMs (c.vuMs, c.position, c.latence, c.frequence, c.precedentMs), c.attenduMs,
                     1e-9);
    }
}

struct Envoye
{
    double instantMs;
    std::vector<uint8_t> octets;
};

juce::MidiBuffer notes (std::initializer_list<std::pair<int, juce::MidiMessage>> liste)
{
    juce::MidiBuffer midi;
    for (const auto& [position, message] : liste)
        midi.addEvent (message, position);
    return midi;
}

std::vector<uint8_t> octets (const juce::MidiMessage& m)
{
    return {m.getRawData(), m.getRawData() + m.getRawDataSize()};
}

TEST (SortieMidi, NotesLeaveInOrderNoEarlierThanTheirSoundAcrossTheBlocksOfOneDeviceBlock)
{
    // Written by the sender's thread, read once it has stopped; the count is watched meanwhile.
    std::vector<Envoye> envoyes;
    std::atomic<size_t> nbEnvoyes{0};
    SortieMidiALHeure sortie ({});
    // 480 samples at 48 kHz: heard 10 ms after the device took the block.
    sortie.demarrer (480, 48000.0,
                     [&] (const juce::MidiMessage& m)
                     {
                         envoyes.push_back ({juce::Time::getMillisecondCounterHiRes(), octets (m)});
                         ++nbEnvoyes;
                     });

    const auto on = juce::MidiMessage::noteOn (1, 60, uint8_t{90});
    const auto off = juce::MidiMessage::noteOff (1, 60, uint8_t{0});
    const double priseMs = juce::Time::getMillisecondCounterHiRes();
    // The player splits one device block of 512 samples in two.
    sortie.recevoir (notes ({{100, on}}), 256);
    sortie.recevoir (notes ({{10, off}, {20, on}}), 256);
    sortie.finirBloc();
    for (int essai = 0; essai < 500 && nbEnvoyes.load() < 3; ++essai)
        juce::Thread::sleep (1);
    sortie.arreter();

    ASSERT_EQ (envoyes.size(), 3u);
    const std::pair<int, juce::MidiMessage> attendus[] = {{100, on}, {266, off}, {276, on}};
    double retardMaxMs = 0.0;
    for (size_t k = 0; k < 3; ++k)
    {
        SCOPED_TRACE (k);
        EXPECT_EQ (envoyes[k].octets, octets (attendus[k].second));
        const double retardMs = envoyes[k].instantMs - (priseMs + (480.0 + attendus[k].first) / 48.0);
        EXPECT_GE (retardMs, 0.0) << "ms after its sound";
        // Sent by the thread, not by the stop that follows.
        EXPECT_LT (retardMs, 100.0) << "ms after its sound";
        retardMaxMs = std::max (retardMaxMs, retardMs);
    }
    RecordProperty ("retardMaxMs", std::to_string (retardMaxMs));
}

TEST (SortieMidi, StoppingSendsWhatIsLeftAtOnceAndNothingIsTakenWithoutAnOutput)
{
    std::vector<std::vector<uint8_t>> envoyes;
    const auto enregistrer = [&envoyes] (const juce::MidiMessage& m) { envoyes.push_back (octets (m)); };
    const auto off = juce::MidiMessage::noteOff (1, 64, uint8_t{0});
    SortieMidiALHeure sortie ({});

    sortie.demarrer (0, 48000.0, {});
    sortie.recevoir (notes ({{0, juce::MidiMessage::noteOn (1, 62, uint8_t{80})}}), 256);
    sortie.finirBloc();
    // An hour's latency: only the stop can send it.
    sortie.demarrer (48000 * 3600, 48000.0, enregistrer);
    sortie.recevoir (notes ({{0, off}}), 256);
    sortie.finirBloc();
    sortie.arreter();

    EXPECT_EQ (envoyes, std::vector<std::vector<uint8_t>>{octets (off)});
}

} // namespace
