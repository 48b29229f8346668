// The engine as a listener hears it: known signals in, pitch (measured by a fresh detector on the
// output), delay, level and spectral centroid out.

#include "Moteur.h"
#include "Correction.h"
#include "Hauteur.h"
#include "Signaux.h"
#include "VoixSynthetique.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{

using corla::moteur::Moteur;
using corla::moteur::Reglages;

struct Resultat
{
    std::vector<std::vector<float>> canaux;
    std::vector<float> entree, sortie, note;
};

// Runs `canaux` through the engine in chunks of `morceau` samples, telling it the block has
// `nbCanauxBloc` channels (all of them by default).
Resultat traiter (Moteur& m, std::vector<std::vector<float>> canaux, const Reglages& r, int morceau = 1024,
                  int nbCanauxBloc = -1)
{
    Resultat res;
    const size_t n = canaux[0].size();
    res.entree.resize (n);
    res.sortie.resize (n);
    res.note.resize (n);
    std::vector<float*> pointeurs (canaux.size());
    for (size_t i = 0; i < n; i += static_cast<size_t> (morceau))
    {
        const int nb = static_cast<int> (std::min (static_cast<size_t> (morceau), n - i));
        for (size_t k = 0; k < canaux.size(); ++k)
            pointeurs[k] = canaux[k].data() + i;
        EXPECT_TRUE (m.traiter (pointeurs.data(),
                                nbCanauxBloc < 0 ? static_cast<int> (canaux.size()) : nbCanauxBloc, nb, r,
                                res.entree.data() + i, res.sortie.data() + i, res.note.data() + i));
    }
    res.canaux = std::move (canaux);
    return res;
}

std::vector<float> traiterMono (double frequence, const std::vector<float>& x, const Reglages& r)
{
    Moteur m;
    m.preparer (frequence, 1);
    return traiter (m, {x}, r).canaux[0];
}

corla::voix::Voix voixPropre()
{
    corla::voix::Voix v;
    v.jitter = 0.0;
    v.shimmer = 0.0;
    return v;
}

std::vector<float> chanter (const corla::voix::Partition& p, double frequence,
                            const corla::voix::Voix& v = corla::voix::Voix{})
{
    return corla::voix::chanter (p, v, frequence).signal;
}

// Median pitch (MIDI) of x from `debut` seconds on, measured by a fresh detector.
double hauteurDe (const std::vector<float>& x, double frequence, double debut)
{
    return corla::essais::mediane (
        corla::rapports::hauteursDetectees (x, frequence, static_cast<size_t> (debut * frequence)));
}

Reglages vitesse (float ms)
{
    Reglages r;
    r.vitesseMs = ms;
    return r;
}

TEST (Noyau, IsOneAtTheCentreZeroAtWholeOffsetsAndHasUnityGain)
{
    const corla::moteur::NoyauInterpolation interpolation;
    const auto& noyau = interpolation.valeurs();
    ASSERT_EQ (noyau.size(), 8194u);
    EXPECT_EQ (noyau[4096], 1.0f);
    for (int k = 1; k <= 8; ++k)
    {
        EXPECT_EQ (noyau[static_cast<size_t> (4096 + 512 * k)], 0.0f);
        EXPECT_EQ (noyau[static_cast<size_t> (4096 - 512 * k)], 0.0f);
    }
    EXPECT_EQ (noyau[8193], 0.0f);
    for (int i = 1; i < 4096; ++i)
        ASSERT_EQ (noyau[static_cast<size_t> (4096 + i)], noyau[static_cast<size_t> (4096 - i)]);
    // Any fractional position reads a constant signal back at its level.
    for (const int phase : {1, 128, 256, 300, 511})
    {
        double somme = 0.0;
        for (int k = -8; k < 8; ++k)
            somme += noyau[static_cast<size_t> (4096 + 512 * k + phase)];
        EXPECT_NEAR (somme, 1.0, 1e-3) << phase;
    }
}

