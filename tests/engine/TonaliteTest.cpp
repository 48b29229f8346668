#include "Tonalite.h"
#include "Detecteur.h"
#include "Gammes.h"
#include "MesuresTonalite.h"
#include "VoixSynthetique.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace
{

using corla::moteur::Histogramme;
using corla::moteur::Tonalite;
using corla::rapports::EPARS;
using corla::rapports::Forme;
using corla::rapports::Interpretation;
using corla::rapports::interpreter;
using corla::rapports::melodieDans;
using corla::rapports::tonaliteDuSignal;

// Exact values for a profile with a single pitch class: (centred rating of the tonic) /
// sqrt(11/12 x sum of squares), since the centred one-class profile has 11/12 of its square on the tonic.
const double unSeulMajeur = (0.748 - 4.246 / 12.0) / std::sqrt (11.0 / 12.0 * 0.7945576666666666);
const double unSeulMineur = (0.712 - 4.183 / 12.0) / std::sqrt (11.0 / 12.0 * 0.7398049166666666);

bool estVide (const Histogramme& h)
{
    for (double c : h.cases)
        if (c != 0.0)
            return false;
    return h.sommeCos == 0.0 && h.sommeSin == 0.0 && h.dureeVoisee == 0.0;
}

std::vector<float> chanterMelodie (Forme forme, double tonique, bool mineur, double frequenceHz,
                                   const corla::voix::Voix& v, double decalageCents = 0.0)
{
    const corla::voix::Partition p = corla::voix::Partition().vibrato (5.5, 35.0).melodie (
        melodieDans (forme, tonique, mineur), decalageCents);
    return corla::voix::chanter (p, v, frequenceHz).signal;
}

TEST (Tonalite, KeyProfilesAreCentredWithTheirStatedSumsOfSquares)
{
    double somme = 0.0, carres = 0.0;
    for (double p : corla::moteur::PROFIL_MAJEUR)
    {
        somme += p;
        carres += p * p;
    }
    EXPECT_NEAR (somme, 0.0, 1e-12);
    EXPECT_NEAR (carres, 0.7945576666666666, 1e-12);
    EXPECT_NEAR (corla::moteur::PROFIL_MAJEUR[0], 0.748 - 4.246 / 12.0, 1e-12);
    EXPECT_NEAR (corla::moteur::PROFIL_MAJEUR[7], 0.715 - 4.246 / 12.0, 1e-12);

    somme = carres = 0.0;
    for (double p : corla::moteur::PROFIL_MINEUR)
    {
        somme += p;
        carres += p * p;
    }
    EXPECT_NEAR (somme, 0.0, 1e-12);
    EXPECT_NEAR (carres, 0.7398049166666666, 1e-12);
    EXPECT_NEAR (corla::moteur::PROFIL_MINEUR[3], 0.618 - 4.183 / 12.0, 1e-12);
}

TEST (Tonalite, UnusableInputGivesAnEmptyHistogramAndNoKey)
{
    const std::vector<float> son (48000, 0.1f);
    const std::vector<float> nonFinis (48000, std::numeric_limits<float>::quiet_NaN());
    struct Cas
    {
        const char* nom;
        const float* x;
        size_t n;
        double frequenceHz;
    };
    const Cas cas[] = {
        {"null pointer", nullptr, 48000, 48000.0},
        {"no samples", son.data(), 0, 48000.0},
        {"rate 0", son.data(), son.size(), 0.0},
        {"negative rate", son.data(), son.size(), -44100.0},
        {"NaN rate", son.data(), son.size(), std::nan ("")},
        {"only NaN samples", nonFinis.data(), nonFinis.size(), 48000.0},
    };
    for (const Cas& c : cas)
    {
        SCOPED_TRACE (c.nom);
        const Histogramme h = corla::moteur::histogrammeDe (c.x, c.n, c.frequenceHz);
        EXPECT_TRUE (estVide (h));
        const Tonalite t = corla::moteur::tonaliteDe (h);
        EXPECT_FALSE (t.trouvee);
        EXPECT_EQ (t.duree, 0.0);
    }
}

TEST (Tonalite, HistogramCountsSteadyVoicedFramesByClarity)
{
    // Ten detached notes: the first two frames of every voiced run are still settling and stay out, and
    // each frame counts for its clarity, not for its duration alone.
    corla::voix::Partition p;
    for (int i = 0; i < 10; ++i)
        p.note (60 + 2 * (i % 4), 0.25).fricativeS (0.05).silence (0.05);
    const double fs = 44100.0;
    const std::vector<float> x = corla::voix::chanter (p, corla::voix::Voix(), fs).signal;

    corla::moteur::Detecteur d;
    d.preparer (fs);
    const double trameS = double (d.facteurDecimation()) * d.pasTrames() / fs;
    int trames = 0, debutsDeNote = 0;
    double clartes = 0.0;
    for (float e : x)
        if (d.pousser (e) && d.estVoise())
        {
            debutsDeNote += d.suiteVoisee() == 1;
            if (d.suiteVoisee() >= 3)
            {
                ++trames;
                clartes += d.clarteTrouvee();
            }
        }
    ASSERT_GE (debutsDeNote, 10);

    const Histogramme h = corla::moteur::histogrammeDe (x.data(), x.size(), fs);
    EXPECT_NEAR (h.dureeVoisee, trames * trameS, 1e-9);
    double total = 0.0;
    for (double c : h.cases)
        total += c;
    EXPECT_NEAR (total, clartes * trameS, 1e-9);
    EXPECT_LT (total, 0.999 * h.dureeVoisee) << "clarity below 1 must lower the weight";
    // In tune: the tuning phasors of all frames point nearly the same way, each as long as its weight.
    EXPECT_GT (std::hypot (h.sommeCos, h.sommeSin), 0.9 * total);
    EXPECT_LE (std::hypot (h.sommeCos, h.sommeSin), total * (1.0 + 1e-12));
}

TEST (Tonalite, NeedsOneAndAHalfSecondsOfVoicing)
{
    Histogramme h;
    h.cases[0] = 1.0;
    h.dureeVoisee = 1.4999;
    EXPECT_FALSE (corla::moteur::tonaliteDe (h).trouvee);
    EXPECT_DOUBLE_EQ (corla::moteur::tonaliteDe (h).duree, 1.4999);
    h.dureeVoisee = 1.5;
    EXPECT_TRUE (corla::moteur::tonaliteDe (h).trouvee);

    // Three seconds of mostly consonants and breath, sung syllables only here and there: some voiced
    // frames are counted, not enough to name a key.
    corla::voix::Partition parole;
    for (int i = 0; i < 6; ++i)
        parole.fricativeS (0.12).note (57 + i % 3, 0.16).plosive (0.04).souffle (0.1).fricativeF (0.08);
    const corla::voix::Rendu r = corla::voix::chanter (parole, corla::voix::Voix(), 48000.0);
    ASSERT_GE (r.signal.size(), size_t (3 * 48000));
    const Histogramme hp = corla::moteur::histogrammeDe (r.signal.data(), r.signal.size(), 48000.0);
    EXPECT_GT (hp.dureeVoisee, 0.2);
    const Tonalite tp = corla::moteur::tonaliteDe (hp);
    EXPECT_FALSE (tp.trouvee);
    EXPECT_DOUBLE_EQ (tp.duree, hp.dureeVoisee);
}

TEST (Tonalite, FoldRemovesTheSingersOffsetAcrossTheOctaveEdge)
{
    struct Cas
    {
        const char* nom;
        double decalageCents;
        int cases[3];   // filled bins, 10 cents each above C, weights 3, 1, 2
        int classes[3]; // the pitch classes they must land in
    };
    const Cas cas[] = {
        {"30 cents sharp", 30.0, {3, 43, 73}, {0, 4, 7}},
        {"45 cents flat, C sung at the top of the octave", -45.0, {116, 36, 66}, {0, 4, 7}},
        {"in tune", 0.0, {0, 40, 70}, {0, 4, 7}},
    };
    const double poids[3] = {3.0, 1.0, 2.0};
    for (const Cas& c : cas)
    {
        SCOPED_TRACE (c.nom);
        Histogramme h;
        h.dureeVoisee = 3.0;
        // Every note sung with the same offset: the tuning phasors are as long as the weights (6).
        const double angle = 2.0 * 3.141592653589793 * c.decalageCents / 100.0;
        h.sommeCos = 6.0 * std::cos (angle);
        h.sommeSin = 6.0 * std::sin (angle);
        for (int i = 0; i < 3; ++i)
            h.cases[c.cases[i]] = poids[i];
        const Tonalite t = corla::moteur::tonaliteDe (h);
        ASSERT_TRUE (t.trouvee);
        EXPECT_NEAR (t.decalage, c.decalageCents, 1e-9);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (t.profil[c.classes[i]], poids[i]) << "class " << c.classes[i];
        double total = 0.0;
        for (double p : t.profil)
            total += p;
        EXPECT_EQ (total, 6.0) << "nothing lands in another class";
    }
}

TEST (Tonalite, TiesGoToTheSmallerTonicThenToMajor)
{
    // D and G# equally: every key correlates exactly as the key a tritone away; C minor (D its second,
    // G# its sixth) and F# minor (the other way round) are best, and C is the smaller tonic.
    Histogramme triton;
    triton.dureeVoisee = 2.0;
    triton.cases[20] = triton.cases[80] = 1.0;
    const Tonalite t = corla::moteur::tonaliteDe (triton);
    EXPECT_EQ (t.tonique, 0);
    EXPECT_TRUE (t.mineur);

    // All classes equal: every correlation is 0, so the very first candidate, C major, stays.
    Histogramme plat;
    plat.dureeVoisee = 2.0;
    for (int i = 0; i < 120; i += 10)
        plat.cases[i] = 0.5;
    const Tonalite u = corla::moteur::tonaliteDe (plat);
    EXPECT_TRUE (u.trouvee);
    EXPECT_EQ (u.tonique, 0);
    EXPECT_FALSE (u.mineur);
    EXPECT_EQ (u.correlation, 0.0);
    EXPECT_EQ (u.confiance, 0.0);
}

TEST (Tonalite, MarginIgnoresTheRelativeKey)
{
    // The notes of C major, with much of A: C major 0.803, A minor (same notes) 0.725, F major next at
    // 0.653. The margin is measured against F major, not against the relative key.
    const double poids[12] = {5, 0, 1, 0, 2, 1, 0, 2, 0, 3, 0, 2};
    Histogramme h;
    h.dureeVoisee = 4.0;
    for (int k = 0; k < 12; ++k)
        h.cases[10 * k] = poids[k];
    const auto pearson = [&] (int tonique, bool mineur)
    {
        const auto& profil = mineur ? corla::moteur::PROFIL_MINEUR : corla::moteur::PROFIL_MAJEUR;
        double moyenne = 0.0;
        for (double p : poids)
            moyenne += p / 12.0;
        double produit = 0.0, carres = 0.0, carresProfil = 0.0;
        for (int k = 0; k < 12; ++k)
        {
            const double x = poids[(tonique + k) % 12] - moyenne;
            produit += x * profil[k];
            carres += x * x;
            carresProfil += profil[k] * profil[k];
        }
        return produit / std::sqrt (carres * carresProfil);
    };
    const Tonalite t = corla::moteur::tonaliteDe (h);
    ASSERT_TRUE (t.trouvee);
    EXPECT_EQ (t.tonique, 0);
    EXPECT_FALSE (t.mineur);
    EXPECT_NEAR (t.correlation, pearson (0, false), 1e-12);
    const double relative = pearson (9, true);
    double autre = -2.0; // best key with another note set
    for (int j = 0; j < 12; ++j)
    {
        if (j != 0)
            autre = std::max (autre, pearson (j, false));
        if (j != 9)
            autre = std::max (autre, pearson (j, true));
    }
    ASSERT_GT (relative, autre) << "the relative key must be the runner-up for this case to mean anything";
    EXPECT_NEAR (t.marge, t.correlation - autre, 1e-12);
}

TEST (Tonalite, HeldNoteIsAMajorTonicWithAlmostNoMargin)
{
    // Sung A3 with vibrato: only one pitch class. By the profiles alone it would be the fifth of D minor;
    // held, it leans to the keys on A, where major edges out minor.
    const corla::voix::Rendu r = corla::voix::chanter (
        corla::voix::Partition().vibrato (5.0, 30.0).note (57.0, 4.0), corla::voix::Voix(), 44100.0);
    const Tonalite t = tonaliteDuSignal (r.signal, 44100.0);
    ASSERT_TRUE (t.trouvee);
    int classes = 0;
    for (double p : t.profil)
        classes += p > 0.0;
    EXPECT_EQ (classes, 1);
    EXPECT_EQ (t.tonique, 9);
    EXPECT_FALSE (t.mineur);
    EXPECT_NEAR (t.correlation, unSeulMajeur, 1e-12);
    EXPECT_NEAR (t.correlation, 0.4619, 5e-5);
    EXPECT_NEAR (unSeulMineur, 0.4413, 5e-5);
    EXPECT_NEAR (t.marge, unSeulMajeur - unSeulMineur, 1e-12);
    EXPECT_LT (t.confiance, 0.05);
    EXPECT_GT (t.duree, 3.5);
}

TEST (Tonalite, SungMelodiesGiveTheirKey)
{
    struct Cas
    {
        Forme forme;
        double tonique; // MIDI note of the tonic as sung
        bool mineur;
        double frequenceHz;
        double formants; // 1.15 for a female voice
    };
    const Cas cas[] = {
        {Forme::Gamme, 60, false, 48000, 1.0},        {Forme::Gamme, 55, false, 44100, 1.0},
        {Forme::Gamme, 63, false, 96000, 1.0},        {Forme::Gamme, 70, false, 48000, 1.15},
        {Forme::Gamme, 44, false, 44100, 1.0},        {Forme::Gamme, 74, false, 16000, 1.15},
        {Forme::Gamme, 57, true, 48000, 1.0},         {Forme::Gamme, 64, true, 44100, 1.0},
        {Forme::Gamme, 54, true, 16000, 1.0},         {Forme::Gamme, 72, true, 48000, 1.15},
        {Forme::Gamme, 47, true, 96000, 1.0},         {Forme::Gamme, 65, true, 44100, 1.15},
        {Forme::FrereJacques, 53, false, 48000, 1.0}, {Forme::FrereJacques, 69, false, 44100, 1.15},
        {Forme::FrereJacques, 62, true, 44100, 1.0},  {Forme::FrereJacques, 55, true, 96000, 1.0},
        {Forme::FrereJacques, 73, true, 48000, 1.15}, {Forme::ClairDeLune, 67, false, 48000, 1.15},
        {Forme::ClairDeLune, 48, false, 16000, 1.0},  {Forme::ClairDeLune, 61, false, 44100, 1.0},
        {Forme::SurLaSixte, 48, false, 48000, 1.0},   {Forme::SurLaSixte, 55, false, 44100, 1.15},
    };
    const char* const formes[] = {"scale", "Frere Jacques", "Clair de lune", "on the sixth"};
    std::printf ("%-13s %-9s %6s %-9s %-8s %6s %6s %6s %7s %5s\n", "melody", "expected", "rate", "found",
                 "verdict", "corr", "marge", "conf", "cents", "s");
    int justes = 0, relatives = 0;
    for (const Cas& c : cas)
    {
        corla::voix::Voix v;
        v.facteurFormants = c.formants;
        v.graine = uint64_t (c.tonique);
        const Tonalite t =
            tonaliteDuSignal (chanterMelodie (c.forme, c.tonique, c.mineur, c.frequenceHz, v), c.frequenceHz);
        Tonalite attendue;
        attendue.tonique = int (c.tonique) % 12;
        attendue.mineur = c.mineur;
        const std::string nom = corla::moteur::nomTonalite (attendue);
        SCOPED_TRACE (nom + " at " + std::to_string (int (c.frequenceHz)));
        ASSERT_TRUE (t.trouvee);

        const bool juste = t.tonique == attendue.tonique && t.mineur == c.mineur;
        const bool relative = !juste && corla::moteur::masqueGamme (t.tonique, t.mineur ? 2 : 1) ==
                                            corla::moteur::masqueGamme (attendue.tonique, c.mineur ? 2 : 1);
        justes += juste;
        relatives += relative;
        std::printf ("%-13s %-9s %6d %-9s %-8s %6.3f %6.3f %6.3f %7.1f %5.2f\n", formes[int (c.forme)],
                     nom.c_str(), int (c.frequenceHz), corla::moteur::nomTonalite (t).c_str(),
                     juste ? "right" : (relative ? "relative" : "WRONG"), t.correlation, t.marge, t.confiance,
                     t.decalage, t.duree);
        EXPECT_TRUE (juste || relative) << "found " << corla::moteur::nomTonalite (t);
        EXPECT_NEAR (t.decalage, 0.0, 5.0);
        EXPECT_GT (t.confiance, 0.3);
    }
    std::printf ("%d right, %d relative, %d wrong\n", justes, relatives,
                 int (std::size (cas)) - justes - relatives);
}

// The first 6 s of well-known tunes, each on two tonics: a short excerpt often leaves out a degree, and
// the profiles of how much each note is heard in probe-tone tests took half of them for a neighbouring
// key (50 % exact, mostly the dominant or subdominant). Held notes at the centre of the vibrato and the
// profiles of how often each degree sounds in tonal music read most of them.
TEST (Tonalite, ShortExcerptsOfKnownTunesGiveTheirKey)
{
    const Interpretation chante{"in tune, vibrato +/-35", {0.0}, 35.0};
    constexpr double toniques[] = {45.0, 50.0, 53.0, 57.0, 60.0, 64.0, 67.0};
    const auto& airs = corla::rapports::airsConnus();
    int exactes = 0, total = 0;
    for (size_t i = 0; i < airs.size(); ++i)
        for (size_t j = 0; j < 2; ++j)
        {
            const double tonique = toniques[(2 * i + j) % std::size (toniques)];
            const Tonalite t =
                tonaliteDuSignal (corla::rapports::chanterAir (airs[i], tonique, chante), 48000.0);
            ++total;
            exactes +=
                t.trouvee && t.tonique == static_cast<int> (tonique) % 12 && t.mineur == airs[i].mineur;
        }
    EXPECT_GE (exactes, 0.85 * total) << exactes << " of " << total;
}

TEST (Tonalite, OutOfTuneSingerKeepsTheKeyAndReportsTheOffset)
{
    const corla::voix::Voix v;
    const Tonalite juste = tonaliteDuSignal (chanterMelodie (Forme::Gamme, 60, false, 48000, v), 48000);
    ASSERT_TRUE (juste.trouvee);
    EXPECT_NEAR (juste.decalage, 0.0, 3.0);
    EXPECT_EQ (juste.tonique, 0);
    EXPECT_FALSE (juste.mineur);
    double sommeJuste = 0.0;
    for (double p : juste.profil)
        sommeJuste += p;

    // The same performance 30 cents sharp, or 45 cents flat (its C then lies at the top of the octave,
    // closer to B): the offset is measured and the folded profile matches class by class.
    for (double decalageCents : {30.0, -45.0})
    {
        SCOPED_TRACE (decalageCents);
        const Tonalite t =
            tonaliteDuSignal (chanterMelodie (Forme::Gamme, 60, false, 48000, v, decalageCents), 48000);
        ASSERT_TRUE (t.trouvee);
        EXPECT_NEAR (t.decalage, decalageCents, 3.0);
        EXPECT_EQ (t.tonique, juste.tonique);
        EXPECT_EQ (t.mineur, juste.mineur);
        double somme = 0.0;
        for (double p : t.profil)
            somme += p;
        for (int k = 0; k < 12; ++k)
            EXPECT_NEAR (t.profil[k] / somme, juste.profil[k] / sommeJuste, 0.01) << "class " << k;
        EXPECT_NEAR (t.correlation, juste.correlation, 0.01);
    }
}

// Notes that scatter around the semitones have no overall offset: their circular mean points anywhere
// and, removed, folds whole notes a semitone away. They are folded where they lie, and no offset is
// reported.
TEST (Tonalite, ScatteredTuningIsFoldedWithoutOffset)
{
    struct Cas
    {
        Forme forme;
        double tonique;
        bool mineur;
    };
    const Cas cas[] = {
        {Forme::Gamme, 57, true},
        {Forme::FrereJacques, 50, false},
        {Forme::Gamme, 62, false},
    };
    const Interpretation epars{"scattered", EPARS, 25.0};
    for (const Cas& c : cas)
    {
        Tonalite attendue;
        attendue.tonique = static_cast<int> (c.tonique) % 12;
        attendue.mineur = c.mineur;
        SCOPED_TRACE (corla::moteur::nomTonalite (attendue));
        const Tonalite t = tonaliteDuSignal (interpreter (c.forme, c.tonique, c.mineur, epars), 48000.0);
        ASSERT_TRUE (t.trouvee);
        EXPECT_EQ (corla::moteur::nomTonalite (t), corla::moteur::nomTonalite (attendue));
        EXPECT_EQ (t.decalage, 0.0);
    }

    // The rule on its own: C, E and G sung 60 cents flat (weights 3, 1, 2) by a singer whose phasors
    // point 45 cents flat. When they agree (resultant at least half the weight) the offset is removed
    // and the notes land on C, E and G; below that they are folded where they lie, on B, D# and F#.
    Histogramme h;
    h.dureeVoisee = 3.0;
    h.cases[114] = 3.0;
    h.cases[34] = 1.0;
    h.cases[64] = 2.0;
    for (const double longueur : {6.0, 3.0, 2.9})
    {
        SCOPED_TRACE (longueur);
        const double angle = -2.0 * 3.141592653589793 * 0.45;
        h.sommeCos = longueur * std::cos (angle);
        h.sommeSin = longueur * std::sin (angle);
        const Tonalite u = corla::moteur::tonaliteDe (h);
        const bool accordee = longueur >= 3.0;
        EXPECT_NEAR (u.decalage, accordee ? -45.0 : 0.0, 1e-9);
        const int classes[3] = {accordee ? 0 : 11, accordee ? 4 : 3, accordee ? 7 : 6};
        EXPECT_EQ (u.profil[classes[0]], 3.0);
        EXPECT_EQ (u.profil[classes[1]], 1.0);
        EXPECT_EQ (u.profil[classes[2]], 2.0);
    }
}

TEST (Tonalite, NamesClampTheTonic)
{
    struct Cas
    {
        int tonique;
        bool mineur;
        const char* nom;
    };
    const Cas cas[] = {{3, true, "Eb Minor"}, {15, false, "B Major"}, {15, true, "B Minor"},
                       {0, false, "C Major"}, {-4, true, "C Minor"},  {9, false, "A Major"}};
    for (const Cas& c : cas)
    {
        Tonalite t;
        t.tonique = c.tonique;
        t.mineur = c.mineur;
        EXPECT_EQ (corla::moteur::nomTonalite (t), c.nom) << c.tonique;
    }
}

} // namespace
