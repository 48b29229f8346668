/*
 * Drives Auto's state machine by hand and checks its state, its message, the number of samples it
 * kept and the parameters it sets. A run starts with preparer, which sizes the buffer, then a
 * click starts listening, ecouter appends blocks, and a timer tick moves it on to computing and
 * then to an applied or failed result. Time and the measurement are replaced through horloge and
 * mesure, so 25 seconds pass in one assignment. Later tests send audio through a whole Processeur,
 * and check the key measurement and how its result becomes settings.
 */
#include "Auto.h"
#include "CompteurAllocations.h"
#include "EssaiParametres.h"
#include "Gammes.h"
#include "Mesures.h"
#include "Parametres.h"
#include "PhraseDemo.h"
#include "Processeur.h"
#include "Textes.h"
#include "VoixSynthetique.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <thread>

namespace
{

using corla::essais::brute;
using corla::essais::brutes;
using corla::essais::regler;
using corla::essais::utf8;

using corla::autoreglage::Auto;
using corla::autoreglage::Resultat;
namespace ea = corla::autoreglage;

// Compared character for character with messageActuel(), so a change of wording in Auto has to be
// repeated here.
const juce::String pasPret = utf8 ("Auto : le plugin n'est pas encore prêt : relance la lecture.");
const juce::String rienEntendu = utf8 (
    "Auto : je n'ai rien entendu : lance la lecture d'un passage où ta piste joue, puis clique sur Auto.");

// A block of `canaux` channels, each a sine at `amplitude` (0 gives digital silence).
juce::AudioBuffer<float> bloc (int canaux, int longueur, float amplitude, int64_t depart = 0)
{
    juce::AudioBuffer<float> b (canaux, longueur);
    // The sine's phase comes from depart + i, so a block starting at 512 carries on where samples
    // 0 to 511 ended. Adding c shifts each channel by one radian, which makes a swapped or
    // duplicated channel visible in a comparison.
    for (int c = 0; c < canaux; ++c)
        for (int i = 0; i < longueur; ++i)
            b.setSample (c, i, amplitude * static_cast<float> (std::sin (0.05 * double (depart + i) + c)));
    return b;
}

// Feeds `total` samples in blocks of 512, the last one shorter: 48000 gives 93 full blocks and one
// of 384. The phase restarts at zero on each call.
void ecouterEchantillons (Auto& a, int canaux, int total, float amplitude)
{
    for (int fait = 0; fait < total; fait += 512)
        a.ecouter (bloc (canaux, juce::jmin (512, total - fait), amplitude, fait));
}

// The worker is a real thread; ticks are driven by hand because no message loop runs here.
void attendreCalcul (Auto& a)
{
    // This limit runs on the real clock, not on horloge. A worker that never finishes leaves the
    // state at calcul after 30 seconds, and the caller's next check fails instead of the test
    // hanging.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds (30);
    while (a.etatActuel() == ea::calcul && std::chrono::steady_clock::now() < limite)
    {
        // The tick is what collects the worker's result on this thread, so waiting without it
        // would never leave calcul.
        a.timerCallback();
        if (a.etatActuel() == ea::calcul)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
}

// Written but never read. A store to a volatile object must really happen, so what it points to
// must really be allocated.
int* volatile echappe = nullptr;

// Counts what a host would be told. Begin and end are counted apart, so a gesture left open shows
// as two different totals.
struct Gestes final : juce::AudioProcessorListener
{
    int debuts = 0, fins = 0, changements = 0;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changements; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++debuts; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++fins; }
};

// A stand-alone Auto on a processor's parameter tree, with a clock the test moves by hand and a
// measurement that records what it was given.
class AutoTest : public testing::Test
{
protected:
    AutoTest()
    {
        // The clock is in milliseconds and is read through `this`, so a test moves time just by
        // changing maintenantMs.
        a.horloge = [this] { return maintenantMs; };
        // Runs on the worker thread and writes recu and frequenceRecue without a lock. Tests read
        // them after attendreCalcul has seen the state leave calcul.
        a.mesure = [this] (const juce::AudioBuffer<float>& audio, double frequence)
        {
            recu.makeCopyOf (audio);
            frequenceRecue = frequence;
            return proposition;
        };
        // Three entries probe how a result is applied: "inconnu" matches no parameter, humanize at
        // 250 lies above its range, and the two note switches ask for "off", which shows once a
        // test has turned them on.
        proposition.reglages = {{"tonique", 9.0f}, {"gamme", 2.0f}, {"inconnu", 3.0f}, {"humanize", 250.0f},
                                {"n1", 0.0f},      {"n6", 0.0f},    {"vitesse", 50.0f}};
        proposition.message = "Proposition faite.";
    }

    juce::AudioProcessorValueTreeState& arbre() { return processeur.getParametres(); }

    // Moves the clock, then ticks once. No audio is fed, and a wait of 0.0 is just a tick.
    void ecouterPuisAttendre (double secondes)
    {
        maintenantMs += secondes * 1000.0;
        a.timerCallback();
    }

    // A run that ended in failure: its message shown, the timer stopped, and not one parameter moved.
    void verifierEchec (const juce::String& message, const std::map<juce::String, float>& initiales)
    {
        EXPECT_EQ (a.etatActuel(), ea::echec);
        EXPECT_EQ (a.messageActuel(), message);
        EXPECT_FALSE (a.isTimerRunning());
        // Compares the whole map, so a change to a parameter the test never mentions is caught as
        // well.
        EXPECT_EQ (brutes (arbre()), initiales);
    }

    // Declared before `a` and so destroyed after it: the tree handed to cliquer outlives the Auto
    // that received it.
    corla::Processeur processeur;
    Auto a;
    // Starting above zero exposes a run that fails to note when it began: after a wait of 24.999 s
    // it would count 29.999 s and end too early.
    double maintenantMs = 5000.0;
    Resultat proposition;
    juce::AudioBuffer<float> recu;
    double frequenceRecue = 0.0;
};

TEST_F (AutoTest, ClickBeforeItIsReadyFailsAndChangesNothing)
{
    struct Cas
    {
        const char* nom;
        bool prepare;
        double frequence;
        bool avecMesure;
    };
    // Each row lacks one condition for a run: a preparation, a usable rate, or a measurement.
    const Cas cas[] = {
        {"never prepared", false, 0.0, true},
        {"prepared at a rate of zero", true, 0.0, true},
        {"no measurement installed", true, 48000.0, false},
    };
    const auto initiales = brutes (arbre());
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        // A new Auto for each row, because the fixture's `a` already has a measurement installed
        // by the constructor.
        Auto b;
        if (c.prepare)
            b.preparer (c.frequence, 2);
        if (c.avecMesure)
            b.mesure = [] (const juce::AudioBuffer<float>&, double) { return Resultat{}; };
        b.cliquer (arbre());
        EXPECT_EQ (b.etatActuel(), ea::echec);
        EXPECT_EQ (b.messageActuel(), pasPret);
        EXPECT_FALSE (b.isTimerRunning());
        EXPECT_EQ (brutes (arbre()), initiales);
    }
}

