/*
 * Checks the audio processor from the host's side: bus layouts, reported latency, audio output,
 * bypass, pitch history, and the rule tying the key and scale to the twelve note switches. Each
 * test builds its own Processeur, prepares it when audio is needed, sets parameters by id through
 * regler and then feeds blocks or calls timerCallback by hand, so no test depends on another or on
 * a running message loop. Expected audio comes either from a second engine driven with the same
 * settings or from the input itself.
 */
#include "Processeur.h"
#include "EssaiParametres.h"
#include "Gammes.h"
#include "VoixSynthetique.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

using corla::essais::regler;

using Layout = juce::AudioProcessor::BusesLayout;

Layout disposition (juce::AudioChannelSet entree, juce::AudioChannelSet sortie)
{
    Layout l;
    l.inputBuses.add (entree);
    l.outputBuses.add (sortie);
    return l;
}

// Reads the switches through the same settings snapshot that the engine is given, packed as one
// bit per note with C in bit 0. The seven notes of A minor, for instance, give 1 + 4 + 16 + 32 +
// 128 + 512 + 2048 = 2741.
int masque (corla::Processeur& p)
{
    return p.reglagesActuels().notes;
}

TEST (Processeur, AcceptsOnlyMatchingMonoOrStereo)
{
    corla::Processeur p;
    using S = juce::AudioChannelSet;
    struct Cas
    {
        S entree, sortie;
        bool accepte;
    };
    // Equal input and output are not enough to be accepted: disabled, quadraphonic and 5.1 pairs
    // match on both sides and must still be refused.
    const Cas cas[] = {
        {S::mono(), S::mono(), true},
        {S::stereo(), S::stereo(), true},
        {S::mono(), S::stereo(), false},
        {S::stereo(), S::mono(), false},
        {S::disabled(), S::disabled(), false},
        {S::create5point1(), S::create5point1(), false},
        {S::quadraphonic(), S::quadraphonic(), false},
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (testing::Message() << c.entree.getDescription() << " -> " << c.sortie.getDescription());
        EXPECT_EQ (p.checkBusesLayoutSupported (disposition (c.entree, c.sortie)), c.accepte);
    }
    EXPECT_EQ (p.getName(), "Corla");
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Entree");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Sortie");
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    // A keyboard chooses the notes; the sung notes go out.
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_TRUE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
}

// Counts only the changes flagged as latency, so other notifications from the processor cannot
// upset the totals.
struct CompteurLatence final : juce::AudioProcessorListener
{
    int notifications = 0;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        notifications += details.latencyChanged ? 1 : 0;
    }
};

TEST (Processeur, ReportsTenMillisecondsOfLatencyOncePerRate)
{
    struct Cas
    {
        double frequence;
        int latence;
    };
    // Ten milliseconds is the rate divided by 100, which is a whole number of samples at each of
    // these rates, so no rounding is involved.
    const Cas cas[] = {{44100.0, 441}, {48000.0, 480}, {88200.0, 882}, {96000.0, 960}};
    corla::Processeur p;
    CompteurLatence compteur;
    p.addListener (&compteur);
    int attendues = 0;
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.frequence);
        p.prepareToPlay (c.frequence, 512);
        EXPECT_EQ (p.getLatencySamples(), c.latence);
        EXPECT_EQ (compteur.notifications, ++attendues);
        // Only the block size differs here, so this also shows that the latency depends on the
        // rate alone.
        p.prepareToPlay (c.frequence, 256);
        EXPECT_EQ (compteur.notifications, attendues) << "same rate must not notify the host again";
    }
    // The listener is declared after the processor and so destroyed first; it has to be detached
    // before that.
    p.removeListener (&compteur);
}

TEST (Processeur, ClearsChannelsBeyondTheProcessedOnes)
{
    corla::Processeur p;
    p.setBusesLayout (disposition (juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono()));
    p.prepareToPlay (48000.0, 256);
    // The buffer holds two channels more than the mono layout uses, all filled with a non-zero
    // value so that a channel left untouched would show up.
    juce::AudioBuffer<float> buffer (3, 256);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i)
            buffer.setSample (c, i, 0.25f);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (1, 0, 256), 0.0f);
    EXPECT_EQ (buffer.getMagnitude (2, 0, 256), 0.0f);
}

