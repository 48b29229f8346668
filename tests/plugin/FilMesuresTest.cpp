/*
 * Checks the messages that FilMesures::composer builds from one turn's readings, a clock and a
 * lazily supplied listening state. Two tests give it hand-made readings and compare the values,
 * the message type and whether the state is attached. The last runs a real processor and passes
 * its silence duration to the same function, so the cut-off is tested against processed audio and
 * not a wall clock.
 */
#include "FilMesures.h"
#include "Hauteur.h"
#include "Objet.h"
#include "Textes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using corla::essais::json;

using Releve = corla::Processeur::FilMesures::Releve;
using corla::objet;

// Fixed clock in milliseconds, so request ages are exact. The default request time of 0 is 500,000
// ms old, past the 120,000 ms limit, so those calls attach no state.
constexpr double maintenant = 500000.0;

const juce::var etatEcoute = objet ({{"n", 2}, {"fini", false}, {"phase", "ecoute"}, {"progression", 0.25}});

juce::var composer (const Releve& r, double debutEcouteMs = 0.0)
{
    return corla::Processeur::FilMesures::composer (r, maintenant, debutEcouteMs, [] { return etatEcoute; });
}

// A turn with audible input half a second ago.
Releve audible (float crete, int64_t echantillons, int64_t voises, double hauteur, double ecart,
                double correction)
{
    // The arguments are not in the order of the fields: the two counts come second and third here
    // but after the three sums in Releve. Pitch, gap and correction are sums over the voiced
    // samples, not means.
    return {crete, hauteur, ecart, correction, echantillons, voises, 500.0};
}

TEST (FilMesures, MeasurementValues)
{
    struct Cas
    {
        const char* nom;
        Releve releve;
        double entree, chant, hauteur, ecart, correction;
    };
    // In the second case, 400 voiced samples out of 1000 give 40 %, and the sum 57 * 400 divided
    // by 400 gives MIDI note 57, an octave below A4, so 220 Hz. In the last case 60 * 481 over one
    // voiced sample is 28,860, which is held to 127.
    const Cas cas[] = {
        {"steady A4, all voiced", audible (0.5f, 14400, 14400, 69.0 * 14400, 0.0, 0.0),
         20.0 * std::log10 (0.5f), 100.0, 440.0, 0.0, 0.0},
        {"means over voiced samples", audible (1.0f, 1000, 400, 57.0 * 400, 30.0 * 400, 12.0 * 400), 0.0,
         40.0, 220.0, 30.0, 12.0},
        {"one voiced sample divides by one", audible (0.25f, 100, 1, 81.0, 7.0, 3.0),
         20.0 * std::log10 (0.25f), 1.0, 880.0, 7.0, 3.0},
        {"no voiced sample", audible (0.1f, 100, 0, 0.0, 0.0, 0.0), 20.0 * std::log10 (0.1f), 0.0, 0.0, 0.0,
         0.0},
        {"peak 0 reads -150 dBFS", audible (0.0f, 100, 0, 0.0, 0.0, 0.0), -150.0, 0.0, 0.0, 0.0, 0.0},
        {"tiny peak floors at -150 dBFS", audible (1e-12f, 100, 0, 0.0, 0.0, 0.0), -150.0, 0.0, 0.0, 0.0,
         0.0},
        // The pitches of a block whose count went to the previous turn: the mean is held to the MIDI
        // note range instead of reaching an infinite frequency, which JSON would carry as null.
        {"a block's pitches without its count", audible (0.5f, 480, 1, 60.0 * 481, 0.0, 0.0),
         20.0 * std::log10 (0.5f), 100.0 / 480.0, corla::moteur::frequenceDeMidi (127.0), 0.0, 0.0},
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        const auto m = composer (c.releve);
        // Must stay an ASSERT: a void result has no dynamic object, and the loop below would
        // dereference null.
        ASSERT_EQ (m["type"].toString(), "mesures");
        juce::StringArray noms;
        for (const auto& p : m.getDynamicObject()->getProperties())
            noms.add (p.name.toString());
        EXPECT_EQ (noms.joinIntoString (","), "type,entree,chant,hauteur,ecart,correction");
        // The expected level uses std::log10 on a float, which has only float precision, hence a
        // tolerance here and none for the ratios.
        EXPECT_NEAR (static_cast<double> (m["entree"]), c.entree, 1e-5);
        EXPECT_EQ (static_cast<double> (m["chant"]), c.chant);
        EXPECT_DOUBLE_EQ (static_cast<double> (m["hauteur"]), c.hauteur);
        EXPECT_EQ (static_cast<double> (m["ecart"]), c.ecart);
        EXPECT_EQ (static_cast<double> (m["correction"]), c.correction);
        EXPECT_FALSE (json (m).contains ("null")) << json (m);
    }
}