TEST_F (AutoTest, SilenceIsNeverCapturedAndFailsAfterTwentyFiveSeconds)
{
    a.preparer (48000.0, 2);
    const auto initiales = brutes (arbre());
    a.cliquer (arbre());
    ASSERT_EQ (a.etatActuel(), ea::ecoute);
    EXPECT_TRUE (a.isTimerRunning());
    EXPECT_EQ (a.messageActuel(), "");

    // bloc writes its zeros sample by sample, so JUCE does not mark that buffer as clear, while
    // efface below carries the clear flag. Both forms of silence must be dropped, as must a sine
    // peaking just under the 0.001 threshold.
    ecouterEchantillons (a, 2, 48000, 0.0f);
    ecouterEchantillons (a, 2, 48000, 0.00099f);
    juce::AudioBuffer<float> efface (2, 512);
    efface.clear();
    a.ecouter (efface);
    EXPECT_EQ (a.nbEcrits(), 0);

    // 24.999 s and then 0.001 s add up to exactly 25 s, so the limit itself already ends the run.
    ecouterPuisAttendre (24.999);
    EXPECT_EQ (a.etatActuel(), ea::ecoute);
    ecouterPuisAttendre (0.001);
    verifierEchec (rienEntendu, initiales);
}

TEST_F (AutoTest, WithoutATransportTheAdviceAsksForAVoiceAndOnlyAFailureCanBeForgotten)
{
    // The wrapper tells where Corla runs: the Standalone has no playback to start.
    const auto avant = juce::PluginHostType::jucePlugInClientCurrentWrapperType;
    // This is a JUCE global. It is put back as soon as `seul` is built, so that other plugin
    // objects and tests do not see a Standalone. Auto takes its value from it at construction,
    // which is why `a`, built earlier, keeps sansTransport false.
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;
    Auto seul;
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = avant;
    EXPECT_TRUE (seul.sansTransport);
    EXPECT_FALSE (a.sansTransport);

    seul.cliquer (arbre());
    EXPECT_EQ (seul.messageActuel(),
               utf8 ("Auto : l'audio n'est pas encore prêt : choisis une entrée dans Options."));
    // Forgetting a failure returns to idle and clears the message with it.
    seul.oublierEchec();
    EXPECT_EQ (seul.etatActuel(), ea::repos);
    EXPECT_EQ (seul.messageActuel(), "");

    // The flag can also be set after construction, because the advice is chosen when the run
    // fails.
    a.sansTransport = true;
    a.preparer (48000.0, 2);
    a.cliquer (arbre());
    a.oublierEchec();
    EXPECT_EQ (a.etatActuel(), ea::ecoute) << "only a failure is forgotten";
    ecouterPuisAttendre (25.0);
    EXPECT_EQ (
        a.messageActuel(),
        utf8 (
            "Auto : je n'ai rien entendu : clique sur Auto, puis chante (ou joue une voix) dans l'entrée."));
}

TEST_F (AutoTest, PlaybackThatStopsComputesOnWhatWasHeardAtTwentyFiveSeconds)
{
    struct Cas
    {
        const char* nom;
        int echantillons;
        bool calcule;
    };
    // At 48000 Hz the minimum of two seconds is 96000 samples and is inclusive. The last row hears
    // 95040 and fails.
    const Cas cas[] = {
        {"three seconds", 3 * 48000, true},
        {"exactly two seconds", 2 * 48000, true},
        // The gate keeps whole spans of 20 ms: one of them is the least that can be missing.
        {"a span short of two seconds", 2 * 48000 - 960, false},
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        // The same Auto serves all rows. After an applied result the next click would only
        // restore, so that click is spent here. After a failure a click starts a new run directly.
        if (a.etatActuel() == ea::applique)
            a.cliquer (arbre()); // restores, back to idle
        a.preparer (48000.0, 2);
        const auto initiales = brutes (arbre());
        a.cliquer (arbre());
        ASSERT_EQ (a.etatActuel(), ea::ecoute);
        ecouterEchantillons (a, 2, c.echantillons, 0.2f);
        // One second of silence follows the sound and must add nothing. The lengths in the table
        // are multiples of 960, so no sound shares a span with this silence and the count is
        // exact.
        ecouterEchantillons (a, 2, 48000, 0.0f);
        EXPECT_EQ (a.nbEcrits(), c.echantillons);

        // Ten seconds in, even three seconds of sound do not start the computation: with a buffer
        // that is not full, only the 25 second limit does. The next wait brings the total to 25.
        ecouterPuisAttendre (10.0);
        EXPECT_EQ (a.etatActuel(), ea::ecoute);
        ecouterPuisAttendre (15.0);
        if (!c.calcule)
        {
            EXPECT_EQ (a.etatActuel(), ea::echec);
            EXPECT_EQ (a.messageActuel(), rienEntendu);
            EXPECT_EQ (brutes (arbre()), initiales);
            continue;
        }
        EXPECT_EQ (a.etatActuel(), ea::calcul);
        attendreCalcul (a);
        EXPECT_EQ (a.etatActuel(), ea::applique);
        EXPECT_EQ (recu.getNumSamples(), c.echantillons);
        EXPECT_EQ (recu.getNumChannels(), 2);
        EXPECT_EQ (frequenceRecue, 48000.0);
    }
}

TEST_F (AutoTest, FullBufferComputesAtTheNextTick)
{
    a.preparer (44100.0, 1);
    // Six seconds at 44100 Hz. The 300000 samples offered below exceed this by 35400, which must
    // be dropped without disturbing what is already held.
    EXPECT_EQ (a.capacite(), 264600);
    a.cliquer (arbre());
    ecouterEchantillons (a, 1, 300000, 0.5f);
    EXPECT_EQ (a.nbEcrits(), 264600);

    a.timerCallback(); // no time has passed
    EXPECT_EQ (a.etatActuel(), ea::calcul);
    attendreCalcul (a);
    EXPECT_EQ (a.etatActuel(), ea::applique);
    ASSERT_EQ (recu.getNumSamples(), 264600);
    // The buffer stopped at its capacity: the last sample is the one the capacity ends on.
    EXPECT_FLOAT_EQ (recu.getSample (0, 264599), 0.5f * static_cast<float> (std::sin (0.05 * 264599)));
}