// Noise never makes the detector report voice: every grain replays the input at whole sample
// positions, so the output is the input delayed by exactly the latency.
TEST (Moteur, UnvoicedSoundComesOutDelayedByExactlyTheLatency)
{
    struct Cas
    {
        double frequence;
        int canaux;
        int32_t latence;
    };
    const Cas cas[] = {{44100, 1, 441}, {48000, 2, 480}, {96000, 1, 960}, {88200, 2, 882}};
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.frequence);
        Moteur m;
        m.preparer (c.frequence, c.canaux);
        EXPECT_EQ (m.delai(), c.latence);
        std::vector<std::vector<float>> x;
        for (int k = 0; k < c.canaux; ++k)
            x.push_back (corla::essais::bruitBlanc (0.7, c.frequence, 0.5, 77u + static_cast<uint32_t> (k)));
        const auto res = traiter (m, x, Reglages{});
        for (int k = 0; k < c.canaux; ++k)
        {
            const auto& y = res.canaux[static_cast<size_t> (k)];
            EXPECT_TRUE (std::all_of (y.begin(), y.begin() + c.latence, [] (float v) { return v == 0.0f; }));
            EXPECT_LT (corla::essais::ecartMax (y, x[static_cast<size_t> (k)], -c.latence,
                                                static_cast<size_t> (c.latence)),
                       1e-6);
        }
        EXPECT_TRUE (std::all_of (res.sortie.begin(), res.sortie.end(), [] (float v) { return v == 0.0f; }));
    }
}

// A voice on pitch, or off pitch by up to 45 cents, held at speed 0: the output pitch is the nearest
// note within 2 cents, at the input level.
TEST (Moteur, HeldOffPitchNoteComesOutOnTheNote)
{
    struct Cas
    {
        double frequence, chante;
        double facteurFormants;
    };
    const Cas cas[] = {
        {48000, 57.3, 1.0},   {48000, 57.0, 1.0},  {44100, 50.6, 1.0},  {96000, 64.8, 1.15},
        {48000, 71.35, 1.15}, {44100, 43.55, 1.0}, {48000, 76.4, 1.15},
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (::testing::Message() << c.chante << " at " << c.frequence);
        corla::voix::Voix v;
        v.facteurFormants = c.facteurFormants;
        const auto x = chanter (corla::voix::Partition().note (c.chante, 1.0), c.frequence, v);
        const auto y = traiterMono (c.frequence, x, vitesse (0.0f));
        const double note = std::round (c.chante - 1e-9);
        EXPECT_NEAR (hauteurDe (y, c.frequence, 0.3), note, 0.02);
        const auto debut = static_cast<size_t> (0.3 * c.frequence),
                   fin = static_cast<size_t> (0.9 * c.frequence);
        EXPECT_NEAR (20.0 *
                         std::log10 (corla::essais::rms (y, debut, fin) / corla::essais::rms (x, debut, fin)),
                     0.0, 1.0);
    }
}

// On a fresh note the part of the deviation still to be corrected decays as exp(-t / tau) with
// tau = speed / 3 (a steady voice keeps the 60 ms smoothers still); the published output pitch shows it
// grain by grain and the audio ends on the note.
TEST (Moteur, RetuneSpeedSetsTheGlideTimeConstant)
{
    const double frequence = 48000.0;
    const auto x = corla::essais::sonTrajectoire ({{0.0, 60.4}}, frequence, 0.6);
    for (const float ms : {30.0f, 90.0f})
    {
        SCOPED_TRACE (ms);
        Moteur m;
        m.preparer (frequence, 1);
        const auto res = traiter (m, {x}, vitesse (ms));
        // Each grain publishes its output pitch when its centre is reached: fit ln(deviation) against
        // those times over the first three time constants. The first grain is left out: it is centred
        // on the replay's own period, up to half a period from one output period after the last
        // replayed grain, so its time would not be that of its step.
        const double tau = ms / 3000.0;
        double debut = -1.0, sommeT = 0.0, sommeL = 0.0, sommeTT = 0.0, sommeTL = 0.0;
        int n = 0;
        bool premier = true;
        for (size_t i = 1; i < res.sortie.size(); ++i)
        {
            if (res.sortie[i] == res.sortie[i - 1] || res.sortie[i] == 0.0f)
                continue;
            if (std::exchange (premier, false))
                continue;
            const double t = static_cast<double> (i) / frequence;
            if (debut < 0.0)
                debut = t;
            if (t - debut > 3.0 * tau)
                break;
            const double l = std::log (res.sortie[i] - 60.0);
            sommeT += t;
            sommeL += l;
            sommeTT += t * t;
            sommeTL += t * l;
            ++n;
        }
        ASSERT_GE (n, 5);
        const double pente = (n * sommeTL - sommeT * sommeL) / (n * sommeTT - sommeT * sommeT);
        EXPECT_NEAR (-1.0 / pente / tau, 1.0, 0.02);
        EXPECT_NEAR (hauteurDe (res.canaux[0], frequence, 0.45), 60.0, 0.02);
    }
    // Speed 0: every voiced grain is on the note from the first one.
    Moteur m;
    m.preparer (frequence, 1);
    const auto res = traiter (m, {x}, vitesse (0.0f));
    for (const float z : res.sortie)
        ASSERT_TRUE (z == 0.0f || z == 60.0f) << z;
}