// Settings changed between blocks, some of them back to earlier values, reach the engine from the next
// block on exactly as the same settings read afresh do.
TEST (Processeur, SettingsChangedBetweenBlocksReachTheEngine)
{
    // A setting applied just before the block with index bloc. Several entries may share a block,
    // as at 60, and an index past the last whole block of the song would silently never apply.
    struct Changement
    {
        int bloc;
        const char* id;
        float valeur;
    };
    const Changement changements[] = {
        {20, "sortie", 6.0f},    {40, "mix", 50.0f},      {60, "sortie", 0.0f},  {60, "transpose", 3.0f},
        {80, "preserver", 0.0f}, {100, "formant", -2.5f}, {120, "mix", 100.0f},  {140, "transpose", 0.0f},
        {160, "sortie", -20.0f}, {180, "vitesse", 80.0f}, {200, "sortie", 6.0f},
    };
    const int bloc = 256;
    const auto chant =
        corla::voix::chanter (corla::voix::Partition().note (57.3, 0.6).fricativeS (0.1).note (61.6, 0.6),
                              corla::voix::Voix(), 48000.0)
            .signal;
    corla::Processeur p;
    // Mono, to match the single channel the reference engine is prepared for just below.
    ASSERT_TRUE (
        p.setBusesLayout (disposition (juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono())));
    p.prepareToPlay (48000.0, bloc);
    corla::moteur::Moteur moteur;
    moteur.preparer (48000.0, 1);
    // attendu starts as a copy of the song and is processed in place, block by block; the three
    // other vectors are work buffers of one block each.
    std::vector<float> attendu = chant, entree (bloc), sortie (bloc), note (bloc);
    juce::AudioBuffer<float> tampon (1, bloc);
    juce::MidiBuffer midi;
    for (int b = 0; (b + 1) * bloc <= static_cast<int> (chant.size()); ++b)
    {
        for (const auto& c : changements)
            if (c.bloc == b)
                regler (p, c.id, c.valeur);
        const auto debut = static_cast<size_t> (b * bloc);
        tampon.copyFrom (0, 0, chant.data() + debut, bloc);
        p.processBlock (tampon, midi);
        // The samples are compared for exact equality, so the direct engine call also runs with
        // denormals flushed to zero; a different treatment of tiny values could change a result.
        const juce::ScopedNoDenormals sansDenormaux;
        float* canal = attendu.data() + debut;
        // The settings are read afresh for every block, after this block's changes, while the
        // engine keeps its state from one block to the next as the processor's does.
        ASSERT_TRUE (
            moteur.traiter (&canal, 1, bloc, p.reglagesActuels(), entree.data(), sortie.data(), note.data()));
        for (int i = 0; i < bloc; ++i)
            ASSERT_EQ (tampon.getSample (0, i), canal[i]) << b << " " << i;
    }
}

TEST (Processeur, TheHistoryKeepsThePitchPutOutAndTheTransposeItHolds)
{
    // A held G4 at Retune Speed 0 with Transpose +3: the points report the A#4 put out (the leader's feed
    // and corla-render's CSV read them) and the 3 semitones in it (the window draws the G4 aimed at).
    corla::Processeur p;
    p.prepareToPlay (48000.0, 512);
    regler (p, "vitesse", 0.0f);
    regler (p, "transpose", 3.0f);
    const auto chant =
        corla::voix::chanter (corla::voix::Partition().note (67.0, 1.0), corla::voix::Voix(), 48000.0).signal;
    juce::AudioBuffer<float> bloc (2, 512);
    juce::MidiBuffer midi;
    for (size_t debut = 0; debut + 512 <= chant.size(); debut += 512)
    {
        for (int c = 0; c < 2; ++c)
            bloc.copyFrom (c, 0, chant.data() + debut, 512);
        p.processBlock (bloc, midi);
    }
    const auto& h = p.getHistorique();
    int voises = 0;
    // position serves as the number of points written and the index does not wrap, so the song
    // must stay short enough for its points to fit in the history.
    for (int32_t i = 0; i < h.position.load(); ++i)
    {
        const auto j = static_cast<size_t> (i);
        // Points without a target note carry no pitch to check.
        if (h.noteCible[j].load() <= 0.0f)
            continue;
        ++voises;
        EXPECT_FLOAT_EQ (h.noteCible[j].load(), 67.0f) << i;
        // 67 aimed at plus 3 semitones gives 70; the target itself stays at 67, without the
        // transpose.
        EXPECT_NEAR (h.hauteurSortie[j].load(), 70.0f, 0.05f) << i;
        EXPECT_EQ (h.transposition[j].load(), 3.0f) << i;
    }
    // Without this count, a history holding no voiced point would pass the loop unchecked.
    EXPECT_GT (voises, 50);
}