TEST_F (AutoTest, ResultIsAppliedAndTheNextClickRestoresTheRawValues)
{
    // Values that differ from those of the proposal, so that both applying and restoring show.
    // Speeds such as 37 also reveal a restore that does not give back the exact raw value.
    regler (arbre(), "tonique", 5.0f);
    regler (arbre(), "gamme", 3.0f);
    regler (arbre(), "vitesse", 37.0f);
    regler (arbre(), "humanize", 12.0f);
    regler (arbre(), "n1", 1.0f);
    regler (arbre(), "n6", 1.0f);
    const auto avant = brutes (arbre());

    Gestes gestes;
    processeur.addListener (&gestes);
    a.preparer (48000.0, 2);
    a.cliquer (arbre());
    // Six seconds fill the buffer, so the next tick computes without the clock moving.
    ecouterEchantillons (a, 2, 6 * 48000, 0.2f);
    a.timerCallback();
    attendreCalcul (a);
    ASSERT_EQ (a.etatActuel(), ea::applique);
    EXPECT_FALSE (a.isTimerRunning());
    EXPECT_EQ (a.messageActuel(), "Proposition faite.");
    EXPECT_EQ (brute (arbre(), "tonique"), 9.0f);
    EXPECT_EQ (brute (arbre(), "gamme"), 2.0f);
    EXPECT_EQ (brute (arbre(), "humanize"), 100.0f) << "clamped into its range";
    EXPECT_EQ (brute (arbre(), "n1"), 0.0f);
    EXPECT_EQ (brute (arbre(), "n6"), 0.0f);
    EXPECT_EQ (brute (arbre(), "vitesse"), 50.0f);
    EXPECT_EQ (brute (arbre(), "mix"), 100.0f) << "not in the result";
    // One gesture per known parameter; the unknown ID is skipped.
    EXPECT_EQ (gestes.debuts, 6);
    EXPECT_EQ (gestes.fins, 6);

    a.cliquer (arbre());
    EXPECT_EQ (a.etatActuel(), ea::repos);
    EXPECT_EQ (a.messageActuel(), utf8 ("Réglages d'avant l'Auto remis."));
    EXPECT_EQ (brutes (arbre()), avant);
    // Six gestures for applying and six for restoring: the undo touches the parameters the result
    // had set and no others.
    EXPECT_EQ (gestes.debuts, 12);
    // The listener is a local and dies before the fixture's processor, which would otherwise keep
    // a dangling pointer to it.
    processeur.removeListener (&gestes);

    // A new run takes a click of its own.
    a.cliquer (arbre());
    EXPECT_EQ (a.etatActuel(), ea::ecoute);
    EXPECT_EQ (a.nbEcrits(), 0);
}

TEST_F (AutoTest, ClickWhileListeningStopsAndWhileComputingIsIgnored)
{
    a.preparer (48000.0, 2);
    a.cliquer (arbre());
    ecouterEchantillons (a, 2, 48000, 0.2f);
    // A click while listening is a stop, even with one second already heard, and it changes no
    // parameter.
    a.cliquer (arbre());
    EXPECT_EQ (a.etatActuel(), ea::repos);
    EXPECT_EQ (a.messageActuel(), utf8 ("Auto arrêté."));
    EXPECT_FALSE (a.isTimerRunning());
    ecouterEchantillons (a, 2, 512, 0.2f);
    // Stopping leaves the count as it was. It goes back to zero when the next run starts.
    EXPECT_EQ (a.nbEcrits(), 48000) << "nothing captured once stopped";

    // Holds the worker inside the measurement so that a click and a tick can be tried during
    // calcul. It is atomic because the worker polls it while this thread sets it, and the 30
    // second limit ends the wait if it is never set.
    std::atomic<bool> relache{false};
    a.mesure = [&] (const juce::AudioBuffer<float>&, double)
    {
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds (30);
        while (!relache && std::chrono::steady_clock::now() < limite)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        return proposition;
    };
    a.cliquer (arbre());
    ecouterEchantillons (a, 2, 6 * 48000, 0.2f);
    a.timerCallback();
    ASSERT_EQ (a.etatActuel(), ea::calcul);
    const auto pendant = brutes (arbre());
    // Neither the click nor a tick without a result may leave calcul, show a message or move a
    // parameter.
    a.cliquer (arbre());
    a.timerCallback();
    EXPECT_EQ (a.etatActuel(), ea::calcul);
    EXPECT_EQ (a.messageActuel(), "");
    EXPECT_EQ (brutes (arbre()), pendant);
    relache = true;
    attendreCalcul (a);
    EXPECT_EQ (a.etatActuel(), ea::applique);
    EXPECT_EQ (brute (arbre(), "tonique"), 9.0f);
}

TEST_F (AutoTest, FailedMeasurementChangesNothing)
{
    struct Cas
    {
        const char* nom;
        Auto::Mesure mesure;
        juce::String message;
    };
    // The thrown 7 does not derive from std::exception, so it takes a catch-all handler to stop it
    // from ending the program through the worker thread.
    const Cas cas[] = {
        {"throws an exception",
         [] (const juce::AudioBuffer<float>&, double) -> Resultat { throw std::runtime_error ("boom"); },
         utf8 ("Auto : le calcul a échoué.")},
        {"throws something else", [] (const juce::AudioBuffer<float>&, double) -> Resultat { throw 7; },
         utf8 ("Auto : le calcul a échoué.")},
        {"reports a reason",
         [] (const juce::AudioBuffer<float>&, double)
         {
             Resultat r;
             // A result can carry settings and an error at once. The error wins, and this tonic
             // must not reach the parameters.
             r.reglages = {{"tonique", 3.0f}};
             r.erreur = "pas de voix";
             return r;
         },
         "Auto : pas de voix."},
    };
    a.preparer (48000.0, 2);
    const auto initiales = brutes (arbre());
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        a.mesure = c.mesure;
        a.cliquer (arbre()); // from echec too
        ASSERT_EQ (a.etatActuel(), ea::ecoute);
        ecouterEchantillons (a, 2, 6 * 48000, 0.2f);
        a.timerCallback();
        attendreCalcul (a);
        verifierEchec (c.message, initiales);
    }
}

