#include "Reduction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace
{

struct Point
{
    float entree, sortie, cible;
};

Point point (const corla::Historique& h, int32_t index)
{
    const auto i = static_cast<size_t> (index & (corla::Historique::taille - 1));
    return {h.hauteurEntree[i].load(), h.hauteurSortie[i].load(), h.noteCible[i].load()};
}

// n samples of per-sample values, published one sample at a time as the engine would, then reduced.
void reduire (corla::Reduction& r, const float* d, const float* o, const float* t, int n,
              corla::Historique& h)
{
    corla::moteur::Moteur::Publication p;
    for (int i = 0; i < n; ++i)
        p.ajouter (i + 1, d[i], o[i], t[i]);
    r.reduire (p, h);
}

TEST (Reduction, APointIsVoicedOnlyWhenMoreThanHalfItsSamplesAre)
{
    struct Cas
    {
        const char* nom;
        std::vector<float> d, o, t;
        Point attendu;
    };
    const std::vector<Cas> cas = {
        {"exactly half voiced", {60, 0, 62, 0}, {60, 0, 62, 0}, {60, 0, 62, 0}, {0, 0, 0}},
        {"three of four", {60, 61, 0, 62}, {60, 60, 0, 63}, {60, 61, 0, 0}, {61, 61, 0}},
        {"last voiced target kept", {57, 57.5f, 58, 0}, {57, 57, 57, 0}, {57, 57, 58, 0}, {57.5f, 57, 58}},
        {"silence", {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0}},
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        corla::Historique h;
        corla::Reduction r;
        r.pas = 4;
        // Split across two calls: a point may straddle engine chunks.
        reduire (r, c.d.data(), c.o.data(), c.t.data(), 1, h);
        EXPECT_EQ (h.position.load(), 0);
        reduire (r, c.d.data() + 1, c.o.data() + 1, c.t.data() + 1, 3, h);
        ASSERT_EQ (h.position.load(), 1);
        const auto p = point (h, 0);
        EXPECT_FLOAT_EQ (p.entree, c.attendu.entree);
        EXPECT_FLOAT_EQ (p.sortie, c.attendu.sortie);
        EXPECT_FLOAT_EQ (p.cible, c.attendu.cible);
    }
}

TEST (Reduction, BlockTotalsFeedTheMeasurements)
{
    corla::Historique h;
    corla::Reduction r;
    r.pas = 480;
    const float d[] = {60.0f, 60.5f, 0.0f, 61.0f};
    const float o[] = {60.0f, 60.0f, 0.0f, 61.25f};
    const float t[] = {60.0f, 0.0f, 0.0f, 61.0f};
    reduire (r, d, o, t, 4, h);
    EXPECT_EQ (r.totaux.voises, 3);
    EXPECT_DOUBLE_EQ (r.totaux.hauteur, 181.5);
    EXPECT_DOUBLE_EQ (r.totaux.correction, 75.0); // |o - d| in cents: 0 + 50 + 25
    EXPECT_DOUBLE_EQ (r.totaux.ecart, 0.0);       // the voiced sample without a target adds nothing
    EXPECT_EQ (h.position.load(), 0);
}

// As for the target below, a run ends where the detected or the output pitch steps: 11 voiced samples,
// one value stepping after the first k.
TEST (Reduction, ARunAlsoEndsWhereTheDetectedOrOutputPitchChanges)
{
    for (int valeur = 0; valeur < 2; ++valeur)
        for (int k = 1; k <= 10; ++k)
        {
            SCOPED_TRACE (testing::Message() << "value " << valeur << ", step after " << k);
            std::vector<float> d (11, 60.0f), o (11, 60.0f), t (11, 60.0f);
            auto& change = valeur == 0 ? d : o;
            std::fill (change.begin() + k, change.end(), 61.0f);
            corla::Historique h;
            corla::Reduction r;
            reduire (r, d.data(), o.data(), t.data(), 11, h);
            const double apres = 11 - k;
            EXPECT_EQ (r.totaux.hauteur, 11 * 60.0 + (valeur == 0 ? apres : 0.0));
            EXPECT_EQ (r.totaux.correction, 100.0 * apres);
            EXPECT_EQ (r.totaux.ecart, valeur == 0 ? 100.0 * apres : 0.0);
        }
}

// Runs of equal values, as the engine publishes them, across point ends and two calls: 300 samples at
// 60, 200 unvoiced, 500 at 62 sung 50 cents sharp of their output and target.
TEST (Reduction, RunsAreSplitAtPointEnds)
{
    std::vector<float> d (300, 60.0f), o (300, 60.0f), t (300, 60.0f);
    d.resize (500, 0.0f);
    o.resize (500, 0.0f);
    t.resize (500, 0.0f);
    d.resize (1000, 62.5f);
    o.resize (1000, 62.0f);
    t.resize (1000, 62.0f);
    corla::Historique h;
    corla::Reduction r;
    r.pas = 480;
    reduire (r, d.data(), o.data(), t.data(), 250, h);
    reduire (r, d.data() + 250, o.data() + 250, t.data() + 250, 750, h);
    ASSERT_EQ (h.position.load(), 2);
    const auto premier = point (h, 0), second = point (h, 1);
    EXPECT_EQ (premier.entree, 60.0f);
    EXPECT_EQ (premier.cible, 60.0f);
    // 460 voiced samples of 480, all at 62.5.
    EXPECT_EQ (second.entree, 62.5f);
    EXPECT_EQ (second.sortie, 62.0f);
    EXPECT_EQ (r.voises, 40);
    EXPECT_EQ (r.echantillons, 40);
    EXPECT_EQ (r.totaux.voises, 800);
    EXPECT_DOUBLE_EQ (r.totaux.hauteur, 500 * 62.5 + 300 * 60.0);
    EXPECT_DOUBLE_EQ (r.totaux.correction, 500 * 50.0);
    EXPECT_DOUBLE_EQ (r.totaux.ecart, 500 * 50.0);
}

// A run ends where any one of the three values changes, wherever that falls: the target alone, one
// sample after another.
TEST (Reduction, ARunEndsWhereAnyValueChanges)
{
    for (const int changement : {1, 2, 3, 4, 5, 6, 7, 8, 9, 301})
    {
        SCOPED_TRACE (changement);
        const std::vector<float> d (400, 62.5f), o (400, 62.0f);
        std::vector<float> t (static_cast<size_t> (changement), 62.0f);
        t.resize (400, 64.0f);
        corla::Historique h;
        corla::Reduction r;
        r.pas = 480;
        reduire (r, d.data(), o.data(), t.data(), 400, h);
        EXPECT_EQ (r.totaux.voises, 400);
        EXPECT_DOUBLE_EQ (r.totaux.ecart, changement * 50.0 + (400 - changement) * 150.0);
        EXPECT_EQ (r.derniereCible, 64.0f);
    }
}

TEST (Reduction, CounterWrapKeepsTheIndexSequence)
{
    corla::Historique h;
    h.position = std::numeric_limits<int32_t>::max() - 1;
    for (int i = 0; i < 3; ++i)
        h.ecrire (static_cast<float> (60 + i), 0.0f, 0.0f);
    // max - 1 and max are indices 1022 and 1023; the counter then jumps to 1024, index 0.
    EXPECT_EQ (h.position.load(), 1025);
    EXPECT_EQ (h.hauteurEntree[1022].load(), 60.0f);
    EXPECT_EQ (h.hauteurEntree[1023].load(), 61.0f);
    EXPECT_EQ (h.hauteurEntree[0].load(), 62.0f);
}

} // namespace
