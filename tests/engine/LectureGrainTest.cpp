// Each reading path of a grain against the reading written one sample at a time in plain scalar code: bit
// for bit where the path forms the coefficients as the definition does, within a bound where it reads them
// from a table by phase.

#include "LectureGrain.h"
#include "Entree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{

using corla::moteur::Allure;

std::vector<float> aleatoire (size_t n, uint32_t graine)
{
    std::vector<float> v (n);
    for (auto& x : v)
    {
        graine = graine * 1664525u + 1013904223u;
        x = static_cast<float> ((graine >> 8) * (1.0 / 16777216.0) - 0.5);
    }
    return v;
}

// The reading of one output sample at input position x, one tap at a time: at speed 1 or below the 16
// taps from floor(x) - 7, whose table positions are that of the first plus 512 per tap (their offsets
// from x are exact), or the sample itself on a whole position; faster, 2 ceil(8 taux) taps (at most 36)
// at table positions (tap - x) x 512 / taux + 4096, 0 outside the table. The taps are summed as four
// partial sums (tap mod 4) added pairwise, then the taps past the last group of four.
float lire (const std::vector<float>& noyau, const std::vector<float>& anneau, int64_t masque, double x,
            double taux)
{
    const auto tap = [&] (int64_t i) { return anneau[static_cast<size_t> (i & masque)]; };
    const auto interpoler = [&noyau] (double j)
    {
        if (!(j > 0.0 && j < 8192.0))
            return 0.0f;
        const auto e = static_cast<size_t> (j);
        const auto f = static_cast<float> (j - static_cast<double> (e));
        return noyau[e] + (noyau[e + 1] - noyau[e]) * f;
    };
    int64_t premier = 0;
    int nb = 16;
    std::vector<float> coefs (36);
    if (taux <= 1.0)
    {
        premier = static_cast<int64_t> (std::floor (x)) - 7;
        const double decalage = static_cast<double> (premier) - x;
        if (decalage == -7.0)
            return tap (premier + 7);
        const double j = decalage * 512.0 + 4096.0;
        const auto r = static_cast<size_t> (j);
        const auto f = static_cast<float> (j - static_cast<double> (r));
        for (size_t i = 0; i < 16; ++i)
            coefs[i] = noyau[r + 512 * i] + (noyau[r + 1 + 512 * i] - noyau[r + 512 * i]) * f;
    }
    else
    {
        const auto demi = static_cast<int64_t> (std::ceil (8.0 * taux));
        nb = static_cast<int> (std::min<int64_t> (2 * demi, 36));
        premier = static_cast<int64_t> (std::floor (x)) - demi + 1;
        for (int i = 0; i < nb; ++i)
            coefs[static_cast<size_t> (i)] =
                interpoler ((static_cast<double> (premier + i) - x) * (512.0 / taux) + 4096.0);
    }
    float partielles[4] = {};
    const int groupes = nb & ~3;
    for (int i = 0; i < groupes; ++i)
        partielles[i % 4] += coefs[static_cast<size_t> (i)] * tap (premier + i);
    float somme = (partielles[0] + partielles[1]) + (partielles[2] + partielles[3]);
    for (int i = groupes; i < nb; ++i)
        somme += coefs[static_cast<size_t> (i)] * tap (premier + i);
    return somme;
}