TEST_F (AutoTest, OnlyAChangeOfLayoutOrOfMoreThanHalfAHertzResetsTheBuffer)
{
    struct Cas
    {
        const char* nom;
        double frequence;
        int canaux;
        bool garde;
        // The default lets most rows leave the duration out. It is the listening time preparer
        // uses when given none.
        double secondes = Auto::secondesEcoute;
    };
    // The tolerance of 0.5 Hz is inclusive in both directions, and channels beyond two do not
    // count as a change of layout. A longer listen resets the buffer even at the same rate and
    // layout, since the capacity changes.
    const Cas cas[] = {
        {"same rate again", 48000.0, 2, true},   {"half a hertz up", 48000.5, 2, true},
        {"half a hertz down", 47999.5, 2, true}, {"three channels count as two", 48000.0, 3, true},
        {"0.6 Hz up", 48000.6, 2, false},        {"mono", 48000.0, 1, false},
        {"another rate", 44100.0, 2, false},     {"a longer listen", 48000.0, 2, false, 20.0},
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        a.preparer (48000.0, 2);
        // Going to 44100 and back makes two changes far above half a hertz, so each row starts
        // from an empty buffer at 48000 Hz with two channels.
        a.preparer (44100.0, 2); // a real reset, whatever the previous case left
        a.preparer (48000.0, 2);
        a.cliquer (arbre());
        ASSERT_EQ (a.etatActuel(), ea::ecoute);
        ecouterEchantillons (a, 2, 48000, 0.2f);

        a.preparer (c.frequence, c.canaux, c.secondes);
        // When the buffer is kept, the count reaches 48000 + 512 = 48512. That is fifty spans of
        // 960 and part of another: a span that has already reached the threshold counts before it
        // is complete.
        ecouterEchantillons (a, 2, 512, 0.2f);
        // A reset stops capture; the state stays, and the 25-second rule ends that run.
        EXPECT_EQ (a.nbEcrits(), c.garde ? 48512 : 0);
        EXPECT_EQ (a.etatActuel(), ea::ecoute);
        if (!c.garde)
        {
            // The capacity is rounded up: six seconds at 48000.6 Hz are 288003.6 samples, hence
            // 288004.
            EXPECT_EQ (a.capacite(), static_cast<int> (std::ceil (c.secondes * c.frequence)));
        }
        // The state is still ecoute, so this click stops the run and leaves the next row an idle
        // Auto.
        a.cliquer (arbre());
    }
}

TEST_F (AutoTest, CapturesWholeSpansAndFillsMissingChannelsFromTheLast)
{
    a.preparer (48000.0, 2);
    a.cliquer (arbre());

    // Stereo with only the right channel audible: captured whole, left silence included.
    juce::AudioBuffer<float> droite (2, 48000);
    droite.clear();
    // copyFrom fills channel 1 from channel 0 of a mono block. The left stays at zero, so the
    // threshold has to look at both channels.
    droite.copyFrom (1, 0, bloc (1, 48000, 0.3f), 0, 0, 48000);
    a.ecouter (droite);
    // A mono block feeds both buffer channels.
    const auto mono = bloc (1, 48000, 0.4f, 1000);
    a.ecouter (mono);
    // More channels than the buffer: the extra one is ignored.
    const auto trois = bloc (3, 48000, 0.25f, 2000);
    a.ecouter (trois);
    // 144000 samples are exactly 150 spans of 960, so the quiet blocks below begin on a new span.
    ASSERT_EQ (a.nbEcrits(), 3 * 48000);
    // The threshold, judged over spans of 20 ms (960 samples here) whatever the blocks: a span that peaks
    // just below 0.001 is dropped; one that reaches it is kept whole, with the quiet block it began with.
    const auto calme = [] (int longueur, int canal, int position, float valeur)
    {
        // One sample is set and the rest are zero, so that sample alone decides the peak of the
        // block.
        juce::AudioBuffer<float> b (2, longueur);
        b.clear();
        b.setSample (canal, position, valeur);
        return b;
    };
    a.ecouter (calme (960, 1, 100, 0.00099f));
    EXPECT_EQ (a.nbEcrits(), 3 * 48000);
    a.ecouter (calme (500, 1, 100, 0.00099f));
    EXPECT_EQ (a.nbEcrits(), 3 * 48000) << "the span is not yet judged";
    // 500 + 460 completes the span of 960. Its loudest sample is negative, sits on the other
    // channel and equals the threshold, so the test covers the absolute value, both channels and
    // the inclusive limit at once.
    a.ecouter (calme (460, 0, 7, -0.001f));
    EXPECT_EQ (a.nbEcrits(), 3 * 48000 + 960);

    // Just over three seconds were kept, above the two second minimum, so the 25 second tick
    // computes.
    ecouterPuisAttendre (25.0);
    attendreCalcul (a);
    ASSERT_EQ (recu.getNumSamples(), 3 * 48000 + 960);
    // The kept span starts at 144000. Its first block's sample stays at offset 100, and the second
    // block's sample 7 lands at 500 + 7 = 507.
    EXPECT_EQ (recu.getSample (1, 3 * 48000 + 100), 0.00099f);
    EXPECT_EQ (recu.getSample (0, 3 * 48000 + 507), -0.001f);
    // The three blocks sit one after another, at 0, 48000 and 96000. They were generated from
    // different phases, so a block in the wrong place would not match.
    for (int i = 0; i < 48000; ++i)
    {
        ASSERT_EQ (recu.getSample (0, i), 0.0f) << i;
        ASSERT_EQ (recu.getSample (1, i), droite.getSample (1, i)) << i;
        ASSERT_EQ (recu.getSample (0, 48000 + i), mono.getSample (0, i)) << i;
        ASSERT_EQ (recu.getSample (1, 48000 + i), mono.getSample (0, i)) << i;
        ASSERT_EQ (recu.getSample (0, 96000 + i), trois.getSample (0, i)) << i;
        ASSERT_EQ (recu.getSample (1, 96000 + i), trois.getSample (1, i)) << i;
    }
}

