#pragma once

// Inner loops of the detector and of the engine, written on the compiler's vector types (GCC and
// Clang, any target) so that they run several floats or doubles at a time without -ffast-math.
//
// The lagged sums keep each lag's running sum in its own vector lane and add the terms in their
// natural order, so the results are those of the plain scalar loops, bit for bit, whatever the
// vector width. A block of lags stays in registers for the whole window; the last block is moved
// back to end on the last lag (it recomputes a few lags to the same values) so that no lane reads
// past the data. On x86-64 the lagged sums also exist in an AVX2 build, chosen once when the library
// is loaded if the processor has it. Only the tap sum of the grains (`produitScalaire`) is regrouped,
// into four interleaved partial sums.

#include <cstdint>
#include <cstring>

namespace justesse::calcul
{

using Flottants4 = float __attribute__((vector_size(16)));
using Doubles2 = double __attribute__((vector_size(16)));

// std::lround (halves away from zero), std::floor and std::ceil of a finite |x| < 2^62, without the
// library call that a build without SSE4.1 makes for them.
inline int64_t arrondi(double x) noexcept
{
    auto i = static_cast<int64_t>(x);
    const double reste = x - static_cast<double>(i);
    if (reste >= 0.5)
        ++i;
    else if (reste <= -0.5)
        --i;
    return i;
}

inline int64_t plancher(double x) noexcept
{
    auto i = static_cast<int64_t>(x);
    if (static_cast<double>(i) > x)
        --i;
    return i;
}

inline int64_t plafond(double x) noexcept
{
    auto i = static_cast<int64_t>(x);
    if (static_cast<double>(i) < x)
        ++i;
    return i;
}

// Unaligned load and store. The vector is passed by reference: AVX vectors passed by value would
// depend on the calling convention of the build.
template <typename V, typename T>
__attribute__((always_inline)) inline void charger(V& v, const T* p) noexcept
{
    std::memcpy(&v, p, sizeof(V));
}

template <typename V, typename T> __attribute__((always_inline)) inline void ranger(T* p, const V& v) noexcept
{
    std::memcpy(p, &v, sizeof(V));
}

// sommes[k] = sum over j = 0 .. nbJ - 1 of (a[j] - b[j + k])^2, for k = 0 .. nbRetards - 1, in blocks
// of NB vectors of lags; nbRetards >= NB x (lanes per vector). Reads b up to index nbJ + nbRetards - 2.
template <typename T, typename V, int NB>
__attribute__((always_inline)) inline void carresDecales(const T* a, const T* b, int32_t nbJ, T* sommes,
                                                         int32_t nbRetards) noexcept
{
    constexpr int32_t voies = static_cast<int32_t>(sizeof(V) / sizeof(T));
    constexpr int32_t bloc = NB * voies;
    for (int32_t k0 = 0;; k0 += bloc)
    {
        if (k0 + bloc > nbRetards)
            k0 = nbRetards - bloc;
        V s[NB] = {};
        const T* bk = b + k0;
        for (int32_t j = 0; j < nbJ; ++j)
        {
            const V aj = V{} + a[j];
            for (int q = 0; q < NB; ++q)
            {
                V bq;
                charger(bq, bk + j + q * voies);
                const V e = aj - bq;
                s[q] += e * e;
            }
        }
        for (int q = 0; q < NB; ++q)
            ranger(sommes + k0 + q * voies, s[q]);
        if (k0 + bloc >= nbRetards)
            return;
    }
}

// For k = 0 .. nbRetards - 1 (nbRetards >= 2 x lanes per vector): produits[k] = sum over
// i = 0 .. nbI - 1 of y[i] x y[i + decalage + k], and energies[k] = the sum of y[i + decalage + k]^2.
template <typename V>
__attribute__((always_inline)) inline void correlationsDecalees(const double* y, int32_t nbI,
                                                                int32_t decalage, double* produits,
                                                                double* energies, int32_t nbRetards) noexcept
{
    constexpr int32_t voies = static_cast<int32_t>(sizeof(V) / sizeof(double));
    constexpr int32_t bloc = 2 * voies;
    for (int32_t k0 = 0;; k0 += bloc)
    {
        if (k0 + bloc > nbRetards)
            k0 = nbRetards - bloc;
        V p0 = {}, p1 = {}, e0 = {}, e1 = {};
        const double* z = y + decalage + k0;
        for (int32_t i = 0; i < nbI; ++i)
        {
            const V yi = V{} + y[i];
            V z0, z1;
            charger(z0, z + i);
            charger(z1, z + i + voies);
            p0 += yi * z0;
            p1 += yi * z1;
            e0 += z0 * z0;
            e1 += z1 * z1;
        }
        ranger(produits + k0, p0);
        ranger(produits + k0 + voies, p1);
        ranger(energies + k0, e0);
        ranger(energies + k0 + voies, e1);
        if (k0 + bloc >= nbRetards)
            return;
    }
}

// The lagged sums as called by the detector and the engine, in the build chosen for this processor.
// Preconditions: the float version needs nbRetards >= 16, the double one nbRetards >= 8, the
// correlations nbRetards >= 4.
struct Noyaux
{
    void (*carresFlottants)(const float* a, const float* b, int32_t nbJ, float* sommes,
                            int32_t nbRetards) noexcept;
    void (*carresDoubles)(const double* a, const double* b, int32_t nbJ, double* sommes,
                          int32_t nbRetards) noexcept;
    void (*correlations)(const double* y, int32_t nbI, int32_t decalage, double* produits, double* energies,
                         int32_t nbRetards) noexcept;
};

const Noyaux& noyaux() noexcept;

// Sum of a[k] x b[k] for k < n, as four interleaved partial sums (k mod 4) combined pairwise, then
// the remaining terms in order.
inline float produitScalaire(const float* a, const float* b, int n) noexcept
{
    Flottants4 s = {};
    int k = 0;
    for (; k + 4 <= n; k += 4)
    {
        Flottants4 ak, bk;
        charger(ak, a + k);
        charger(bk, b + k);
        s += ak * bk;
    }
    float somme = (s[0] + s[1]) + (s[2] + s[3]);
    for (; k < n; ++k)
        somme += a[k] * b[k];
    return somme;
}

// The same sum for 16 terms.
inline float produitScalaire16(const float* a, const float* b) noexcept
{
    Flottants4 s = {};
    for (int k = 0; k < 16; k += 4)
    {
        Flottants4 ak, bk;
        charger(ak, a + k);
        charger(bk, b + k);
        s += ak * bk;
    }
    return (s[0] + s[1]) + (s[2] + s[3]);
}

} // namespace justesse::calcul