// Humanize 100 % lets a slow drift through on a long note; without it the note stays corrected.
TEST (Moteur, HumanizeLetsSlowDriftsThroughOnLongNotes)
{
    const double frequence = 48000.0;
    const auto x = corla::essais::sonTrajectoire ({{0.0, 60.0}, {0.5, 60.0}, {1.2, 60.35}}, frequence, 1.3);
    for (const float humanize : {0.0f, 100.0f})
    {
        SCOPED_TRACE (humanize);
        Reglages r;
        r.humanizePourcent = humanize;
        const auto y = traiterMono (frequence, x, r);
        const double fin = hauteurDe (y, frequence, 1.2);
        if (humanize == 0.0f)
            EXPECT_NEAR (fin, 60.0, 0.03);
        else
        {
            EXPECT_GT (fin, 60.12);
            EXPECT_LT (fin, 60.35);
        }
    }
}

// The sung vibrato (5.5 Hz, +/- 50 cents) measured on the output: kept at +100, mostly removed at 0
// with the default speed, removed at -100.
TEST (Moteur, VibratoSettingKeepsOrRemovesTheSungVibrato)
{
    struct Cas
    {
        float vibrato;
        double gardeMin, gardeMax; // output vibrato depth / input depth
    };
    const Cas cas[] = {{100.0f, 0.8, 1.2}, {0.0f, 0.05, 0.45}, {-100.0f, 0.0, 0.15}};
    const double frequence = 48000.0;
    const auto x =
        chanter (corla::voix::Partition().vibrato (5.5, 50.0).note (62.0, 2.2), frequence, voixPropre());
    // Over whole vibrato cycles of the held part, away from the fades at the ends of the note.
    const auto profondeur = [&] (std::vector<float> s)
    {
        s.resize (static_cast<size_t> ((0.4 + 8.0 / 5.5) * frequence));
        return corla::essais::ecartType (
            corla::rapports::hauteursDetectees (s, frequence, static_cast<size_t> (0.4 * frequence)));
    };
    const double entree = profondeur (x);
    ASSERT_GT (entree, 0.3);
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.vibrato);
        Reglages r;
        r.vibratoPourcent = c.vibrato;
        const double garde = profondeur (traiterMono (frequence, x, r)) / entree;
        EXPECT_GE (garde, c.gardeMin);
        EXPECT_LE (garde, c.gardeMax);
    }
}