// Notes, with the zero crossings of their waves, between pauses of silence and of faint hiss: every block
// size hands the measurement the same audio, the notes whole and the pauses mostly dropped.
TEST (AutoReglage, WhatIsCapturedDoesNotDependOnTheBlockSize)
{
    constexpr double frequence = 48000.0;
    std::vector<float> x (3 * 48000);
    // A fixed seed gives the same hiss on every run of the test.
    juce::Random hasard (7);
    int notes = 0;
    // Five periods of 0.6 s: a note for 0.45 s, then zeros left by the vector up to 0.53 s, then
    // hiss peaking below 0.0009, under the threshold. The note itself passes below the threshold
    // at each zero crossing, which a gate judging single samples would cut out.
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double t = std::fmod (double (i) / frequence, 0.6);
        if (t < 0.45)
        {
            x[i] = static_cast<float> (0.3 * std::sin (2.0 * M_PI * 220.0 * double (i) / frequence));
            ++notes;
        }
        else if (t >= 0.53)
            x[i] = 0.0009f * (2.0f * hasard.nextFloat() - 1.0f);
    }
    // Plays x through a new Auto in blocks of `taille` and returns the audio its measurement
    // received.
    const auto capter = [&] (int taille)
    {
        Auto a;
        double maintenant = 0.0;
        a.horloge = [&] { return maintenant; };
        std::vector<float> recu;
        a.mesure = [&] (const juce::AudioBuffer<float>& audio, double)
        {
            recu.assign (audio.getReadPointer (0), audio.getReadPointer (0) + audio.getNumSamples());
            return Resultat{};
        };
        corla::Processeur p;
        // Four seconds of room for three seconds of input: the buffer cannot fill, so nothing is
        // cut off and the 25 second limit is what starts the computation.
        a.preparer (frequence, 1, 4.0);
        a.cliquer (p.getParametres());
        juce::AudioBuffer<float> b (1, taille);
        for (size_t debut = 0; debut < x.size(); debut += static_cast<size_t> (taille))
        {
            const int n =
                static_cast<int> (std::min<size_t> (static_cast<size_t> (taille), x.size() - debut));
            // The last block can be shorter: with 8192 samples per block, 17 full ones leave 4736.
            // The final argument reuses the memory already allocated.
            b.setSize (1, n, false, false, true);
            b.copyFrom (0, 0, x.data() + debut, n);
            a.ecouter (b);
        }
        maintenant = 25000.0;
        a.timerCallback();
        attendreCalcul (a);
        return recu;
    };
    const auto reference = capter (1);
    // About 108000 samples belong to notes. All of them must be there, with an allowance of 50 ms
    // for each of the five pauses, 12000 samples in all, for spans that overlap the edge of a
    // note.
    EXPECT_GE (reference.size(), static_cast<size_t> (notes));
    EXPECT_LT (reference.size(), static_cast<size_t> (notes + 5 * 0.05 * frequence));
    for (const int taille : {2, 3, 7, 64, 480, 1000, 8192})
    {
        SCOPED_TRACE (testing::Message() << "blocks of " << taille);
        const auto recu = capter (taille);
        ASSERT_EQ (recu.size(), reference.size());
        EXPECT_TRUE (recu == reference);
    }
}

// The audio thread appends while the message thread stops and restarts listening back to back: what the
// new run hands to the measurement was heard after it started. Each run plays a level of its own; only
// the block under way at the restart may carry the previous one. The blocks are long, so that the restart
// often falls while the audio thread copies one of the stopped run.
TEST_F (AutoTest, RestartWhileTheAudioThreadAppendsKeepsOnlyTheNewRunsAudio)
{
    constexpr int taille = 48000;
    a.preparer (48000.0, 1, 10.0); // ten blocks
    // Levels run from 0.1 to 0.199, all above the threshold. Neighbouring runs get different
    // levels, so a sample's value tells which of them it comes from.
    const auto niveau = [] (int course) { return 0.1f + 0.001f * static_cast<float> (course % 100); };
    std::atomic<int> course{0};
    std::atomic<bool> fini{false};
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> b (1, taille);
            while (!fini)
            {
                juce::FloatVectorOperations::fill (b.getWritePointer (0), niveau (course.load()), taille);
                a.ecouter (b);
            }
        });
    // Failures are counted and end the loop. An ASSERT would return from the test and destroy a
    // std::thread that is still joinable, which terminates the program.
    int fautes = 0;
    for (int i = 0; i < 200 && fautes == 0; ++i)
    {
        // Even numbers mark the run that is stopped, odd ones the run that follows it: with i = 3,
        // levels 6 and 7.
        course = 2 * i;
        a.cliquer (arbre());
        // Waits for nine of the ten blocks, so the stop comes while the audio thread is still
        // appending and before the buffer is full.
        while (a.nbEcrits() < 9 * taille)
            std::this_thread::yield();
        // Set before the clicks, so a block filled after the restart carries the new level. One
        // filled just before may still hold the old level.
        course = 2 * i + 1;
        a.cliquer (arbre()); // stops
        a.cliquer (arbre()); // and listens again
        // If capture never resumes, this wait ends after two seconds. The tick then finds a buffer
        // that is not full and no time passed, the run does not finish, and the check below
        // reports it.
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds (2);
        while (a.nbEcrits() < a.capacite() && std::chrono::steady_clock::now() < limite)
            std::this_thread::yield();
        ecouterPuisAttendre (0.0);
        attendreCalcul (a);
        if (a.etatActuel() != ea::applique || recu.getNumSamples() != a.capacite())
        {
            ++fautes;
            ADD_FAILURE() << "run " << i << " ended as " << a.etatActuel() << " with "
                          << recu.getNumSamples();
            break;
        }
        // Skips the first block, which may have been under way at the restart. The rest must equal
        // the new level exactly, since the samples are copied and not computed.
        for (int n = taille; n < recu.getNumSamples() && fautes == 0; ++n)
            if (recu.getSample (0, n) != niveau (2 * i + 1))
            {
                ++fautes;
                ADD_FAILURE() << "run " << i << ": sample " << n << " heard before the restart";
            }
        a.cliquer (arbre()); // puts back what the result replaced
    }
    fini = true;
    audio.join();
}

