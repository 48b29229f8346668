/*
 * Checks a synthetic singing voice against the pitch it claims to sing. The tests build a score as
 * a Partition, render it with chanter and compare the signal with the pitch curves and frames
 * returned beside it. Two helpers measure the signal here: normalised autocorrelation for sung
 * notes, zero crossings for noise. A pitch of 0 marks samples and frames that are not sung. The
 * last test writes a small WAV file and checks its bytes.
 */
#include "VoixSynthetique.h"

#include "Hauteur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <numeric>

namespace
{

// Period (in samples, with parabolic refinement) that maximises the normalised autocorrelation of
// x[debut, debut + n) between 0.8 and 1.25 times `periodeAttendue`. Independent of the engine's
// detector on purpose: it checks the voice's truth, not the detector.
double periodeMesuree (const std::vector<float>& x, size_t debut, size_t n, double periodeAttendue)
{
    // Dividing by the energy of both windows keeps a swell in level from favouring some lags.
    // Samples are read up to debut + n + retard, so the signal must run past the window by the
    // longest lag tried, and the window must not be silent, or the quotient is 0/0.
    const auto correlation = [&] (int retard)
    {
        double c = 0.0, e1 = 0.0, e2 = 0.0;
        for (size_t i = debut; i < debut + n; ++i)
        {
            c += double (x[i]) * x[i + retard];
            e1 += double (x[i]) * x[i];
            e2 += double (x[i + retard]) * x[i + retard];
        }
        return c / std::sqrt (e1 * e2);
    };
    int meilleur = 0;
    // Below the [-1, 1] range of a normalised correlation, so the first lag tried replaces it.
    double valeur = -2.0;
    // The range stops short of twice the period, where a periodic signal correlates just as well.
    // For an expected period of 100 samples it tries lags 80 to 126.
    for (int r = int (0.8 * periodeAttendue); r <= int (1.25 * periodeAttendue) + 1; ++r)
        if (const double c = correlation (r); c > valeur)
        {
            valeur = c;
            meilleur = r;
        }
    // Vertex of the parabola through the best lag and its two neighbours. It leans to the higher
    // neighbour: a = 0.8, b = 1.0 and z = 0.9 give 0.5 * -0.1 / -0.3, so 0.17 sample is added.
    const double a = correlation (meilleur - 1), b = valeur, z = correlation (meilleur + 1);
    return meilleur + 0.5 * (a - z) / (a - 2.0 * b + z);
}

// Mean frequency of a noise by its zero-crossing rate.
double frequencePassages (const std::vector<float>& x, size_t debut, size_t fin, double frequenceHz)
{
    int passages = 0;
    for (size_t i = debut + 1; i < fin; ++i)
        passages += (x[i - 1] < 0.0f) != (x[i] < 0.0f);
    // A cycle crosses zero twice, hence the half: 1600 crossings in 3200 samples at 16 kHz make
    // 4000 Hz.
    return 0.5 * passages * frequenceHz / double (fin - debut);
}

TEST (Voix, CleanNoteHasThePitchItsTruthStates)
{
    struct Cas
    {
        double frequenceHz, midi;
    };
    // From an 80 Hz bass to a 1 kHz soprano, at every rate the engine meets.
    const Cas cas[] = {{48000, 39.5}, {44100, 57.3}, {96000, 69.0}, {16000, 76.0}, {48000, 83.2136}};
    // Cycle-to-cycle changes of period and level would blur the one-cent and RMS checks below.
    corla::voix::Voix stable;
    stable.jitter = 0.0;
    stable.shimmer = 0.0;
    for (const Cas& c : cas)
    {
        SCOPED_TRACE (testing::Message() << c.frequenceHz << " Hz, MIDI " << c.midi);
        const corla::voix::Rendu r =
            corla::voix::chanter (corla::voix::Partition().note (c.midi, 1.0), stable, c.frequenceHz);
        ASSERT_EQ (r.signal.size(), size_t (std::llround (c.frequenceHz)));
        // Frames last 10 ms: 480 samples at 48 kHz, 441 at 44.1 kHz, 160 at 16 kHz.
        EXPECT_EQ (r.echantillonsParTrame, std::lround (0.01 * c.frequenceHz));

        const double periode = c.frequenceHz / corla::moteur::frequenceDeMidi (c.midi);
        // The second quarter of the note is clear of the attack, and the lagged reads run on into
        // the third. At 1 kHz and 48 kHz the period is 48 samples and one cent about 0.03 sample,
        // which whole lags could not resolve.
        const double mesuree = periodeMesuree (r.signal, r.signal.size() / 4, r.signal.size() / 4, periode);
        EXPECT_NEAR (1200.0 * std::log2 (periode / mesuree), 0.0, 1.0);

        const size_t milieu = r.trames.size() / 2;
        EXPECT_NEAR (r.trames[milieu], c.midi, 1e-4);
        EXPECT_NEAR (r.tramesEcrites[milieu], c.midi, 1e-4);
        EXPECT_EQ (r.trames.front(), 0.0) << "the first frame is mostly attack fade";
        EXPECT_NEAR (std::sqrt (std::inner_product (r.signal.begin() + r.signal.size() / 4,
                                                    r.signal.begin() + 3 * r.signal.size() / 4,
                                                    r.signal.begin() + r.signal.size() / 4, 0.0) /
                                (r.signal.size() / 2)),
                     0.1, 0.002)
            << "sustained level is the voice's RMS";
    }
}

TEST (Voix, SameSeedSameSamplesOtherSeedOtherSamples)
{
    // Sung notes, a consonant and a breath together, so that the comparison covers both the voiced
    // sound and the noise.
    const corla::voix::Partition p =
        corla::voix::Partition().vibrato (5.5, 40).note (60, 0.4).fricativeS (0.1).souffle (0.2).note (64,
                                                                                                       0.4);
    corla::voix::Voix v;
    const corla::voix::Rendu a = corla::voix::chanter (p, v, 44100);
    const corla::voix::Rendu b = corla::voix::chanter (p, v, 44100);
    EXPECT_EQ (a.signal, b.signal);
    EXPECT_EQ (a.hauteur, b.hauteur);
    v.graine = 2;
    const corla::voix::Rendu c = corla::voix::chanter (p, v, 44100);
    EXPECT_NE (a.signal, c.signal);
    EXPECT_EQ (a.hauteurEcrite, c.hauteurEcrite) << "the seed changes the performance, not the score";
}

TEST (Voix, TruthFollowsVibratoGlidesAndLeaps)
{
    corla::voix::Voix v;
    v.jitter = 0.0;
    // Timeline in seconds: 60 until 0.5, glide to 67 until 1.0, leap to 55 until 1.5, then 55 with
    // vibrato until 2.5. Halfway through the glide, at 0.75, the pitch is 60 + 7 / 2 = 63.5.
    const corla::voix::Partition p =
        corla::voix::Partition().note (60, 0.5).glissando (67, 0.5).saut (55, 0.5).vibrato (5.0, 50.0).note (
            55, 1.0);
    const corla::voix::Rendu r = corla::voix::chanter (p, v, 48000);
    const auto a = [&] (double secondes) { return size_t (secondes * 48000); };

    // Glide: linear in MIDI from the previous note, sample-exact.
    EXPECT_NEAR (r.hauteur[a (0.75)], 63.5, 0.01);
    EXPECT_NEAR (r.hauteurEcrite[a (0.75)], 63.5, 0.01);
    // Leap: the new pitch from the first sample of the note.
    EXPECT_NEAR (r.hauteur[a (1.0)], 55.0, 1e-3);

    // Vibrato: +/- 50 cents around the written pitch, which itself stays put.
    float bas = 99.0f, haut = 0.0f;
    // These 0.8 s stay 0.1 s inside the vibrato note and hold four cycles at 5 Hz, so both
    // extremes are reached.
    for (size_t i = a (1.6); i < a (2.4); ++i)
    {
        bas = std::min (bas, r.hauteur[i]);
        haut = std::max (haut, r.hauteur[i]);
        ASSERT_FLOAT_EQ (r.hauteurEcrite[i], 55.0f);
    }
    EXPECT_NEAR (haut, 55.5, 0.01);
    EXPECT_NEAR (bas, 54.5, 0.01);
    // The measured pitch over one vibrato cycle averages to the written note.
    const double periode = 48000.0 / corla::moteur::frequenceDeMidi (55.0);
    // The 0.2 s window is exactly one cycle at 5 Hz, so the swings above and below the note cancel
    // out. Part of a cycle would pull the result to one side.
    EXPECT_NEAR (1200.0 * std::log2 (periode / periodeMesuree (r.signal, a (2.0), a (0.2), periode)), 0.0,
                 3.0);
}

TEST (Voix, ConsonantsBreathsAndSilenceAreUnsungNoise)
{
    // In seconds, the S ends at 0.3, the F at 0.6, the plosive at 0.65, the breath at 1.15 and the
    // silence at 1.35. The windows measured below are placed inside these spans.
    const corla::voix::Partition p =
        corla::voix::Partition().fricativeS (0.3).fricativeF (0.3).plosive (0.05).souffle (0.5).silence (0.2);
    for (double fs : {16000.0, 48000.0})
    {
        SCOPED_TRACE (fs);
        const corla::voix::Rendu r = corla::voix::chanter (p, corla::voix::Voix(), fs);
        for (size_t i = 0; i < r.signal.size(); ++i)
            ASSERT_EQ (r.hauteur[i], 0.0f) << "sample " << i;
        for (double t : r.trames)
            ASSERT_EQ (t, 0.0);
        // Fricatives live above 3 kHz.
        EXPECT_GT (frequencePassages (r.signal, size_t (0.05 * fs), size_t (0.25 * fs), fs), 4000.0);
        EXPECT_GT (frequencePassages (r.signal, size_t (0.35 * fs), size_t (0.55 * fs), fs), 3000.0);
        // Breath is soft, silence is digital zero.
        double energie = 0.0;
        for (size_t i = size_t (0.75 * fs); i < size_t (1.05 * fs); ++i)
            energie += double (r.signal[i]) * r.signal[i];
        EXPECT_LT (std::sqrt (energie / (0.3 * fs)), 0.03);
        // The upper bound alone would also pass for a breath rendered as silence.
        EXPECT_GT (energie, 0.0);
        // Rounded, because a product a hair below a whole number would truncate to the last sample
        // of the breath.
        for (size_t i = size_t (std::lround (1.15 * fs)); i < r.signal.size(); ++i)
            ASSERT_EQ (r.signal[i], 0.0f);
    }
}

TEST (Voix, WavFileHasTheRiffLayout)
{
    const std::string chemin = testing::TempDir() + "voix_essai.wav";
    const std::vector<float> gauche = {0.0f, 1.0f, -1.0f}, droite = {0.5f, 2.0f, -0.25f};
    ASSERT_TRUE (corla::voix::ecrireWav (chemin, {gauche, droite}, 48000, 24));
    std::ifstream f (chemin, std::ios::binary);
    const std::vector<unsigned char> o ((std::istreambuf_iterator<char> (f)),
                                        std::istreambuf_iterator<char>());
    // Deleted before the first check on the content, so a failed assertion leaves no file behind.
    std::remove (chemin.c_str());
    ASSERT_EQ (o.size(), 44u + 3 * 2 * 3);
    // Reads n bytes as a little-endian number, from the highest byte down: 00 00 E0 gives
    // 0xE00000.
    const auto mot = [&] (size_t i, int n)
    {
        uint32_t v = 0;
        for (int k = n - 1; k >= 0; --k)
            v = (v << 8) | o[i + k];
        return v;
    };
    EXPECT_EQ (std::string (o.begin(), o.begin() + 4), "RIFF");
    // The RIFF size leaves out the first 8 bytes of the file: 44 + 18 - 8 = 54.
    EXPECT_EQ (mot (4, 4), 36u + 18u);
    EXPECT_EQ (mot (22, 2), 2u);         // channels
    EXPECT_EQ (mot (24, 4), 48000u);     // rate
    EXPECT_EQ (mot (28, 4), 48000u * 6); // bytes per second
    EXPECT_EQ (mot (34, 2), 24u);
    EXPECT_EQ (mot (40, 4), 18u);
    // A frame takes 6 bytes, 3 per channel, so the right sample of the second frame starts at 6 +
    // 3 = 9.
    EXPECT_EQ (mot (44 + 9, 3), 0x7FFFFFu);      // second frame, right channel clipped to +1
    EXPECT_EQ (mot (44 + 12 + 3, 3), 0xE00000u); // -0.25, two's complement

    EXPECT_FALSE (corla::voix::ecrireWav (chemin, {gauche, {0.0f}}, 48000, 16))
        << "channels of unequal length";
    EXPECT_FALSE (corla::voix::ecrireWav (chemin, {gauche}, 48000, 20));
}

} // namespace