// Transposition moves the pitch; with Preserve Formants the spectral envelope stays where it was,
// without it the envelope moves with the pitch. The formant shift moves the envelope and leaves the
// pitch alone.
TEST (Moteur, TransposeAndFormantMoveThePitchAndTheEnvelopeAsSet)
{
    struct Cas
    {
        const char* nom;
        double chantee; // MIDI
        float transpose, formant;
        bool preserver;
        double centroideMin, centroideMax; // output / input spectral centroid
    };
    const Cas cas[] = {
        {"transpose +12, preserve", 57.0, 12.0f, 0.0f, true, 0.8, 1.25},
        {"transpose +12", 57.0, 12.0f, 0.0f, false, 1.6, 2.4},
        {"transpose -12, preserve", 57.0, -12.0f, 0.0f, true, 0.8, 1.25},
        {"transpose -12", 57.0, -12.0f, 0.0f, false, 0.4, 0.65},
        {"transpose +5, preserve", 57.0, 5.0f, 0.0f, true, 0.85, 1.18},
        {"formant +12", 55.0, 0.0f, 12.0f, true, 1.5, 2.4},
        {"formant +5", 55.0, 0.0f, 5.0f, true, 1.15, 1.6},
        {"formant -12", 55.0, 0.0f, -12.0f, true, 0.35, 0.7},
    };
    const double frequence = 48000.0;
    const auto fenetre = static_cast<size_t> (0.1 * frequence);
    const auto debut = static_cast<size_t> (0.5 * frequence);
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        const auto x = chanter (corla::voix::Partition().note (c.chantee, 1.0), frequence, voixPropre());
        Reglages r = vitesse (0.0f);
        r.transposeDemiTons = c.transpose;
        r.formantDemiTons = c.formant;
        r.preserver = c.preserver;
        const auto y = traiterMono (frequence, x, r);
        EXPECT_NEAR (hauteurDe (y, frequence, 0.3), c.chantee + c.transpose, 0.03);
        const double rapport = corla::essais::centroide (y, debut, fenetre, frequence, 8000.0) /
                               corla::essais::centroide (x, debut, fenetre, frequence, 8000.0);
        EXPECT_GE (rapport, c.centroideMin);
        EXPECT_LE (rapport, c.centroideMax);
    }
}

// Consonants and breaths between transposed notes are never corrected: once the last voiced grain
// has faded, they come out as the input delayed by the latency, up to float rounding.
TEST (Moteur, ConsonantsAndBreathsPassUnchanged)
{
    struct Passage
    {
        double debut, fin; // seconds, in the input
    };
    const Passage passages[] = {{0.4, 0.6}, {0.9, 1.1}, {1.4, 1.55}};
    for (const double frequence : {44100.0, 48000.0})
    {
        SCOPED_TRACE (frequence);
        const auto x = chanter (corla::voix::Partition()
                                    .note (57.3, 0.4)
                                    .fricativeS (0.2)
                                    .note (60.2, 0.3)
                                    .souffle (0.2)
                                    .note (55.7, 0.3)
                                    .fricativeF (0.15)
                                    .note (57.0, 0.3),
                                frequence);
        Reglages r = vitesse (0.0f);
        r.transposeDemiTons = 2.0f;
        Moteur m;
        m.preparer (frequence, 1);
        const auto y = traiter (m, {x}, r).canaux[0];
        const auto latence = static_cast<size_t> (m.delai());
        for (const auto& p : passages)
        {
            SCOPED_TRACE (p.debut);
            double pire = 0.0;
            for (auto i = static_cast<size_t> ((p.debut + 0.03) * frequence);
                 i < static_cast<size_t> (p.fin * frequence); ++i)
                pire = std::max (pire, static_cast<double> (std::abs (y[i + latence] - x[i])));
            EXPECT_LT (pire, 1e-6);
        }
    }
}

// With every note switch off, an off-pitch voice keeps its pitch and no target is published.
TEST (Moteur, EmptyNoteMaskPassesThePitchThrough)
{
    const double frequence = 48000.0;
    const auto x = corla::essais::sonTrajectoire ({{0.0, 60.4}}, frequence, 0.6);
    Reglages r = vitesse (0.0f);
    r.notes = 0;
    Moteur m;
    m.preparer (frequence, 1);
    const auto res = traiter (m, {x}, r);
    EXPECT_NEAR (hauteurDe (res.canaux[0], frequence, 0.3), 60.4, 0.02);
    EXPECT_TRUE (std::all_of (res.note.begin(), res.note.end(), [] (float v) { return v == 0.0f; }));
    EXPECT_NEAR (res.sortie.back(), 60.4, 0.02);
}