// A host may prepare on its own thread while the message thread ends a run and reads the rate it was
// heard at. Only the thread sanitizer sees the fault, as a race, so the two are made to meet many times.
TEST_F (AutoTest, HostPreparingOnItsOwnThreadWhileRunsEnd)
{
    a.preparer (48000.0, 1, 0.1);
    std::atomic<bool> fini{false};
    std::thread hote (
        [&]
        {
            // The two rates are far more than half a hertz apart, so each call changes the rate
            // and resets the buffer, instead of returning with nothing to do.
            for (int i = 0; !fini; ++i)
                a.preparer (i % 2 == 0 ? 44100.0 : 48000.0, 1, 0.1);
        });
    for (int i = 0; i < 2000; ++i)
    {
        a.cliquer (arbre());
        maintenantMs += 30000.0; // past the longest run: the tick ends it, whatever was heard
        // No audio is fed, so a run has nothing to measure and ends in failure, from which the
        // next click starts another.
        a.timerCallback();
    }
    fini = true;
    hote.join();
    EXPECT_NE (a.etatActuel(), ea::ecoute);
}

// Switches picked by hand that match what Auto proposes survive its undo: the processor takes what Auto
// set, and what it put back, as applied.
TEST (AutoReglage, UndoKeepsHandPickedSwitchesThatMatchTheProposal)
{
    corla::Processeur p;
    auto& arbre = p.getParametres();
    auto& a = p.getAutoReglage();
    p.prepareToPlay (48000.0, 512);
    // Packs the twelve note switches into one number, bit i for switch i, in the form masqueGamme
    // returns.
    const auto masque = [&arbre]
    {
        int m = 0;
        for (int i = 0; i < 12; ++i)
            m |= brute (arbre, corla::idNote (i)) > 0.5f ? 1 << i : 0;
        return m;
    };
    const int reMajeur = corla::moteur::masqueGamme (2, 1);
    Resultat proposition;
    proposition.reglages = {{"tonique", 2.0f}, {"gamme", 1.0f}};
    for (int i = 0; i < 12; ++i)
    {
        // The same value is set by hand and added to the proposal, so applying it moves the tonic
        // and the scale but none of the switches.
        const float note = (reMajeur >> i) & 1 ? 1.0f : 0.0f;
        regler (arbre, corla::idNote (i), note);
        proposition.reglages.emplace_back (corla::idNote (i), note);
    }
    // The processor's own tick is also driven by hand. The check after it makes sure the switches
    // picked by hand are still in place before Auto runs.
    p.timerCallback();
    ASSERT_EQ (masque(), reMajeur);

    double maintenant = 0.0;
    a.horloge = [&] { return maintenant; };
    a.mesure = [&] (const juce::AudioBuffer<float>&, double) { return proposition; };
    a.cliquer (arbre);
    ecouterEchantillons (a, 2, 48000 * 3, 0.3f);
    maintenant = 25000.0;
    a.timerCallback();
    attendreCalcul (a);
    ASSERT_EQ (a.etatActuel(), ea::applique);
    // Lets the processor see the applied values before the undo replaces them.
    p.timerCallback();

    a.cliquer (arbre); // puts back C chromatic and the same switches
    // Several ticks, so that a delayed reaction shows too: if the processor rebuilt the switches
    // from the restored scale, the mask would no longer be the one picked by hand.
    for (int tic = 0; tic < 3; ++tic)
        p.timerCallback();
    EXPECT_EQ (brute (arbre, "gamme"), 0.0f);
    EXPECT_EQ (masque(), reMajeur);
}

TEST_F (AutoTest, ListeningAllocatesNothing)
{
    if (!corla::essais::CompteurAllocations::disponible())
        GTEST_SKIP() << "allocation counting needs glibc without sanitizers";
    a.preparer (48000.0, 2);
    a.cliquer (arbre());
    // Built before the counter starts, because making a buffer allocates.
    const auto son = bloc (2, 1024, 0.2f);
    const auto mono = bloc (1, 1024, 0.2f);
    const auto silence = bloc (2, 1024, 0.0f);
    long allocations = 0;
    {
        const corla::essais::CompteurAllocations compteur;
        for (int i = 0; i < 400; ++i) // past the capacity, so the full-buffer path runs too
        {
            // One loud block in three is mono, which runs the path that fills the missing channel,
            // and a silent block follows each loud one. The loud blocks alone offer 400 x 1024 =
            // 409600 samples for a capacity of 288000.
            a.ecouter (i % 3 == 1 ? mono : son);
            a.ecouter (silence);
        }
        // Read before the checks below, which may allocate on their own account.
        allocations = compteur.nombre();
    }
    EXPECT_EQ (a.nbEcrits(), a.capacite());
    EXPECT_EQ (allocations, 0);

    // The counter sees both the C allocator (JUCE's HeapBlock) and operator new.
    long parMalloc = 0, parNew = 0;
    {
        const corla::essais::CompteurAllocations compteur;
        juce::AudioBuffer<float> grand (2, 4096);
        // Read between the two allocations, so that subtracting it from the later total leaves
        // what operator new added.
        parMalloc = compteur.nombre();
        auto petit = std::make_unique<int> (3);
        echappe = petit.get(); // or the compiler may drop the allocation
        parNew = compteur.nombre() - parMalloc;
    }
    EXPECT_GE (parMalloc, 1);
    EXPECT_GE (parNew, 1);
}

TEST (AutoReglage, ProcessorFeedsTheUntouchedInputWhetherBypassedOrNot)
{
    for (const bool contourne : {false, true})
    {
        SCOPED_TRACE (contourne ? "bypassed" : "processing");
        corla::Processeur p;
        auto& a = p.getAutoReglage();
        p.prepareToPlay (48000.0, 512);
        EXPECT_EQ (a.capacite(), 288000);
        juce::AudioBuffer<float> recu;
        double maintenant = 0.0;
        a.horloge = [&] { return maintenant; };
        a.mesure = [&] (const juce::AudioBuffer<float>& audio, double)
        {
            recu.makeCopyOf (audio);
            // An empty result has no error, so it still ends as applique and simply changes no
            // parameter.
            return Resultat{};
        };
        a.cliquer (p.getParametres());

        const auto entree = bloc (2, 48000 * 3, 0.3f);
        // Processing overwrites its buffer, so it works on a copy and entree stays as the
        // reference for the final comparison.
        auto travail = entree;
        juce::MidiBuffer midi;
        for (int debut = 0; debut < travail.getNumSamples(); debut += 512)
        {
            // Refers to the memory of travail without copying it. 144000 samples make 281 blocks
            // of 512 and a last one of 128.
            juce::AudioBuffer<float> morceau (travail.getArrayOfWritePointers(), 2, debut,
                                              juce::jmin (512, travail.getNumSamples() - debut));
            if (contourne)
                p.processBlockBypassed (morceau, midi);
            else
                p.processBlock (morceau, midi);
        }
        EXPECT_EQ (a.nbEcrits(), entree.getNumSamples());
        maintenant = 25000.0;
        a.timerCallback();
        attendreCalcul (a);
        EXPECT_EQ (a.etatActuel(), ea::applique);
        ASSERT_EQ (recu.getNumSamples(), entree.getNumSamples());
        // Exact equality shows that Auto hears the input before any processing, on both paths.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < entree.getNumSamples(); ++i)
                ASSERT_EQ (recu.getSample (c, i), entree.getSample (c, i)) << c << " " << i;
    }
}

