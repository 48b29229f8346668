/*
 * Sends requests to an EcouteChef and checks what etat() reports back: a listening phase, a
 * computing phase, then a result or an error under the request's number. A test calls demander,
 * feeds audio with ecouter, then ticks the timers itself, and that order matters because a tick
 * after a full buffer is what starts the computation. Two timers are involved: the one of
 * autoInterne carries a request through listening and computing, while the EcouteChef's own starts
 * a request that had to wait. A listener on the processor counts parameter notifications, which
 * must stay at zero throughout.
 */
#include "EcouteChef.h"
#include "Objet.h"
#include "Parametres.h"
#include "Processeur.h"
#include "Textes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <thread>

namespace
{

using corla::essais::json;
using corla::essais::utf8;

namespace ea = corla::autoreglage;
using corla::objet;

// Takes a var rather than an int so that tests can also send a number as text, a NaN or nothing at
// all.
juce::var requete (const juce::var& n)
{
    return objet ({{"type", "ecoute-chef"}, {"n", n}});
}

// Counts parameter changes notified by the processor, so zero shows that no setting moved. Other
// processor changes are deliberately not counted.
struct Changements final : juce::AudioProcessorListener
{
    int nombre = 0;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++nombre; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
};

// A stand-alone EcouteChef on a processor's parameter tree, prepared for 48 kHz mono, with a clock the
// test moves and an analysis that hands back `analyse`, or waits for `liberer` when `bloquer` is set.
// No message loop runs here: the timers are ticked by hand.
struct Banc
{
    Banc()
    {
        processeur.addListener (&changements);
        // This lambda and the one below capture the bench itself, so a Banc has to stay where it
        // was built.
        e.autoInterne.horloge = [this] { return maintenantMs; };
        e.autoInterne.preparer (48000.0, 1);
        e.mesure = [this] (const juce::AudioBuffer<float>& audio, double frequence, const juce::var& demande)
        {
            echantillonsRecus = audio.getNumSamples();
            frequenceRecue = frequence;
            demandeRecue = demande;
            // The wait is bounded at 10 s, so a test that stops before signalling cannot hang its
            // worker for good. It is also shorter than the 20 s allowed by attendreCalcul.
            if (bloquer)
                liberer.wait (10000);
            return analyse;
        };
    }

    ~Banc()
    {
        // A worker may still be blocked in the analysis. Releasing it here, before the members go,
        // keeps the join in the destruction of `e` from lasting until the wait times out.
        liberer.signal();
        // `changements` is destroyed before `processeur`, which would otherwise keep a pointer to
        // a dead listener.
        processeur.removeListener (&changements);
    }

    void demander (const juce::var& n) { e.demander (requete (n), processeur.getParametres()); }

    // `secondes` of audible audio, in blocks of 480.
    void ecouter (double secondes)
    {
        juce::AudioBuffer<float> bloc (1, 480);
        for (int i = 0; i < 480; ++i)
            bloc.setSample (0, i, 0.1f * static_cast<float> (std::sin (0.07 * i)));
        // Six seconds make 288000 samples, that is 600 blocks, which is exactly a full buffer.
        for (int fait = 0; fait < static_cast<int> (secondes * 48000.0); fait += 480)
            e.autoInterne.ecouter (bloc);
    }