TEST (Processeur, BypassIsTheInputDelayedByTheLatency)
{
    corla::Processeur p;
    p.prepareToPlay (48000.0, 480);
    const int latence = p.getLatencySamples();
    juce::Random aleas (1234);
    juce::AudioBuffer<float> entree (2, 48000);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < entree.getNumSamples(); ++i)
            entree.setSample (c, i, aleas.nextFloat() - 0.5f);
    // Blocks are processed in place, so the output starts as a copy and the input stays intact for
    // the comparison.
    auto sortie = entree;
    juce::MidiBuffer midi;
    for (int debut = 0; debut < sortie.getNumSamples(); debut += 480)
    {
        // This buffer refers to the samples of sortie from debut on and owns none. The 48000
        // samples make exactly 100 blocks of 480, so the last one does not overrun.
        juce::AudioBuffer<float> bloc (sortie.getArrayOfWritePointers(), 2, debut, 480);
        p.processBlockBypassed (bloc, midi);
    }
    for (int c = 0; c < 2; ++c)
        for (int i = latence; i < sortie.getNumSamples(); ++i)
            ASSERT_NEAR (sortie.getSample (c, i), entree.getSample (c, i - latence), 1e-6f) << c << " " << i;
}

TEST (Processeur, KeyChangeRewritesUntouchedSwitchesOnly)
{
    corla::Processeur p;
    // Key changed alone: the switches follow the scale at the next tick.
    regler (p, "gamme", 1.0f);
    regler (p, "tonique", 2.0f);
    p.timerCallback();
    EXPECT_EQ (masque (p), corla::moteur::masqueGamme (2, 1));

    // Key and one switch in the same tick: the switches stay as set.
    regler (p, "tonique", 9.0f);
    regler (p, "n0", 1.0f);
    // The mask is taken before the tick, with n0 already set, and is what both following ticks
    // must preserve.
    const int voulu = masque (p);
    p.timerCallback();
    EXPECT_EQ (masque (p), voulu);
    // The second tick proves that the key change was dropped, not merely put off until the
    // switches were quiet.
    p.timerCallback();
    EXPECT_EQ (masque (p), voulu);

    // A later key change with untouched switches applies again.
    regler (p, "tonique", 0.0f);
    // A switch set by hand holds off only the key change seen in the same tick; this later one
    // rewrites all twelve, n0 included.
    p.timerCallback();
    EXPECT_EQ (masque (p), corla::moteur::masqueGamme (0, 1));
}

TEST (Processeur, ApplyingAnAlreadySetScaleNotifiesNothing)
{
    corla::Processeur p;
    struct Compteur final : juce::AudioProcessorListener
    {
        int changements = 0;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changements; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    } compteur;
    p.addListener (&compteur);
    p.appliquerGamme(); // C chromatic: all on already
    EXPECT_EQ (compteur.changements, 0);
    regler (p, "gamme", 2.0f);
    regler (p, "tonique", 9.0f);
    // Starts the count again so that only the changes made by appliquerGamme are counted, not
    // those of the two settings above.
    compteur.changements = 0;
    p.appliquerGamme();
    EXPECT_EQ (compteur.changements, 5); // A minor switches off five of the twelve
    EXPECT_EQ (masque (p), 2741);
    p.removeListener (&compteur);
}

} // namespace