TEST (AutoTonalite, MonoMixIsTheMeanOfTheFirstTwoChannels)
{
    juce::AudioBuffer<float> b (3, 3);
    // The third channel is all nines, so including it would move every mean. The first sample
    // gives (1 + 0) / 2 = 0.5 and the other two cancel out to zero.
    const float valeurs[3][3] = {{1.0f, -0.5f, 0.25f}, {0.0f, 0.5f, -0.25f}, {9.0f, 9.0f, 9.0f}};
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 3; ++i)
            b.setSample (c, i, valeurs[c][i]);
    EXPECT_EQ (corla::monoDe (b), (std::vector<float>{0.5f, 0.0f, 0.0f}));
    // The `true` keeps the existing samples, so the first channel must now come back unchanged
    // rather than halved.
    b.setSize (1, 3, true);
    EXPECT_EQ (corla::monoDe (b), (std::vector<float>{1.0f, -0.5f, 0.25f}));
    EXPECT_TRUE (corla::monoDe (juce::AudioBuffer<float>()).empty());
}

TEST (AutoTonalite, ConfidenceOfAtLeastFiftyFivePercentSetsTheScale)
{
    struct Cas
    {
        const char* nom;
        int tonique;
        bool mineur;
        double confiance;
        int tonalite; // expected key
        int gamme;    // expected scale
        const char* message;
    };
    // The comparison uses the unrounded confidence: 0.5499 is shown as 55 % but falls below 0.55
    // and gives Chromatic. The tonic is set even when the scale is uncertain, and a tonic of 15 is
    // brought back to 11.
    const Cas cas[] = {
        {"exactly 0.55, minor", 9, true, 0.55, 9, 2,
         "Tonalité trouvée : A Minor (confiance 55 %) · Retune Speed 50 ms"},
        {"sure, major", 2, false, 0.9, 2, 1,
         "Tonalité trouvée : D Major (confiance 90 %) · Retune Speed 50 ms"},
        {"just below", 9, true, 0.5499, 9, 0,
         "Tonalité incertaine (confiance 55 %, peut-être A Minor) : je propose Chromatic · Retune Speed 50 "
         "ms"},
        {"no confidence, tonic out of range", 15, false, 0.0, 11, 0,
         "Tonalité incertaine (confiance 0 %, peut-être B Major) : je propose Chromatic · Retune Speed 50 "
         "ms"},
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        corla::moteur::Tonalite t;
        t.trouvee = true;
        t.tonique = c.tonique;
        t.mineur = c.mineur;
        t.confiance = c.confiance;
        const Resultat r = corla::resultatDe (t);
        EXPECT_TRUE (r.erreur.isEmpty());
        EXPECT_EQ (r.message, utf8 (c.message));
        // Tonic, scale, twelve switches and the speed make fifteen entries. Their order is fixed,
        // and the indexes below rely on it.
        ASSERT_EQ (r.reglages.size(), 15u);
        EXPECT_EQ (r.reglages[0], std::make_pair (juce::String ("tonique"), float (c.tonalite)));
        EXPECT_EQ (r.reglages[1], std::make_pair (juce::String ("gamme"), float (c.gamme)));
        // Scale 0 is the chromatic one and turns all twelve switches on.
        const int masque = c.gamme == 0 ? 0xFFF : corla::moteur::masqueGamme (c.tonalite, c.gamme);
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ (r.reglages[size_t (2 + i)],
                       std::make_pair (corla::idNote (i), (masque >> i) & 1 ? 1.0f : 0.0f));
        EXPECT_EQ (r.reglages[14], std::make_pair (juce::String ("vitesse"), 50.0f));
    }
}

TEST (AutoTonalite, TooLittleSingingIsAFailureWithoutValues)
{
    // Three seconds of noise within 0.025 of zero: long enough to be measured, but with no sung
    // note to find.
    juce::AudioBuffer<float> souffle (2, 3 * 48000);
    juce::Random aleas (7);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < souffle.getNumSamples(); ++i)
            souffle.setSample (c, i, 0.05f * (aleas.nextFloat() - 0.5f));
    const Resultat r = corla::mesurerTonalite (souffle, 48000.0, 0.0);
    // The reason has no "Auto :" in front and no full stop, because Auto adds both when it shows
    // an error.
    EXPECT_EQ (r.erreur,
               utf8 ("je n'ai pas assez entendu chanter : lance un passage où la voix tient des notes"));
    EXPECT_TRUE (r.reglages.empty());
}