TEST (FilMesures, ListeningStateTravelsForTwoMinutes)
{
    struct Cas
    {
        const char* nom;
        Releve releve;
        double debutEcouteMs;
        const char* type; // nullptr: nothing sent
        bool avecEtat;
    };
    // Exactly 1000 ms already counts as silent; the 500 ms of audible() does not.
    const Releve silence{0.0f, 0.0, 0.0, 0.0, 14400, 0, 1000.0};
    // Its silence lasts only 10 ms, so it is the zero sample count that rules out measurements.
    const Releve rien{0.0f, 0.0, 0.0, 0.0, 0, 0, 10.0};
    const Releve voix = audible (0.5f, 14400, 14400, 69.0 * 14400, 0.0, 0.0);
    const Cas cas[] = {
        {"audible, no request", voix, 0.0, "mesures", false},
        {"audible, fresh request", voix, maintenant - 1000.0, "mesures", true},
        {"audible, request just under 120 s", voix, maintenant - 119999.0, "mesures", true},
        {"audible, request 120 s old", voix, maintenant - 120000.0, "mesures", false},
        {"silent for a second, no request", silence, 0.0, nullptr, false},
        {"silent, fresh request", silence, maintenant - 1000.0, "ecoute-chef", true},
        {"silent, request 120 s old", silence, maintenant - 120000.0, nullptr, false},
        {"nothing processed, fresh request", rien, maintenant - 5.0, "ecoute-chef", true},
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        const auto m = composer (c.releve, c.debutEcouteMs);
        if (c.type == nullptr)
        {
            EXPECT_TRUE (m.isVoid()) << json (m);
            continue;
        }
        EXPECT_EQ (m["type"].toString(), c.type);
        EXPECT_EQ (m.hasProperty ("ecouteChef"), c.avecEtat);
        EXPECT_EQ (json (m["ecouteChef"]), c.avecEtat ? json (etatEcoute) : json (juce::var()));
    }
    // Compares the whole message: in silence it carries the type and the state, with no
    // measurement fields.
    EXPECT_EQ (json (composer (silence, maintenant - 1000.0)),
               json (objet ({{"type", "ecoute-chef"}, {"ecouteChef", etatEcoute}})));

    // A request without a number has no state: none is attached, and silence sends nothing.
    const auto sansEtat = [] { return juce::var(); };
    using Fil = corla::Processeur::FilMesures;
    EXPECT_FALSE (Fil::composer (voix, maintenant, maintenant - 1000.0, sansEtat).hasProperty ("ecouteChef"));
    EXPECT_TRUE (Fil::composer (silence, maintenant, maintenant - 1000.0, sansEtat).isVoid());
}

// The silence is counted in the audio processed, block by block: at 48 kHz in blocks of 512 the feed
// sends measurements for 93 silent blocks after an audible one (992 ms), not for 94 (1,003 ms); a
// bypassed block counts as silent, and nothing is audible before the first block that is.
TEST (FilMesures, SilenceIsCountedInTheAudioProcessed)
{
    constexpr int bloc = 512;
    corla::Processeur p;
    p.prepareToPlay (48000.0, bloc);
    juce::AudioBuffer<float> tampon (2, bloc);
    juce::MidiBuffer midi;
    // With a non-zero sample count and no listening request, the silence duration alone decides
    // whether a message comes out.
    const auto mesure = [&p]
    {
        Releve r;
        r.echantillons = bloc;
        r.silenceMs = p.silenceMs();
        return !composer (r).isVoid();
    };
    const auto jouer = [&] (float niveau, bool contourne)
    {
        // Refilled for each block because the processor writes its output into the same buffer.
        // The sine runs through about four cycles per block, so its peak comes close to `niveau`:
        // 0.0005 is about -66 dBFS.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < bloc; ++i)
                tampon.setSample (c, i, niveau * std::sin (0.05f * static_cast<float> (i)));
        if (contourne)
            p.processBlockBypassed (tampon, midi);
        else
            p.processBlock (tampon, midi);
    };
    EXPECT_FALSE (mesure()) << "before any block";
    jouer (0.0005f, false);
    EXPECT_FALSE (mesure()) << "below -60 dBFS";
    for (const bool contourne : {false, true})
    {
        SCOPED_TRACE (contourne ? "bypassed" : "silent");
        jouer (0.5f, false);
        // An audible block sets the count back to zero, which lets both passes share one
        // processor.
        EXPECT_EQ (p.silenceMs(), 0.0);
        for (int k = 1; k <= 93; ++k)
            jouer (0.0f, contourne);
        EXPECT_NEAR (p.silenceMs(), 93.0 * bloc / 48.0, 1e-9);
        EXPECT_TRUE (mesure());
        jouer (0.0f, contourne);
        EXPECT_FALSE (mesure());
    }
}

} // namespace