    void attendreCalcul()
    {
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds (20);
        while (e.autoInterne.etatActuel() == ea::calcul && std::chrono::steady_clock::now() < limite)
        {
            // The worker's answer is only taken in by a tick, so sleeping alone would never leave
            // the computing state. On timeout the loop just returns, and the caller's checks on
            // the state then fail.
            e.autoInterne.timerCallback();
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    }

    // Listens to a full buffer and computes: the whole cycle of one request.
    void cycleComplet()
    {
        ecouter (6.0);
        e.autoInterne.timerCallback();
        attendreCalcul();
    }

    juce::var etatAttendu (int n, const juce::String& phase, double progression)
    {
        // Reports are compared as JSON text, so the progression must be a double: an integer 0
        // would print as 0, not 0.0.
        return objet ({{"n", n}, {"fini", false}, {"phase", phase}, {"progression", progression}});
    }

    corla::Processeur processeur;
    Changements changements;
    double maintenantMs = 1000.0;
    juce::var analyse = objet ({{"histogramme", juce::Array<juce::var>()}, {"secondes", 4.5}});
    bool bloquer = false;
    juce::WaitableEvent liberer;
    int echantillonsRecus = 0;
    double frequenceRecue = 0.0;
    juce::var demandeRecue;
    // Last, so that it goes first and joins its worker while what the worker uses still exists.
    ea::EcouteChef e;
};

class EcouteChefTest : public testing::Test, protected Banc
{
};

TEST_F (EcouteChefTest, NothingToReportWithoutANumberedRequest)
{
    EXPECT_TRUE (e.etat().isVoid());
    EXPECT_EQ (e.debutDemande(), 0.0);

    // A request without a number still starts listening and records its start time; it just has
    // nothing to report under. Number 0 is treated the same way below.
    e.demander (objet ({{"type", "ecoute-chef"}}), processeur.getParametres());
    EXPECT_EQ (e.autoInterne.etatActuel(), ea::ecoute);
    EXPECT_TRUE (e.etat().isVoid());
    EXPECT_EQ (e.debutDemande(), maintenantMs);

    demander (0);
    EXPECT_TRUE (e.etat().isVoid());
}

TEST_F (EcouteChefTest, RequestListensComputesAndReportsTheAnalysisWithoutTouchingSettings)
{
    demander (7);
    EXPECT_EQ (json (e.etat()), json (etatAttendu (7, "ecoute", 0.0)));
    ecouter (3.0);
    // 3 s is 144000 of the 288000 samples wanted, hence 0.5.
    EXPECT_EQ (json (e.etat()), json (etatAttendu (7, "ecoute", 0.5)));
    ecouter (3.0);
    e.autoInterne.timerCallback();
    attendreCalcul();

    EXPECT_EQ (json (e.etat()), json (objet ({{"n", 7}, {"fini", true}, {"resultat", analyse}})));
    EXPECT_EQ (echantillonsRecus, 288000);
    EXPECT_EQ (frequenceRecue, 48000.0);
    EXPECT_EQ (json (demandeRecue), json (requete (7)));
    EXPECT_EQ (e.autoInterne.messageActuel(), utf8 ("Mesuré pour le mix auto d'Orbimix."));
    EXPECT_EQ (changements.nombre, 0);
    // The processor has an auto setting object of its own, separate from `e`, which must neither
    // start nor show a message.
    EXPECT_EQ (processeur.getAutoReglage().etatActuel(), ea::repos);
    EXPECT_TRUE (processeur.getAutoReglage().messageActuel().isEmpty());

    // The next request hides that result and listens from zero; the applied result is ended without
    // restoring anything.
    demander (8);
    EXPECT_EQ (json (e.etat()), json (etatAttendu (8, "ecoute", 0.0)));
    EXPECT_EQ (changements.nombre, 0);
}

TEST_F (EcouteChefTest, FailuresAreReportedAsTheBareReason)
{
    // `preparer` alters the bench before the request is made, `derouler` plays what happens after
    // it.
    struct Cas
    {
        const char* nom;
        std::function<void (Banc&)> preparer;
        std::function<void (Banc&)> derouler;
        juce::String erreur;
    };
    const auto cycle = [] (Banc& t) { t.cycleComplet(); };
    const Cas cas[] = {
        {"analysis names its error",
         [] (Banc& t) {
             t.analyse = objet ({{"erreur", "trop court"}});
         },
         cycle, "trop court"},
        {"analysis throws",
         [] (Banc& t)
         {
             t.e.mesure = [] (const juce::AudioBuffer<float>&, double, const juce::var&) -> juce::var
             { throw std::runtime_error ("panne"); };
         },
         cycle, utf8 ("la mesure a échoué")},
        {"analysis returns no object", [] (Banc& t) { t.analyse = 3.0; }, cycle, utf8 ("la mesure a échoué")},
        {"no analysis installed", [] (Banc& t) { t.e.mesure = nullptr; }, cycle, utf8 ("la mesure a échoué")},
        {"silence for 25 s", [] (Banc&) {},
         [] (Banc& t)
         {
             // The silence is simulated by moving the clock after the request, with no audio fed,
             // so the test does not really wait.
             t.maintenantMs += 25000.0;
             t.e.autoInterne.timerCallback();
         },
         utf8 (
             "je n'ai rien entendu : lance la lecture d'un passage où ta piste joue, puis clique sur Auto")},
        {"never prepared", [] (Banc& t) { t.e.autoInterne.preparer (0.0, 1); }, [] (Banc&) {},
         utf8 ("le plugin n'est pas encore prêt : relance la lecture")},
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        // A new bench per case, because the cases replace the analysis, move the clock or undo the
        // preparation.
        Banc t;
        c.preparer (t);
        t.demander (3);
        c.derouler (t);
        EXPECT_EQ (json (t.e.etat()), json (objet ({{"n", 3}, {"fini", true}, {"erreur", c.erreur}})));
        EXPECT_EQ (t.changements.nombre, 0);
    }
}

TEST_F (EcouteChefTest, RequestWhileListeningStartsOverFromZero)
{
    demander (1);
    ecouter (2.0);
    // One third has no exact binary value, so the division is done in float and then widened: 1.0
    // / 3.0 in double would print other digits and the texts would differ.
    EXPECT_EQ (json (e.etat()), json (etatAttendu (1, "ecoute", 96000.0f / 288000.0f)));
    demander (2);
    EXPECT_EQ (json (e.etat()), json (etatAttendu (2, "ecoute", 0.0)));
    EXPECT_EQ (e.autoInterne.etatActuel(), ea::ecoute);
}

// The leader may number the new request as the old one: the result is still the old request's.
TEST (EcouteChef, RequestWhileComputingWaitsAndDropsTheSupersededResult)
{
    // With 2 the numbers alone tell the requests apart; with 1 they are equal, so a result matched
    // by number only would wrongly be shown as the new one's.
    for (const int second : {2, 1})
    {
        SCOPED_TRACE (second);
        Banc t;
        t.bloquer = true;
        t.demander (1);
        t.ecouter (6.0);
        t.e.autoInterne.timerCallback();
        ASSERT_EQ (t.e.autoInterne.etatActuel(), ea::calcul);

        t.demander (second);
        EXPECT_EQ (json (t.e.etat()), json (t.etatAttendu (second, "calcul", 1.0)));
        // Ticking while the worker is still busy must not start the waiting request.
        t.e.timerCallback();
        EXPECT_EQ (json (t.e.etat()), json (t.etatAttendu (second, "calcul", 1.0)));

        t.liberer.signal();
        t.attendreCalcul();
        ASSERT_EQ (t.e.autoInterne.etatActuel(), ea::applique);
        EXPECT_EQ (json (t.demandeRecue), json (requete (1)));
        // The first computation has ended, yet the report stays unfinished because the request now
        // being reported has not been measured.
        EXPECT_EQ (t.e.etat()["fini"], juce::var (false))
            << "result of the first request shown for the second";

        // Only this tick starts the waiting request, since attendreCalcul ticks the inner timer
        // alone. Listening restarts from an empty buffer.
        t.e.timerCallback();
        EXPECT_EQ (json (t.e.etat()), json (t.etatAttendu (second, "ecoute", 0.0)));
        EXPECT_EQ (t.changements.nombre, 0);
    }
}

TEST_F (EcouteChefTest, RequestNumberIsReadAsAnInteger)
{
    struct Cas
    {
        juce::var n;
        int numero;
    };
    // Fractions are cut toward zero (3.9 gives 3), numeric text is parsed, and values beyond the
    // int range stop at its limits instead of overflowing. NaN and a missing number give 0,
    // meaning no number.
    const Cas cas[] = {
        {12, 12},
        {3.9, 3},
        {-4, -4},
        {"15", 15},
        {1e300, std::numeric_limits<int>::max()},
        {-1e300, std::numeric_limits<int>::min()},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {juce::var(), 0},
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (json (c.n));
        demander (c.n);
        const auto etat = e.etat();
        // Number 0 yields a void report with no "n" to read, so void is counted as 0 here.
        EXPECT_EQ (etat.isVoid() ? 0 : static_cast<int> (etat["n"]), c.numero);
    }
}

} // namespace