// Every path, at positions where its runs hold and where they break, below and above the position from
// which it finds runs by exact differences (2048), on whole and fractional positions, with its taps
// running over the end of the ring, in mono and in stereo. The paths at speeds 1, 1/2 and 2 give the plain
// reading's bits. The others interpolate between two phases of a table: 512 per input sample below speed
// 1, 64 of the stretched kernel above, off by at most (1 / phases)^2 / 8 times the signal's second
// derivative; on white noise up to the kernel's cut-off, the worst case, that stays below -80 dB.
TEST (LectureGrain, EveryPathFollowsThePlainReading)
{
    struct Cas
    {
        const char* nom;
        double taux, position; // the grain's position at its centre
        Allure allure;
    };
    const Cas cas[] = {
        {"speed 1, whole positions", 1.0, 5000.0, Allure::Unitaire},
        {"speed 1", 1.0, 5000.37, Allure::Unitaire},
        {"speed 1, below 2048", 1.0, 300.37, Allure::Unitaire},
        {"speed 1, whole positions below 2048", 1.0, 300.0, Allure::Unitaire},
        {"half speed", 0.5, 6000.25, Allure::Demi},
        {"half speed, every other position whole", 0.5, 6000.0, Allure::Demi},
        {"half speed, below 2048", 0.5, 500.1, Allure::Demi},
        {"speed 0.73", 0.73, 4000.2, Allure::Lente},
        {"speed 0.81, below 2048", 0.81, 200.5, Allure::Lente},
        {"twice the speed", 2.0, 7000.3, Allure::Double},
        {"twice the speed, whole positions", 2.0, 7000.0, Allure::Double},
        {"twice the speed, below 2048", 2.0, 100.6, Allure::Double},
        {"speed 1.37", 1.37, 5000.4, Allure::Rapide},
        {"speed 1.93", 1.93, 3000.9, Allure::Rapide},
    };
    const corla::moteur::NoyauInterpolation noyau;
    corla::moteur::TablesEtirees etirees;
    constexpr int64_t masque = 1023;
    const std::vector<float> anneaux[2] = {aleatoire (masque + 1, 1u), aleatoire (masque + 1, 2u)};
    const auto facteurs = aleatoire (corla::moteur::Entree::tailleMorceau, 3u);
    const int64_t t0 = 123456;
    const double temps = static_cast<double> (t0) + 40.0;
    const int premier = 3, fin = 700;
    for (const Cas& c : cas)
        for (const bool stereo : {false, true})
        {
            SCOPED_TRACE (testing::Message() << c.nom << (stereo ? ", stereo" : ", mono"));
            ASSERT_EQ (corla::moteur::allureDe (c.taux), c.allure);
            corla::moteur::Grain g;
            g.temps = temps;
            g.taux = c.taux;
            g.position = c.position;
            std::vector<float> cumuls[2], attendus[2];
            for (int k = 0; k < 2; ++k)
                cumuls[k] = attendus[k] = std::vector<float> (corla::moteur::Entree::tailleMorceau, 0.25f);
            const corla::moteur::Lecture lecture{noyau,
                                                 etirees,
                                                 {anneaux[0].data(), anneaux[stereo ? 1 : 0].data()},
                                                 stereo,
                                                 masque,
                                                 t0,
                                                 facteurs.data(),
                                                 {cumuls[0].data(), cumuls[1].data()}};
            corla::moteur::lireGrain (g, lecture, premier, fin);
            for (int k = premier; k < fin; ++k)
            {
                const double x = (static_cast<double> (t0 + k) - temps) * c.taux + c.position;
                for (int canal = 0; canal < (stereo ? 2 : 1); ++canal)
                    attendus[canal][static_cast<size_t> (k)] +=
                        facteurs[static_cast<size_t> (k)] *
                        lire (noyau.valeurs(), anneaux[canal], masque, x, c.taux);
            }
            if (c.allure == Allure::Lente || c.allure == Allure::Rapide)
            {
                double ecart = 0.0, energie = 0.0;
                for (int canal = 0; canal < 2; ++canal)
                    for (auto k = static_cast<size_t> (premier); k < static_cast<size_t> (fin); ++k)
                    {
                        ecart += std::pow (cumuls[canal][k] - attendus[canal][k], 2.0);
                        energie += std::pow (attendus[canal][k] - 0.25, 2.0);
                    }
                EXPECT_LT (10.0 * std::log10 (ecart / energie), -80.0);
                continue;
            }
            EXPECT_EQ (cumuls[0], attendus[0]);
            EXPECT_EQ (cumuls[1], attendus[1]);
        }
}

} // namespace
