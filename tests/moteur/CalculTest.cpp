// The vectorised lagged sums must give the plain loops' results bit for bit, in the build chosen for
// this processor as well as in the portable one.

#include "MoteurCalcul.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{

namespace calcul = justesse::calcul;

// Repeatable values in [-0.5, 0.5) from a linear congruential generator whose unsigned arithmetic
// wraps modulo 2^32. The low 8 bits, the least random ones, are dropped; the 24 left over give
// values that a float holds exactly.
template <typename T> std::vector<T> aleatoire (size_t n, uint32_t graine)
{
    std::vector<T> v (n);
    for (auto& x : v)
    {
        graine = graine * 1664525u + 1013904223u;
        x = static_cast<T> ((graine >> 8) * (1.0 / 16777216.0) - 0.5);
    }
    return v;
}

// The reference: one sum per lag k, adding terms in rising j. Floating-point addition depends on
// order, so a kernel can match bit for bit only if it adds each lag's terms in this same order. b
// must hold at least nbJ + nbRetards - 1 values.
template <typename T> std::vector<T> carresSimples (const T* a, const T* b, int32_t nbJ, int32_t nbRetards)
{
    std::vector<T> s (static_cast<size_t> (nbRetards));
    for (int32_t k = 0; k < nbRetards; ++k)
        for (int32_t j = 0; j < nbJ; ++j)
        {
            // Rounded before it is squared and added; fusing the multiply and add on one side only
            // could change the last bits.
            const T e = a[j] - b[j + k];
            s[static_cast<size_t> (k)] += e * e;
        }
    return s;
}

TEST (Calcul, LaggedSquaredDifferencesMatchThePlainLoop)
{
    // Both multiples of 16 and counts that leave a remainder (17 leaves 1, 31 leaves 15, 174
    // leaves 14), so the lags left after full vector blocks are checked too.
    for (const int32_t nbRetards : {16, 17, 31, 32, 33, 160, 174, 231})
    {
        SCOPED_TRACE (nbRetards);
        const auto a = aleatoire<float> (200, 1u),
                   b = aleatoire<float> (200 + static_cast<size_t> (nbRetards), 2u);
        const auto attendu = carresSimples (a.data(), b.data(), 200, nbRetards);
        std::vector<float> choisi (static_cast<size_t> (nbRetards)),
            portable (static_cast<size_t> (nbRetards));
        calcul::noyaux().carresFlottants (a.data(), b.data(), 200, choisi.data(), nbRetards);
        calcul::carresDecales<float, calcul::Flottants4, 4> (a.data(), b.data(), 200, portable.data(),
                                                             nbRetards);
        // Vector equality compares each element without tolerance, so a difference in the last bit
        // fails.
        EXPECT_EQ (choisi, attendu);
        EXPECT_EQ (portable, attendu);
    }
    // The same for doubles, with 9, 11 and 25 leaving 1, 3 and 1 over a multiple of 4.
    for (const int32_t nbRetards : {8, 9, 11, 12, 16, 25})
    {
        SCOPED_TRACE (nbRetards);
        const auto a = aleatoire<double> (500, 3u),
                   b = aleatoire<double> (500 + static_cast<size_t> (nbRetards), 4u);
        const auto attendu = carresSimples (a.data(), b.data(), 500, nbRetards);
        std::vector<double> choisi (static_cast<size_t> (nbRetards)),
            portable (static_cast<size_t> (nbRetards));
        calcul::noyaux().carresDoubles (a.data(), b.data(), 500, choisi.data(), nbRetards);
        calcul::carresDecales<double, calcul::Doubles2, 4> (a.data(), b.data(), 500, portable.data(),
                                                            nbRetards);
        EXPECT_EQ (choisi, attendu);
        EXPECT_EQ (portable, attendu);
    }
}

TEST (Calcul, LaggedCorrelationsMatchThePlainLoop)
{
    // The signal is correlated with itself: the fixed window is samples 0 to 240, the lagged one
    // starts at 210 + k, so the two overlap.
    const int32_t nbI = 241, decalage = 210;
    for (const int32_t nbRetards : {4, 5, 8, 9, 31})
    {
        SCOPED_TRACE (nbRetards);
        const auto y = aleatoire<double> (static_cast<size_t> (nbI + decalage + nbRetards), 5u);
        std::vector<double> produits (static_cast<size_t> (nbRetards)),
            energies (static_cast<size_t> (nbRetards));
        for (int32_t k = 0; k < nbRetards; ++k)
            for (int32_t i = 0; i < nbI; ++i)
            {
                const double z = y[static_cast<size_t> (i + decalage + k)];
                produits[static_cast<size_t> (k)] += y[static_cast<size_t> (i)] * z;
                // Only the lagged window's energy is summed, since the fixed window's is the same
                // at every lag. It is summed afresh for each k, not slid along, which would round
                // differently.
                energies[static_cast<size_t> (k)] += z * z;
            }
        std::vector<double> p (static_cast<size_t> (nbRetards)), e (static_cast<size_t> (nbRetards));
        calcul::noyaux().correlations (y.data(), nbI, decalage, p.data(), e.data(), nbRetards);
        EXPECT_EQ (p, produits);
        EXPECT_EQ (e, energies);
        // p and e still hold the first kernel's sums here, so a kernel that added to its output
        // instead of setting it would fail.
        calcul::correlationsDecalees<calcul::Doubles2> (y.data(), nbI, decalage, p.data(), e.data(),
                                                        nbRetards);
        EXPECT_EQ (p, produits);
        EXPECT_EQ (e, energies);
    }
}

} // namespace