// Marks fall one period apart, at the same place of every period (the glottal pulse gives each period
// one clear energy peak), and trail the input by less than the reach of the next search.
TEST (Moteur, MarksFallOnePeriodApartOnASteadyVoice)
{
    struct Cas
    {
        double frequence, f0, facteurFormants;
    };
    const Cas cas[] = {
        {48000, 200, 1.0}, {44100, 110, 1.0}, {96000, 330, 1.15}, {48000, 523.25, 1.15}, {44100, 82.4, 1.0},
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (::testing::Message() << c.f0 << " Hz at " << c.frequence);
        const double periode = c.frequence / c.f0;
        Moteur m;
        m.preparer (c.frequence, 1);
        corla::voix::Voix v = voixPropre();
        v.facteurFormants = c.facteurFormants;
        // The note fades out at its end: stop in the middle, while it is tracked.
        auto x = chanter (corla::voix::Partition().note (corla::moteur::midiDeFrequence (c.f0), 0.8),
                          c.frequence, v);
        x.resize (static_cast<size_t> (0.5 * c.frequence));
        traiter (m, {x}, Reglages{});
        // Oldest first.
        std::vector<corla::moteur::SuiviMarques::Marque> marques;
        for (int32_t age = m.marques().nombre() - 1; age >= 0; --age)
            marques.push_back (m.marques().marque (age));
        ASSERT_GE (marques.size(), 30u);
        for (size_t i = 1; i < marques.size(); ++i)
        {
            EXPECT_NEAR (marques[i].position - marques[i - 1].position, periode, 0.002 * periode);
            EXPECT_NEAR (marques[i].periode, periode, 0.002 * periode);
        }
        const double phase = marques.front().position / periode;
        for (const auto& mq : marques)
        {
            const double tours = mq.position / periode - phase;
            EXPECT_NEAR (tours, std::round (tours), 0.01);
        }
        EXPECT_NEAR (m.marques().periodeReference(), periode, 0.002 * periode);
        const double retard = static_cast<double> (x.size()) - marques.back().position;
        const double demi = std::max (std::round (0.5 * periode), std::round (0.001 * c.frequence));
        EXPECT_GT (retard, demi);
        EXPECT_LT (retard, std::ceil (1.06 * periode) + demi + 3.0 + periode);
    }
}