TEST (AutoTonalite, SungMelodyThroughTheProcessorSetsKeyScaleAndSwitches)
{
    struct Cas
    {
        const char* nom;
        int tonique; // MIDI note of the tonic
        bool mineur;
        const char* debut;
        bool notesMidi; // Note Source MIDI while Auto listens: the key is set for the return to Scale
    };
    const Cas cas[] = {
        {"E major", 64, false, "Tonalité trouvée : E Major (confiance ", false},
        {"G minor", 55, true, "Tonalité trouvée : G Minor (confiance ", false},
        {"G minor in MIDI mode", 55, true, "Tonalité trouvée : G Minor (confiance ", true},
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        // Scale up and down, the tonic triad and a cadence: about six seconds that state the key.
        const double t3 = c.mineur ? 3 : 4, t6 = c.mineur ? 8 : 9;
        // Each pair is a distance in semitones from the tonic and a duration. Only the third and
        // the sixth depend on the mode, and the -1 near the end is the leading note, the same in
        // major and minor. For E major the tonic is 64 and the third is 68.
        const double intervalles[][2] = {
            {0, 0.5},   {2, 0.25}, {t3, 0.25}, {5, 0.25},  {7, 0.5},  {5, 0.25},  {t3, 0.25}, {2, 0.25},
            {0, 0.5},   {t3, 0.3}, {7, 0.3},   {12, 0.5},  {7, 0.3},  {t3, 0.3},  {0, 0.5},   {7, 0.25},
            {t6, 0.25}, {7, 0.25}, {5, 0.25},  {t3, 0.25}, {2, 0.25}, {-1, 0.25}, {0, 1.0}};
        std::vector<corla::voix::NoteMelodie> notes;
        for (const auto& n : intervalles)
            notes.push_back ({c.tonique + n[0], n[1]});
        const auto rendu = corla::voix::chanter (corla::voix::Partition().vibrato (5.5, 35.0).melodie (notes),
                                                 corla::voix::Voix(), 48000.0);

        corla::Processeur p;
        p.prepareToPlay (48000.0, 512);
        auto* source = p.getParametres().getParameter ("sourceNotes");
        // JUCE expects a value normalised to between 0 and 1 here, and 1 selects MIDI.
        source->setValueNotifyingHost (c.notesMidi ? 1.0f : 0.0f);
        auto& a = p.getAutoReglage();
        a.cliquer (p.getParametres());
        ASSERT_EQ (a.etatActuel(), ea::ecoute);
        juce::AudioBuffer<float> travail (2, 512);
        // Stays empty, so in MIDI mode the processor gets no notes at all, and Auto must still
        // hear the audio.
        juce::MidiBuffer midi;
        for (size_t debut = 0; debut < rendu.signal.size(); debut += 512)
        {
            const int n = static_cast<int> (std::min<size_t> (512, rendu.signal.size() - debut));
            travail.setSize (2, n, false, false, true);
            for (int ch = 0; ch < 2; ++ch)
                travail.copyFrom (ch, 0, rendu.signal.data() + debut, n);
            p.processBlock (travail, midi);
        }
        // The durations add up to 7.95 s, more than the six seconds of the buffer. It is therefore
        // full, and one tick computes without the clock being replaced.
        EXPECT_EQ (a.nbEcrits(), a.capacite());
        a.timerCallback();
        attendreCalcul (a);
        ASSERT_EQ (a.etatActuel(), ea::applique) << a.messageActuel();
        auto& arbre = p.getParametres();
        // Turns the MIDI note into a pitch class: 64 gives 4 for E, 55 gives 7 for G.
        const int classe = c.tonique % 12;
        const int gamme = c.mineur ? 2 : 1;
        EXPECT_TRUE (a.messageActuel().startsWith (utf8 (c.debut))) << a.messageActuel();
        // The percentage between the two checked parts is left free, since it depends on the
        // analysis.
        EXPECT_TRUE (a.messageActuel().endsWith (utf8 (" %) · Retune Speed 50 ms"))) << a.messageActuel();
        EXPECT_EQ (brute (arbre, "tonique"), float (classe));
        EXPECT_EQ (brute (arbre, "gamme"), float (gamme));
        EXPECT_EQ (brute (arbre, "vitesse"), 50.0f);
        EXPECT_EQ (brute (arbre, "sourceNotes"), c.notesMidi ? 1.0f : 0.0f) << "Auto leaves Note Source";
        // Back to Scale: the settings in use must now hold the key that Auto set, even if it was
        // found while the source was MIDI.
        source->setValueNotifyingHost (0.0f);
        EXPECT_FALSE (p.reglagesActuels().notesMidi);
        EXPECT_EQ (p.reglagesActuels().notes, corla::moteur::masqueGamme (classe, gamme));
    }
}

// The demo phrase, written in A minor, as a host plays it in blocks of 1 to 8192 samples, clean or over a DC
// offset of 0.3 or a 10 Hz rumble at -12 dBFS (both once heard as no singing at all): Auto reads A minor.
// Blocks of one sample once lost every sample near a zero crossing to the silence gate, and the key with
// them.
TEST (AutoTonalite, DemoIsAMinorAtEveryBlockSizeOverAnOffsetOrARumble)
{
    // Sung once and copied for each run, so what differs between runs is the added disturbance and
    // the block size.
    const auto chant = corla::voix::chanter (corla::demo::phraseDemo(), corla::demo::chanteurDemo(), 48000.0);
    struct Ajout
    {
        const char* nom;
        double decalage, grondement; // the offset, and the 10 Hz rumble's peak
    };
    // A peak of 0.25 is about -12 dBFS.
    const Ajout ajouts[] = {{"clean", 0.0, 0.0}, {"DC offset 0.3", 0.3, 0.0}, {"10 Hz rumble", 0.0, 0.25}};
    for (const Ajout& ajout : ajouts)
        for (const int bloc : {1, 2, 3, 7, 64, 480, 512, 1000, 1024, 4096, 8192})
        {
            SCOPED_TRACE (testing::Message() << ajout.nom << ", blocks of " << bloc);
            std::vector<float> x (chant.signal);
            // The rumble's phase follows the position in the whole signal, so the input is
            // identical for every block size.
            for (size_t i = 0; i < x.size(); ++i)
                x[i] += static_cast<float> (
                    ajout.decalage + ajout.grondement * std::sin (2.0 * M_PI * 10.0 * double (i) / 48000.0));
            // A new processor for each combination, so nothing heard or set in one run reaches the
            // next.
            corla::Processeur p;
            p.prepareToPlay (48000.0, bloc);
            auto& a = p.getAutoReglage();
            a.cliquer (p.getParametres());
            juce::AudioBuffer<float> travail (2, bloc);
            juce::MidiBuffer midi;
            for (size_t debut = 0; debut < x.size(); debut += static_cast<size_t> (bloc))
            {
                const int n =
                    static_cast<int> (std::min<size_t> (static_cast<size_t> (bloc), x.size() - debut));
                travail.setSize (2, n, false, false, true);
                for (int ch = 0; ch < 2; ++ch)
                    travail.copyFrom (ch, 0, x.data() + debut, n);
                p.processBlock (travail, midi);
            }
            // A full buffer is what lets the single tick below start the computation. It also
            // shows that no block size loses so much audio that the buffer stays short.
            ASSERT_EQ (a.nbEcrits(), a.capacite());
            a.timerCallback();
            attendreCalcul (a);
            ASSERT_EQ (a.etatActuel(), ea::applique) << a.messageActuel();
            EXPECT_TRUE (a.messageActuel().startsWith (utf8 ("Tonalité trouvée : A Minor (confiance ")))
                << a.messageActuel();
            EXPECT_EQ (brute (p.getParametres(), "tonique"), 9.0f);
            EXPECT_EQ (brute (p.getParametres(), "gamme"), 2.0f);
        }
}

} // namespace