// Mix 0 is the dry input delayed by the latency, bit for bit, even on a voice being corrected; mix
// and gain start at their settings on the first block, then glide with a 20 ms time constant and
// snap to the setting once within one part per million.
TEST (Moteur, MixAndGainFollowTheirSettings)
{
    const double frequence = 48000.0;
    const auto x =
        chanter (corla::voix::Partition().note (57.3, 0.6).fricativeS (0.1).note (59.6, 0.5), frequence);
    const auto sec = [&] (size_t i) { return i < 480 ? 0.0f : x[i - 480]; };

    struct Cas
    {
        float mix, sortie;
        double gain;
    };
    const Cas cas[] = {
        {0.0f, 0.0f, 1.0}, {-5.0f, 6.0f, std::pow (10.0, 6.0 / 20.0)}, {0.0f, -20.0f, 0.251188643150958}};
    for (const auto& c : cas)
    {
        SCOPED_TRACE (::testing::Message() << "mix " << c.mix << ", output " << c.sortie);
        Reglages r = vitesse (0.0f);
        r.mixPourcent = c.mix;
        r.sortieDb = c.sortie;
        const auto y = traiterMono (frequence, x, r);
        const auto g = static_cast<float> (c.gain);
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_EQ (y[i], c.gain == 1.0 ? sec (i) : sec (i) * g) << i;
    }

    // Mix above 100 is the corrected signal alone.
    Reglages plein = vitesse (0.0f), trop = plein;
    trop.mixPourcent = 150.0f;
    EXPECT_EQ (traiterMono (frequence, x, trop), traiterMono (frequence, x, plein));

    // 0 dB, then +12 dB from the second chunk on.
    Moteur m;
    m.preparer (frequence, 1);
    Reglages r;
    r.mixPourcent = 0.0f;
    const size_t avant = 2048;
    const auto debut = traiter (m, {std::vector<float> (x.begin(), x.begin() + avant)}, r).canaux[0];
    r.sortieDb = 12.0f;
    const auto suite = traiter (m, {std::vector<float> (x.begin() + avant, x.end())}, r).canaux[0];
    for (size_t i = 0; i < avant; ++i)
        ASSERT_EQ (debut[i], sec (i));
    const double cible = std::pow (10.0, 12.0 / 20.0);
    const double k = 1.0 - std::exp (-1.0 / (0.02 * frequence));
    double gain = 1.0;
    size_t colle = 0;
    for (size_t i = 0; i < suite.size(); ++i)
    {
        gain += (cible - gain) * k;
        const float entree = sec (avant + i);
        if (std::abs (entree) < 1e-3f)
            continue;
        const double mesure = suite[i] / entree;
        if (std::abs (gain - cible) < cible * 1e-6)
        {
            if (colle == 0)
                colle = i;
            ASSERT_EQ (suite[i], entree * static_cast<float> (cible)) << i;
        }
        else
            ASSERT_NEAR (mesure, gain, 1e-6 * cible) << i;
    }
    // ln(3 / 4e-6) time constants of 20 ms.
    EXPECT_NEAR (static_cast<double> (colle) / frequence, 0.02 * std::log ((cible - 1.0) / (cible * 1e-6)),
                 0.002);
}

// Output changing between blocks, back to earlier settings and below -12 dB, on one engine prepared
// again at another rate: every block glides from where the last one left off towards its own
// setting's gain, with the time constant of the rate in force.
TEST (Moteur, GainFollowsEveryOutputChange)
{
    struct Cas
    {
        double frequence;
        std::vector<float> sorties;
    };
    const Cas cas[] = {{48000.0, {0.0f, 12.0f, -6.0f, 12.0f, -20.0f, 0.0f}},
                       {44100.0, {-20.0f, 12.0f, 0.0f}}};
    Moteur m;
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.frequence);
        m.preparer (c.frequence, 1);
        const auto longueur = static_cast<size_t> (0.45 * c.frequence);
        const auto x = chanter (corla::voix::Partition().note (57.3, 1.4).note (59.6, 1.4), c.frequence);
        const auto latence = static_cast<size_t> (std::lround (0.01 * c.frequence));
        const auto sec = [&] (size_t i) { return i < latence ? 0.0f : x[i - latence]; };
        const double k = 1.0 - std::exp (-1.0 / (0.02 * c.frequence));
        Reglages r;
        r.mixPourcent = 0.0f;
        double gain = 0.0;
        for (size_t s = 0; s < c.sorties.size(); ++s)
        {
            SCOPED_TRACE (c.sorties[s]);
            r.sortieDb = c.sorties[s];
            const double cible = r.sortieDb < -12.0f ? 0.251188643150958 : std::pow (10.0, r.sortieDb / 20.0);
            if (s == 0)
                gain = cible;
            const size_t debut = s * longueur;
            const auto y = traiter (m,
                                    {std::vector<float> (x.begin() + static_cast<long> (debut),
                                                         x.begin() + static_cast<long> (debut + longueur))},
                                    r)
                               .canaux[0];
            for (size_t i = 0; i < longueur; ++i)
            {
                if (gain != cible)
                {
                    gain += (cible - gain) * k;
                    if (std::abs (gain - cible) < cible * 1e-6)
                        gain = cible;
                }
                const float entree = sec (debut + i);
                if (gain == cible)
                {
                    ASSERT_EQ (y[i], cible == 1.0 ? entree : entree * static_cast<float> (cible)) << i;
                }
                else if (std::abs (entree) >= 1e-3f)
                {
                    ASSERT_NEAR (y[i] / entree, gain, 1e-6 * std::max (gain, cible)) << i;
                }
            }
            EXPECT_EQ (gain, cible);
        }
    }
}

// A voice sung in tune needs no correction, and at the default settings comes out nearly as it went in,
// whether sung exactly on its notes or within 2 cents of them, its own jitter and shimmer kept: its
// log-spectral distance to the input delayed by the latency stays small. Each note starts after a breath,
// so no glide between notes asks for a correction.
TEST (Moteur, InTuneVoiceComesOutNearlyUnchanged)
{
    const double frequence = 48000.0;
    struct Cas
    {
        const char* nom;
        double ecartsCents[4];
        double distanceMaxDb;
    };
    const Cas cas[] = {
        {"on its notes", {0.0, 0.0, 0.0, 0.0}, 0.6},
        {"within 2 cents", {2.0, -1.5, 1.0, -2.0}, 0.5},
    };
    for (const Cas& c : cas)
    {
        SCOPED_TRACE (c.nom);
        corla::voix::Partition p;
        const double notes[] = {57.0, 60.0, 64.0, 62.0};
        for (int repetition = 0; repetition < 2; ++repetition)
            for (int i = 0; i < 4; ++i)
                p.note (notes[i] + c.ecartsCents[i] / 100.0, 0.6).souffle (0.1);
        const auto x = chanter (p, frequence);
        Moteur m;
        m.preparer (frequence, 1);
        const auto y = traiter (m, {x}, Reglages{}).canaux[0];
        EXPECT_LE (corla::essais::distanceLogSpectrale (x, y, m.delai(), frequence), c.distanceMaxDb);
    }
}

// Chunking is the owner's business: any chunk size gives the same samples and published values, on a
// voice through every setting, and on a right channel that falls silent, comes back for a moment and
// falls silent again: its silence is skipped only once nothing else is left for its grains to read.
TEST (Moteur, OutputDoesNotDependOnTheChunkSizes)
{
    const double frequence = 44100.0;
    const auto echantillon = [frequence] (double secondes)
    { return static_cast<size_t> (secondes * frequence); };
    const auto phrase = chanter (corla::voix::Partition()
                                     .note (57.3, 0.3)
                                     .plosive()
                                     .note (61.6, 0.3)
                                     .fricativeS (0.08)
                                     .vibrato (5.0, 40.0)
                                     .note (64.2, 0.3)
                                     .souffle (0.1),
                                 frequence);
    Reglages tout = vitesse (10.0f);
    tout.transposeDemiTons = 3.0f;
    tout.formantDemiTons = 2.0f;
    tout.preserver = false;
    tout.mixPourcent = 80.0f;
    tout.humanizePourcent = 40.0f;

    const auto deuxNotes =
        chanter (corla::voix::Partition().note (57.3, 0.6).souffle (0.1).note (61.6, 0.6), frequence);
    std::vector<float> droite (deuxNotes.size(), 0.0f);
    for (size_t i = echantillon (0.4); i < echantillon (0.7); ++i)
        droite[i] = 0.5f * deuxNotes[i];
    droite[echantillon (1.0)] = 0.3f; // the lone click
    Reglages transpose = vitesse (10.0f);
    transpose.transposeDemiTons = 2.0f;

    struct Cas
    {
        const char* nom;
        std::vector<std::vector<float>> canaux;
        Reglages reglages;
        std::vector<int> morceaux;
        double clicS; // where the last channel's lone click is, seconds; negative without one
    };
    const Cas cas[] = {
        {"mono, every setting", {phrase}, tout, {1, 7, 64, 1000}, -1.0},
        {"stereo, the right channel quiet", {deuxNotes, droite}, transpose, {1, 7, 333}, 1.0},
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        const auto nbCanaux = static_cast<int> (c.canaux.size());
        Moteur reference;
        reference.preparer (frequence, nbCanaux);
        const auto attendu = traiter (reference, c.canaux, c.reglages, 1024);
        // The lone click sounds in the output: the comparison is not between silences.
        if (c.clicS >= 0.0)
        {
            EXPECT_TRUE (
                std::any_of (attendu.canaux.back().begin() + static_cast<long> (echantillon (c.clicS)),
                             attendu.canaux.back().begin() + static_cast<long> (echantillon (c.clicS + 0.05)),
                             [] (float v) { return std::abs (v) > 0.01f; }));
        }
        for (const int morceau : c.morceaux)
        {
            SCOPED_TRACE (morceau);
            Moteur m;
            m.preparer (frequence, nbCanaux);
            const auto res = traiter (m, c.canaux, c.reglages, morceau);
            EXPECT_EQ (res.canaux, attendu.canaux);
            EXPECT_EQ (res.entree, attendu.entree);
            EXPECT_EQ (res.sortie, attendu.sortie);
            EXPECT_EQ (res.note, attendu.note);
        }
    }
}

// A right channel of -0 is not silence to skip: its output is the +0 the grains make of it.
TEST (Moteur, MinusZeroRightChannelComesOutAsPlusZero)
{
    const double frequence = 44100.0;
    const auto x =
        chanter (corla::voix::Partition().note (57.3, 0.6).souffle (0.1).note (61.6, 0.6), frequence);
    Reglages r = vitesse (10.0f);
    r.transposeDemiTons = 2.0f;
    Moteur m;
    m.preparer (frequence, 2);
    const auto res = traiter (m, {x, std::vector<float> (x.size(), -0.0f)}, r);
    EXPECT_TRUE (std::all_of (res.canaux[1].begin(), res.canaux[1].end(),
                              [] (float v) { return v == 0.0f && !std::signbit (v); }));
}

// A stereo track carrying the same voice on both sides is processed as the mono voice is; a block
// with more channels than prepared leaves the extra ones alone; nothing happens before preparation
// or without channels.
TEST (Moteur, ChannelsAndRefusedBlocks)
{
    const double frequence = 48000.0;
    const auto x =
        chanter (corla::voix::Partition().note (57.3, 0.4).fricativeF (0.1).note (52.7, 0.4), frequence);
    Reglages r = vitesse (0.0f);
    r.transposeDemiTons = -2.0f;

    Moteur mono, stereo;
    mono.preparer (frequence, 1);
    stereo.preparer (frequence, 2);
    const auto m = traiter (mono, {x}, r);
    const auto s = traiter (stereo, {x, x}, r);
    EXPECT_EQ (s.canaux[0], m.canaux[0]);
    EXPECT_EQ (s.canaux[1], m.canaux[0]);
    EXPECT_EQ (s.sortie, m.sortie);

    Moteur monoSurStereo;
    monoSurStereo.preparer (frequence, 1);
    const auto ms = traiter (monoSurStereo, {x, x}, r);
    EXPECT_EQ (ms.canaux[0], m.canaux[0]);
    EXPECT_EQ (ms.canaux[1], x);

    std::vector<float> bloc (64, 0.25f);
    float* canaux[1] = {bloc.data()};
    float e[64], so[64], n[64];
    Moteur jamaisPrepare;
    EXPECT_FALSE (jamaisPrepare.traiter (canaux, 1, 64, r, e, so, n));
    EXPECT_FALSE (mono.traiter (canaux, 0, 64, r, e, so, n));
    EXPECT_TRUE (std::all_of (bloc.begin(), bloc.end(), [] (float v) { return v == 0.25f; }));
}

// Non-finite input is silence to the engine: nothing non-finite ever comes out and the voice after
// it is processed normally.
TEST (Moteur, NonFiniteInputIsTakenAsSilence)
{
    const double frequence = 48000.0;
    auto x = chanter (corla::voix::Partition().note (57.3, 0.8), frequence);
    for (size_t i = 20000; i < 20100; ++i)
        x[i] = (i % 2) != 0u ? std::nanf ("") : INFINITY;
    const auto y = traiterMono (frequence, x, vitesse (0.0f));
    EXPECT_TRUE (std::all_of (y.begin(), y.end(), [] (float v) { return std::isfinite (v); }));
    EXPECT_NEAR (hauteurDe (y, frequence, 0.6), 57.0, 0.02);
}

} // namespace
