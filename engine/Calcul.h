#pragma once

// Inner loops of the detector and of the engine, written on the compiler's vector types (GCC and
// Clang, any target) so that they run several floats or doubles at a time without -ffast-math.
//
// Each gives the same result, bit for bit, whatever the vector width. The lagged sums keep each lag's
// running sum in its own vector lane and add the terms in their natural order, as the plain scalar
// loops do; a block of lags stays in registers for the whole window, and the last block is moved back
// to end on the last lag (it recomputes a few lags to the same values) so that no lane reads past the
// data. The readings of consecutive output samples give each sample a lane, the stretched-kernel
// coefficients each tap. Only the energy sums (`sommeCarres`, the lagged energies of the correlations)
// and the tap sums of the grains (`produitScalaire`) are regrouped, into fixed patterns of partial sums. On
// x86-64 the kernels of `Noyaux` also exist in an AVX2 build, chosen once when the library is loaded if the
// processor has it.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace corla::moteur
{
struct Biquad;
}

namespace corla::moteur::calcul
{

using Flottants4 = float __attribute__ ((vector_size (16)));
using Doubles2 = double __attribute__ ((vector_size (16)));
using Doubles4 = double __attribute__ ((vector_size (32)));

// The float and 32-bit integer vectors with as many lanes as the double vector V.
template <typename V> struct Compagnons;
template <> struct Compagnons<Doubles2>
{
    using Flottants = float __attribute__ ((vector_size (8)));
    using Entiers = int32_t __attribute__ ((vector_size (8)));
};
template <> struct Compagnons<Doubles4>
{
    using Flottants = Flottants4;
    using Entiers = int32_t __attribute__ ((vector_size (16)));
};

// std::lround (halves away from zero), std::floor and std::ceil of a finite |x| < 2^62, without the
// library call that a build without SSE4.1 makes for them.
inline int64_t arrondi (double x) noexcept
{
    auto i = static_cast<int64_t> (x);
    const double reste = x - static_cast<double> (i);
    if (reste >= 0.5)
        ++i;
    else if (reste <= -0.5)
        --i;
    return i;
}

inline int64_t plancher (double x) noexcept
{
    auto i = static_cast<int64_t> (x);
    if (static_cast<double> (i) > x)
        --i;
    return i;
}

inline int64_t plafond (double x) noexcept
{
    auto i = static_cast<int64_t> (x);
    if (static_cast<double> (i) < x)
        ++i;
    return i;
}

// dest[i] = anneau[(debut + i) & masque] for i = 0 .. n - 1 (n at most the ring's size): the ring read as
// at most two contiguous runs, which the compiler vectorises, with the conversion when U is wider.
template <typename T, typename U>
inline void copierAnneau (const T* anneau, uint64_t masque, uint64_t debut, int64_t n, U* dest) noexcept
{
    const uint64_t i0 = debut & masque;
    const int64_t avantFin = std::min<int64_t> (n, static_cast<int64_t> (masque + 1 - i0));
    const T* __restrict source = anneau + i0;
    U* __restrict d = dest;
    for (int64_t i = 0; i < avantFin; ++i)
        d[i] = source[i];
    for (int64_t i = avantFin; i < n; ++i)
        d[i] = anneau[i - avantFin];
}

// f (i0, j, m) for the at most two contiguous runs of ring positions that absolute indices debut .. debut +
// n - 1 take (n at most the ring's size): positions i0 .. i0 + m - 1 hold the indices debut + j on.
template <typename F> inline void tronconsAnneau (uint64_t masque, uint64_t debut, int64_t n, F&& f)
{
    const uint64_t i0 = debut & masque;
    const int64_t avantFin = std::min<int64_t> (n, static_cast<int64_t> (masque + 1 - i0));
    f (i0, int64_t{0}, avantFin);
    if (avantFin < n)
        f (uint64_t{0}, avantFin, n - avantFin);
}

// Square roots, correctly rounded, of a double or of both lanes of a vector: in one instruction where the
// processor has it.
inline double racines (double v) noexcept
{
    return std::sqrt (v);
}

inline Doubles2 racines (const Doubles2& v) noexcept
{
#if defined(__SSE2__)
    return _mm_sqrt_pd (v);
#else
    return Doubles2{std::sqrt (v[0]), std::sqrt (v[1])};
#endif
}

// Both lanes rounded to float, in the low half of the result: in one instruction where the processor has
// it, where converting the compiler's two-lane vector may take the four-lane conversion and its setup.
inline Flottants4 enFlottants (const Doubles2& v) noexcept
{
#if defined(__SSE2__)
    return _mm_cvtpd_ps (v);
#else
    return Flottants4{static_cast<float> (v[0]), static_cast<float> (v[1]), 0.0f, 0.0f};
#endif
}

// Magnitudes of every lane, by clearing the sign bit: an operation any of the vector units takes, where a
// comparison or a product would crowd the units that multiply.
inline Doubles2 grandeurs (const Doubles2& v) noexcept
{
    using Mots = uint64_t __attribute__ ((vector_size (16)));
    return __builtin_bit_cast(Doubles2, __builtin_bit_cast(Mots, v) & 0x7fffffffffffffffu);
}

inline Flottants4 grandeurs (const Flottants4& v) noexcept
{
    using Mots = uint32_t __attribute__ ((vector_size (16)));
    return __builtin_bit_cast(Flottants4, __builtin_bit_cast(Mots, v) & 0x7fffffffu);
}

// Unaligned load and store. The vector is passed by reference: AVX vectors passed by value would
// depend on the calling convention of the build.
template <typename V, typename T>
__attribute__ ((always_inline)) inline void charger (V& v, const T* p) noexcept
{
    std::memcpy (&v, p, sizeof (V));
}

template <typename V, typename T>
__attribute__ ((always_inline)) inline void ranger (T* p, const V& v) noexcept
{
    std::memcpy (p, &v, sizeof (V));
}

// The sums of the normalised square-difference function over nb lags, in lag order largest first:
// totaux[k] = queue[k] + pieces[0][k] + ... + pieces[nbPieces - 1][k], in that order, each lag's sum in its
// own lane; and for tau = 1 .. nb, energies[tau], the energy e0 of the window trame[nb .. nb + fenetre)
// taken tau samples earlier. The energies are a chain of additions, each waiting on the previous one, that
// runs in the totals' shadow: each step adds the changes of two lags, the odd lag branching off it, and the
// squares of the float samples are exact in double.
template <typename F>
__attribute__ ((always_inline)) inline void
sommesNsdf (const float* queue, const float* const* pieces, int32_t nbPieces, int32_t nb, float* totaux,
            const float* trame, int32_t fenetre, double e0, double* energies) noexcept
{
    constexpr int32_t voies = static_cast<int32_t> (sizeof (F) / sizeof (float));
    double energie = e0;
    const auto variation = [trame, nb, fenetre] (int32_t tau)
    {
        const double entrant = trame[nb - tau];
        const double sortant = trame[nb + fenetre - tau];
        return entrant * entrant - sortant * sortant;
    };
    const auto decaler = [&] (int32_t tau)
    {
        const double impaire = variation (tau), paire = variation (tau + 1);
        energies[tau] = energie + impaire;
        energie = energie + (impaire + paire);
        energies[tau + 1] = energie;
    };
    int32_t k = 0;
    for (; k + voies <= nb; k += voies)
    {
        F somme;
        charger (somme, queue + k);
        for (int32_t c = 0; c < nbPieces; ++c)
        {
            F piece;
            charger (piece, pieces[c] + k);
            somme += piece;
        }
        ranger (totaux + k, somme);
        for (int32_t tau = k + 1; tau < k + voies; tau += 2)
            decaler (tau);
    }
    int32_t tau = k + 1;
    for (; tau < nb; tau += 2)
        decaler (tau);
    if (tau == nb)
        energies[tau] = energie + variation (tau);
    for (; k < nb; ++k)
    {
        float somme = queue[k];
        for (int32_t c = 0; c < nbPieces; ++c)
            somme += pieces[c][k];
        totaux[k] = somme;
    }
}

// Bit i set for each of x[0 .. n) (n at most 64) greater than 0, four at a time where the processor has a
// mask move.
inline uint64_t positifs (const float* x, int32_t n) noexcept
{
    uint64_t mot = 0;
    int32_t i = 0;
#if defined(__SSE__)
    for (; i + 4 <= n; i += 4)
    {
        Flottants4 v;
        charger (v, x + i);
        const auto bits = __builtin_ia32_movmskps (__builtin_bit_cast(Flottants4, v > Flottants4{}));
        mot |= static_cast<uint64_t> (bits) << i;
    }
#endif
    for (; i < n; ++i)
        mot |= static_cast<uint64_t> (x[i] > 0.0f) << i;
    return mot;
}

// Whether one of x[0 .. n) is at most `plafond` in magnitude (a NaN is not): a running minimum of the
// magnitudes per lane.
inline bool auPlus (const float* x, int64_t n, float plafond) noexcept
{
    Flottants4 moindre = Flottants4{} + 2.0f * plafond;
    int64_t i = 0;
    for (; i + 4 <= n; i += 4)
    {
        Flottants4 v;
        charger (v, x + i);
        const Flottants4 g = grandeurs (v);
        moindre = g < moindre ? g : moindre;
    }
    bool petit = false;
    for (int l = 0; l < 4; ++l)
        petit = petit || moindre[l] <= plafond;
    for (; i < n; ++i)
        petit = petit || std::abs (x[i]) <= plafond;
    return petit;
}

// sommes[k] = the sum over j = 0 .. nbJ - 1 that ajouter (sum, a[j], b[j + k]) adds to, for the NB x (lanes
// per vector) lags k = 0, 1, ... One sum per lane, in registers for the whole window.
template <typename T, typename V, int NB, typename Ajout>
__attribute__ ((always_inline)) inline void blocSommesDecalees (const T* a, const T* b, int32_t nbJ,
                                                                T* sommes, Ajout ajouter) noexcept
{
    constexpr int32_t voies = static_cast<int32_t> (sizeof (V) / sizeof (T));
    // Cleared and stored one vector at a time, unrolled, the sums stay in registers throughout: cleared
    // as a whole, the array lived in memory, set up by a string store and copied out in halves, which
    // cost a good part of a short piece's sums at every call.
    V s[NB];
#pragma GCC unroll 8
    for (int q = 0; q < NB; ++q)
        s[q] = V{};
    for (int32_t j = 0; j < nbJ; ++j)
    {
        // x - 0 is x in every lane and compiles to one broadcast (0 + x would turn -0 into +0).
        const V aj = a[j] - V{};
#pragma GCC unroll 8
        for (int q = 0; q < NB; ++q)
        {
            V bq;
            charger (bq, b + j + q * voies);
            ajouter (s[q], aj, bq);
        }
    }
#pragma GCC unroll 8
    for (int q = 0; q < NB; ++q)
        ranger (sommes + q * voies, s[q]);
}

// sommes[k] = the sum that ajouter (sum, a[j], b[j + k]) adds to over j = 0 .. nbJ - 1, for k = 0 ..
// nbRetards - 1, in blocks of NB vectors of lags; nbRetards >= NB x (lanes per vector). The lags left over
// take one block of as few vectors as cover them, moved back to end on the last lag (it recomputes up to
// lanes - 1 lags to the same values) so that no lane reads past the data. Reads b up to index
// nbJ + nbRetards - 2.
template <typename T, typename V, int NB, typename Ajout>
__attribute__ ((always_inline)) inline void sommesDecalees (const T* a, const T* b, int32_t nbJ, T* sommes,
                                                            int32_t nbRetards, Ajout ajouter) noexcept
{
    static_assert (NB >= 1 && NB <= 8, "blocks of 1 to 8 vectors");
    constexpr int32_t voies = static_cast<int32_t> (sizeof (V) / sizeof (T));
    int32_t k0 = 0;
    for (; k0 + NB * voies <= nbRetards; k0 += NB * voies)
        blocSommesDecalees<T, V, NB> (a, b + k0, nbJ, sommes + k0, ajouter);
    const int32_t vecteurs = (nbRetards - k0 + voies - 1) / voies;
    // At least 0 whenever nbRetards >= NB x lanes; the max shows the compiler as much.
    k0 = std::max (0, nbRetards - vecteurs * voies);
    switch (vecteurs)
    {
    case 0:
        break;
    case 1:
        blocSommesDecalees<T, V, 1> (a, b + k0, nbJ, sommes + k0, ajouter);
        break;
    case 2:
        blocSommesDecalees<T, V, (NB >= 2 ? 2 : 1)> (a, b + k0, nbJ, sommes + k0, ajouter);
        break;
    case 3:
        blocSommesDecalees<T, V, (NB >= 3 ? 3 : 1)> (a, b + k0, nbJ, sommes + k0, ajouter);
        break;
    case 4:
        blocSommesDecalees<T, V, (NB >= 4 ? 4 : 1)> (a, b + k0, nbJ, sommes + k0, ajouter);
        break;
    case 5:
        blocSommesDecalees<T, V, (NB >= 5 ? 5 : 1)> (a, b + k0, nbJ, sommes + k0, ajouter);
        break;
    case 6:
        blocSommesDecalees<T, V, (NB >= 6 ? 6 : 1)> (a, b + k0, nbJ, sommes + k0, ajouter);
        break;
    case 7:
        blocSommesDecalees<T, V, (NB >= 7 ? 7 : 1)> (a, b + k0, nbJ, sommes + k0, ajouter);
        break;
    default:
        blocSommesDecalees<T, V, NB> (a, b + k0, nbJ, sommes + k0, ajouter);
        break;
    }
}

// sommes[k] = sum over j = 0 .. nbJ - 1 of (a[j] - b[j + k])^2, for k = 0 .. nbRetards - 1, as
// sommesDecalees.
template <typename T, typename V, int NB>
__attribute__ ((always_inline)) inline void carresDecales (const T* a, const T* b, int32_t nbJ, T* sommes,
                                                           int32_t nbRetards) noexcept
{
    sommesDecalees<T, V, NB> (
        a, b, nbJ, sommes, nbRetards, [](V & somme, const V& x, const V& y) __attribute__ ((always_inline)) {
            const V e = x - y;
            somme += e * e;
        });
}

// Sum of x[i]^2 for i < n as four partial sums (i mod 4) combined as (0 + 2) + (1 + 3), then the last
// n mod 4 terms in order: four chains of additions instead of one.
inline double sommeCarresDoubles (const double* x, int32_t n) noexcept
{
    Doubles2 s0 = {}, s1 = {};
    int32_t i = 0;
    for (; i + 4 <= n; i += 4)
    {
        Doubles2 a, b;
        charger (a, x + i);
        charger (b, x + i + 2);
        s0 += a * a;
        s1 += b * b;
    }
    double somme = (s0[0] + s1[0]) + (s0[1] + s1[1]);
    for (; i < n; ++i)
        somme += x[i] * x[i];
    return somme;
}

// For k = 0 .. nbRetards - 1 (nbRetards >= 2 x lanes per vector): produits[k] = sum over
// i = 0 .. nbI - 1 of y[i] x y[i + decalage + k], as sommesDecalees with blocks of up to four vectors of
// lags, and energies[k] = the sum of y[i + decalage + k]^2: the first
// lag's by sommeCarresDoubles and each next lag's by sliding the window one sample, whatever the
// vector width.
template <typename V>
__attribute__ ((always_inline)) inline void
correlationsDecalees (const double* y, int32_t nbI, int32_t decalage, double* produits, double* energies,
                      int32_t nbRetards) noexcept
{
    constexpr int32_t voies = static_cast<int32_t> (sizeof (V) / sizeof (double));
    const double* z = y + decalage;
    const auto produit = [](V & somme, const V& gauche, const V& droite) __attribute__ ((always_inline))
    {
        somme += gauche * droite;
    };
    if (nbRetards >= 4 * voies)
        sommesDecalees<double, V, 4> (y, z, nbI, produits, nbRetards, produit);
    else if (nbRetards >= 3 * voies)
        sommesDecalees<double, V, 3> (y, z, nbI, produits, nbRetards, produit);
    else
        sommesDecalees<double, V, 2> (y, z, nbI, produits, nbRetards, produit);

    double e = sommeCarresDoubles (z, nbI);
    energies[0] = e;
    for (int32_t k = 1; k < nbRetards; ++k)
    {
        e = e - z[k - 1] * z[k - 1] + z[k - 1 + nbI] * z[k - 1 + nbI];
        energies[k] = e;
    }
}

// Sum of x[i]^2 for i < n in double precision, as eight partial sums (i mod 8) combined as
// ((0 + 4) + (2 + 6)) + ((1 + 5) + (3 + 7)), then the last n mod 8 terms in order: the same result with
// vectors of two or of four doubles. Beside it, the sum of x[i] in the same pattern.
struct CarresEtSomme
{
    double carres, somme;
};

template <typename V>
__attribute__ ((always_inline)) inline CarresEtSomme sommeCarresEtSomme (const float* x, int64_t n) noexcept
{
    constexpr int voies = static_cast<int> (sizeof (V) / sizeof (double));
    static_assert (voies == 2 || voies == 4, "vectors of two or four doubles");
    using F = typename Compagnons<V>::Flottants;
    constexpr int nbVecteurs = 8 / voies;
    V s[nbVecteurs] = {}, t[nbVecteurs] = {};
    int64_t i = 0;
    for (; i + 8 <= n; i += 8)
        for (int q = 0; q < nbVecteurs; ++q)
        {
            F f;
            std::memcpy (&f, x + i + q * voies, sizeof (F));
            const V v = __builtin_convertvector(f, V);
            s[q] += v * v;
            t[q] += v;
        }
    const auto reunir = [] (const V* p)
    {
        if constexpr (voies == 4)
        {
            const V u = p[0] + p[1];
            return (u[0] + u[2]) + (u[1] + u[3]);
        }
        else
        {
            const V z = (p[0] + p[2]) + (p[1] + p[3]);
            return z[0] + z[1];
        }
    };
    CarresEtSomme total{reunir (s), reunir (t)};
    for (; i < n; ++i)
    {
        total.carres += static_cast<double> (x[i]) * x[i];
        total.somme += x[i];
    }
    return total;
}

template <typename V>
__attribute__ ((always_inline)) inline double sommeCarres (const float* x, int64_t n) noexcept
{
    return sommeCarresEtSomme<V> (x, n).carres;
}

// The normalised square-difference function from the lagged differences and window energies:
// nsdf[k] = 1 - difference[k] / m rounded to float, with m = max (energies[k], 0) + e0, or 0 where
// m <= 1e-20, for k < n; lane by lane the same operations as one lag at a time.
template <typename V>
__attribute__ ((always_inline)) inline void normaliserDifferences (const float* difference,
                                                                   const double* energies, double e0,
                                                                   float* nsdf, int32_t n) noexcept
{
    constexpr int32_t voies = static_cast<int32_t> (sizeof (V) / sizeof (double));
    using F = typename Compagnons<V>::Flottants;
    int32_t k = 0;
    for (; k + voies <= n; k += voies)
    {
        F d;
        V e;
        charger (d, difference + k);
        charger (e, energies + k);
        const V m = (e < V{} ? V{} : e) + e0;
        const V valeur = 1.0 - __builtin_convertvector(d, V) / m;
        // Chosen before the rounding to float: a double mask has nothing to narrow.
        const V retenue = m > V{} + 1e-20 ? valeur : V{};
        ranger (nsdf + k, __builtin_convertvector(retenue, F));
    }
    for (; k < n; ++k)
    {
        const double m = std::max (energies[k], 0.0) + e0;
        nsdf[k] = m > 1e-20 ? static_cast<float> (1.0 - difference[k] / m) : 0.0f;
    }
}

// Where pair i of the kernel table lies, counted in pairs: after each block of 256 pairs (2 KiB) comes a
// cache line of padding. The taps of a reading near twice (or once) real time are 256 (512) pairs apart,
// and their pairs would otherwise share two (one) of the cache's sets, and evict one another at every
// output sample.
inline uint64_t placePaire (uint64_t i) noexcept
{
    return i + (i >> 8) * 8;
}

// The kernel table as pairs, at the places placePaire gives: pair i holds noyau[i] and
// noyau[i + 1] - noyau[i], for i < n - 1. One 64-bit load gives a point and the step to the next one, the
// difference that an interpolation between them would otherwise take at each reading.
inline std::vector<float> tableDePaires (const std::vector<float>& noyau)
{
    const size_t nb = noyau.size() - 1;
    std::vector<float> paires (2 * (placePaire (nb - 1) + 1), 0.0f);
    for (size_t i = 0; i < nb; ++i)
    {
        paires[2 * placePaire (i)] = noyau[i];
        paires[2 * placePaire (i) + 1] = noyau[i + 1] - noyau[i];
    }
    return paires;
}

// v = premier + l in lane l.
template <typename V> __attribute__ ((always_inline)) inline void rangs (int64_t premier, V& v) noexcept
{
    // Whole numbers below 2^53: the sums are exact.
    V rang;
    for (int l = 0; l < static_cast<int> (sizeof (V) / sizeof (double)); ++l)
        rang[l] = l;
    v = static_cast<double> (premier) + rang;
}

// Table positions per input sample of a reading at `taux`.
inline double echelleNoyau (double taux) noexcept
{
    return 512.0 / taux;
}

// Four kernel coefficients of a reading faster than real time, of the taps at input positions
// taps[0] + h for h = 0 .. 3 (whole numbers; the vector holds taps[0] + l in lane l): the value of the table
// `noyau` (512 points per unit, centre at 4096, 0 outside the open range 0 .. 8192 of table positions),
// given as its pairs, at table position (taps[0] + h - x) x echelle + 4096, linearly interpolated in single
// precision: the same operations, lane by lane, as one tap at a time. `echelle` is 512 / taux, so the
// position is u = (taps[0] + h - x) / taux taken in table units with a product instead of a quotient, which
// takes several times longer in every vector unit; the two differ by at most one unit in the last place of
// the position, far below the single-precision fraction that interpolates the table. The table is 0 at 0,
// 8192 and 8193, the ends of the kernel: a position outside is read at the nearer end, where the
// interpolation gives the +0 the definition gives. Without `bornes` the taps must lie well inside the kernel,
// as the taps 2 .. 2 ceil (8 taux) - 3 of a reading from floor (x) - ceil (8 taux) + 1 do.
template <typename V, bool bornes>
__attribute__ ((always_inline)) inline void quatreCoefficients (const float* paires, const V& taps, double x,
                                                                double echelle, Flottants4& c) noexcept
{
    constexpr int voies = static_cast<int> (sizeof (V) / sizeof (double));
    using E = typename Compagnons<V>::Entiers;
    using F = typename Compagnons<V>::Flottants;
    using Mots2 = uint64_t __attribute__ ((vector_size (16)));
    // An index, a 32-bit half of a word, is already extended; the load scales its place.
    const auto paire = [paires] (uint32_t i)
    {
        uint64_t p;
        std::memcpy (&p, paires + 2 * placePaire (i), sizeof (p));
        return p;
    };
    for (int h = 0; h < 4; h += voies)
    {
        // The tap positions are exact in double, as they are in the 64-bit integers the taps are counted in.
        const V j = ((h == 0 ? taps : taps + h) - x) * echelle + 4096.0;
        V position = j;
        if constexpr (bornes)
        {
            position = j > 0.0 ? j : V{};
            position = position < 8192.0 ? position : V{} + 8192.0;
        }
        const E i = __builtin_convertvector(position, E);
        V entiers;
        // GCC lowers the conversion of four 32-bit lanes back to double in this template's portable
        // context: two halves and a merge. Truncating the positions in place, which are not negative,
        // gives the same whole values in one instruction. Clang lowers the conversion after inlining, and
        // checks an assembly operand's size in the template's own context, so it converts.
#if defined(__clang__)
        constexpr bool enPlace = false;
#else
        constexpr bool enPlace = voies == 4;
#endif
        if constexpr (enPlace)
            asm("vroundpd $3, %1, %0" : "=x"(entiers) : "x"(position));
        else
            entiers = __builtin_convertvector(i, V);
        const F f = __builtin_convertvector(position - entiers, F);
        // The indices two by two as 64-bit words, split in the integer units: the vector units, the busier
        // ones, take one move per pair of lanes instead of one per lane.
        uint64_t mots[voies / 2];
        std::memcpy (mots, &i, sizeof (mots));
        const auto moitie = [&paire] (uint64_t mot) {
            return Mots2{paire (static_cast<uint32_t> (mot)), paire (static_cast<uint32_t> (mot >> 32))};
        };
        // Lanes 0 and 1 as (point, step, point, step), then lanes 2 and 3.
        const auto bas = __builtin_bit_cast(Flottants4, moitie (mots[0]));
        F point, pente;
        if constexpr (voies == 4)
        {
            const auto haut = __builtin_bit_cast(Flottants4, moitie (mots[1]));
            point = __builtin_shufflevector (bas, haut, 0, 2, 4, 6);
            pente = __builtin_shufflevector (bas, haut, 1, 3, 5, 7);
        }
        else
        {
            point = __builtin_shufflevector (bas, bas, 0, 2);
            pente = __builtin_shufflevector (bas, bas, 1, 3);
        }
        const F valeur = point + pente * f;
        std::memcpy (reinterpret_cast<float*> (&c) + h, &valeur, sizeof (F));
    }
}

// The coefficients of taps 0 .. nb - 1 of a reading faster than real time from tap `premier`, as
// quatreCoefficients gives them, in groups of four (so `coefs` needs room for nb rounded up to 4).
template <typename V>
__attribute__ ((always_inline)) inline void coefficientsEtires (const float* paires, int64_t premier,
                                                                double x, double taux, int32_t nb,
                                                                float* coefs) noexcept
{
    const double echelle = echelleNoyau (taux);
    V taps;
    rangs (premier, taps);
    for (int32_t k = 0; k < nb; k += 4, taps += 4.0)
    {
        Flottants4 c;
        quatreCoefficients<V, true> (paires, taps, x, echelle, c);
        ranger (coefs + k, c);
    }
}

// A grain read through a table of the kernel by phase: row r of `rangees` holds the kernel's coefficients
// of the taps 0 .. largeur - 1 of a reading whose first tap lies r / phases - demiTaps input samples from
// the read position (0 past the reading's own taps), for r = 0 .. phases + 1.
struct LecturePolyphase
{
    const float* rangees;
    int32_t largeur; // a multiple of 8, at most 32
    int32_t phases;
    int32_t demiTaps;
    const float* anneaux[2];
    int32_t nbCanaux;
    int64_t masque;
    int64_t t0;
    double temps, taux, position;
};

// Adjacent lanes of a and b summed in pairs, within each half of 4 lanes: a0 + a1, a2 + a3, b0 + b1, b2 + b3,
// then the same of the upper halves (the order of the haddps instruction).
template <typename F>
__attribute__ ((always_inline)) inline void sommesAdjacentes (const F& a, const F& b, F& sommes) noexcept
{
    if constexpr (sizeof (F) == 32)
        sommes = __builtin_shufflevector (a, b, 0, 2, 8, 10, 4, 6, 12, 14) +
                 __builtin_shufflevector (a, b, 1, 3, 9, 11, 5, 7, 13, 15);
    else
        sommes = __builtin_shufflevector (a, b, 0, 2, 4, 6) + __builtin_shufflevector (a, b, 1, 3, 5, 7);
}

// Lane i of `sommes` is the sum of the lanes of v[i], for as many vectors v as a vector has lanes: one
// vector of sums for a group of readings, where each reading summed alone would reduce its own vector.
template <typename F>
__attribute__ ((always_inline)) inline void sommesDesVoies (const F* v, F& sommes) noexcept
{
    F a, b, bas;
    sommesAdjacentes (v[0], v[1], a);
    sommesAdjacentes (v[2], v[3], b);
    sommesAdjacentes (a, b, bas);
    if constexpr (sizeof (F) == 32)
    {
        F haut;
        sommesAdjacentes (v[4], v[5], a);
        sommesAdjacentes (v[6], v[7], b);
        sommesAdjacentes (a, b, haut);
        sommes = __builtin_shufflevector (bas, haut, 0, 1, 2, 3, 8, 9, 10, 11) +
                 __builtin_shufflevector (bas, haut, 4, 5, 6, 7, 12, 13, 14, 15);
    }
    else
        sommes = bas;
}

// For k = debut .. fin - 1 and each channel c: cumuls[c][k] += facteurs[k] x the reading at
// x = (t0 + k - temps) taux + position, from tap premier = floor (x) - demiTaps + 1: with q = (premier - x +
// demiTaps) phases in (0, phases], the coefficients are rows floor (q) and floor (q) + 1 interpolated at
// the fraction of q. Between two phases the reading is the linear interpolation of the readings at them, off
// the exact one by at most (1 / phases)^2 / 8 times the signal's second derivative. On a whole position
// the row's coefficients are the kernel's at whole offsets, 1 and 0s, and give the sample itself. The
// samples go by groups of as many as a vector has lanes: each leaves its products in a vector, and the
// group's vectors are reduced together, into one vector of the group's readings.
template <typename F, int C, int32_t largeur>
__attribute__ ((always_inline)) inline void lecturesPolyphase (const LecturePolyphase& l,
                                                               const float* facteurs, float* const* cumuls,
                                                               int32_t debut, int32_t fin) noexcept
{
    constexpr int32_t voies = static_cast<int32_t> (sizeof (F) / sizeof (float));
    const double phases = l.phases, demiTaps = l.demiTaps;
    const int64_t decalage = l.demiTaps - 1;
    const auto masque = static_cast<uint64_t> (l.masque);
    const float* const rangees = l.rangees;
    const float* const anneaux[2] = {l.anneaux[0], l.anneaux[1]};
    const int64_t t0 = l.t0;
    const double temps = l.temps, taux = l.taux, position = l.position;
    alignas (32) float tampons[C][largeur];
    for (int32_t k = debut; k < fin; k += voies)
    {
        const int32_t nb = std::min (voies, fin - k);
        F s[C][voies];
        for (int32_t m = nb; m < voies; ++m)
            for (int c = 0; c < C; ++c)
                s[c][m] = F{};
        // The group's positions first, apart from the sums: each sample's loads then wait for nothing.
        int64_t premiers[voies];
        int32_t rangs[voies];
        float fractions[voies];
        for (int32_t m = 0; m < nb; ++m)
        {
            const double x = (static_cast<double> (t0 + k + m) - temps) * taux + position;
            premiers[m] = plancher (x) - decalage;
            const double q = (static_cast<double> (premiers[m]) - x + demiTaps) * phases;
            rangs[m] = static_cast<int32_t> (q);
            fractions[m] = static_cast<float> (q - static_cast<double> (rangs[m]));
        }
        for (int32_t m = 0; m < nb; ++m)
        {
            const int64_t premier = premiers[m];
            const F f = fractions[m] - F{};
            const float* gauche = rangees + static_cast<int64_t> (rangs[m]) * largeur;
            const float* taps[C];
            const uint64_t i0 = static_cast<uint64_t> (premier) & masque;
            for (int c = 0; c < C; ++c)
                taps[c] = anneaux[c] + i0;
            if (__builtin_expect (i0 + largeur > masque + 1, 0))
                for (int c = 0; c < C; ++c)
                {
                    copierAnneau (anneaux[c], masque, static_cast<uint64_t> (premier), largeur, tampons[c]);
                    taps[c] = tampons[c];
                }
            F somme[C] = {};
#pragma GCC unroll 4
            for (int32_t j = 0; j < largeur; j += voies)
            {
                F a, b;
                charger (a, gauche + j);
                charger (b, gauche + largeur + j);
                const F coefs = a + (b - a) * f;
                for (int c = 0; c < C; ++c)
                {
                    F lu;
                    charger (lu, taps[c] + j);
                    somme[c] += coefs * lu;
                }
            }
            for (int c = 0; c < C; ++c)
                s[c][m] = somme[c];
        }
        for (int c = 0; c < C; ++c)
        {
            F lectures;
            sommesDesVoies (s[c], lectures);
            float* cumul = cumuls[c] + k;
            if (nb == voies)
            {
                F facteur, somme;
                charger (facteur, facteurs + k);
                charger (somme, cumul);
                ranger (cumul, somme + facteur * lectures);
            }
            else
                for (int32_t m = 0; m < nb; ++m)
                    cumul[m] += facteurs[k + m] * lectures[m];
        }
    }
}

// The 32-bit integer vector of `octets` bytes, as many lanes as a float vector of that size.
template <size_t octets> struct EntiersDeTaille;
template <> struct EntiersDeTaille<16>
{
    using Type = int32_t __attribute__ ((vector_size (16)));
};
template <> struct EntiersDeTaille<32>
{
    using Type = int32_t __attribute__ ((vector_size (32)));
};

// Rows premiere .. fin - 1 of a table by phase (LecturePolyphase) of the kernel stretched by `taux`: row r,
// tap i < largeur is the kernel table `noyau` (512 points per unit, centre 4096, 0 at and outside the ends 0
// and 8192) at (r / phases - demiTaps + i) / taux, linearly interpolated, the taps past the kernel's end 0.
// The table positions are taken in single precision, each within 2^-12 of its exact value: its interpolated
// value moves by less than 1e-6.
template <typename F>
__attribute__ ((always_inline)) inline void rangeesEtirees (const float* noyau, double taux, int32_t demiTaps,
                                                            int32_t phases, int32_t premiere, int32_t fin,
                                                            int32_t largeur, float* rangees) noexcept
{
    constexpr int32_t voies = static_cast<int32_t> (sizeof (F) / sizeof (float));
    using E = typename EntiersDeTaille<sizeof (F)>::Type;
    const double echelle = 512.0 / taux;
    F rang;
    for (int32_t l = 0; l < voies; ++l)
        rang[l] = static_cast<float> (l);
    const F pas = static_cast<float> (echelle) - F{};
    for (int32_t r = premiere; r < fin; ++r)
    {
        const double debut = (static_cast<double> (r) / phases - demiTaps) * echelle + 4096.0;
        for (int32_t i = 0; i < largeur; i += voies)
        {
            F position = static_cast<float> (debut + i * echelle) + rang * pas;
            position = position > 0.0f ? position : F{};
            position = position < 8192.0f ? position : F{} + 8192.0f;
            const E indice = __builtin_convertvector(position, E);
            const F f = position - __builtin_convertvector(indice, F);
            F gauche, droite;
            for (int32_t l = 0; l < voies; ++l)
            {
                gauche[l] = noyau[indice[l]];
                droite[l] = noyau[indice[l] + 1];
            }
            ranger (rangees + static_cast<int64_t> (r) * largeur + i, gauche + (droite - gauche) * f);
        }
    }
}

// lecturesPolyphase for the reading's width, with C channels. (A lambda here would not inherit the vector
// target of the function that calls it.)
template <typename F, int C>
__attribute__ ((always_inline)) inline void
lecturesPolyphaseLarges (const LecturePolyphase& l, const float* facteurs, float* const* cumuls,
                         int32_t debut, int32_t fin) noexcept
{
    switch (l.largeur)
    {
    case 8:
        lecturesPolyphase<F, C, 8> (l, facteurs, cumuls, debut, fin);
        break;
    case 16:
        lecturesPolyphase<F, C, 16> (l, facteurs, cumuls, debut, fin);
        break;
    case 24:
        lecturesPolyphase<F, C, 24> (l, facteurs, cumuls, debut, fin);
        break;
    default:
        lecturesPolyphase<F, C, 32> (l, facteurs, cumuls, debut, fin);
        break;
    }
}

// lecturesPolyphase for the reading's channels and width.
template <typename F>
__attribute__ ((always_inline)) inline void
lecturesPolyphaseChoisies (const LecturePolyphase& l, const float* facteurs, float* const* cumuls,
                           int32_t debut, int32_t fin) noexcept
{
    if (l.nbCanaux > 1)
        lecturesPolyphaseLarges<F, 2> (l, facteurs, cumuls, debut, fin);
    else
        lecturesPolyphaseLarges<F, 1> (l, facteurs, cumuls, debut, fin);
}

// The kernels as called by the detector and the engine, in the build chosen for this processor.
// Preconditions: the lagged float sums need nbRetards >= 16, the double ones nbRetards >= 8, the
// correlations nbRetards >= 4.
struct Noyaux
{
    void (*carresFlottants) (const float* a, const float* b, int32_t nbJ, float* sommes,
                             int32_t nbRetards) noexcept;
    void (*carresDoubles) (const double* a, const double* b, int32_t nbJ, double* sommes,
                           int32_t nbRetards) noexcept;
    void (*correlations) (const double* y, int32_t nbI, int32_t decalage, double* produits, double* energies,
                          int32_t nbRetards) noexcept;
    double (*sommeCarres) (const float* x, int64_t n) noexcept;
    CarresEtSomme (*carresEtSomme) (const float* x, int64_t n) noexcept;
    void (*lecturesSuccessives) (const float* coefs, const float* x, const float* facteurs, float* cumul,
                                 int32_t n) noexcept;
    void (*lecturesAlternees) (const float* coefsPairs, const float* xPairs, const float* coefsImpairs,
                               const float* xImpairs, const float* facteurs, float* cumul,
                               int32_t n) noexcept;
    void (*lecturesAuDouble) (const float* coefs, int32_t nb, const float* x, const float* facteurs,
                              float* cumul, int32_t n) noexcept;
    void (*coefficientsEtires) (const float* paires, int64_t premier, double x, double taux, int32_t nb,
                                float* coefs) noexcept;
    void (*lecturesPolyphase) (const LecturePolyphase& lecture, const float* facteurs, float* const* cumuls,
                               int32_t debut, int32_t fin) noexcept;
    void (*rangeesEtirees) (const float* noyau, double taux, int32_t demiTaps, int32_t phases,
                            int32_t premiere, int32_t fin, int32_t largeur, float* rangees) noexcept;
    void (*sommesNsdf) (const float* queue, const float* const* pieces, int32_t nbPieces, int32_t nb,
                        float* totaux, const float* trame, int32_t fenetre, double e0,
                        double* energies) noexcept;
    void (*normaliser) (const float* difference, const double* energies, double e0, float* nsdf,
                        int32_t n) noexcept;
    // The mono low-pass (lisse, a ring) and the detector's two anti-alias sections (filtres) over x.
    void (*filtrerSections) (const float* x, int32_t nb, Biquad& passeBas, Biquad& premiere, Biquad& seconde,
                             float* lisse, uint64_t premier, uint64_t masque, float* filtres) noexcept;
};

const Noyaux& noyaux() noexcept;

// Sum of a[k] x b[k] for k < n, as four interleaved partial sums (k mod 4) combined pairwise, then
// the remaining terms in order.
inline float produitScalaire (const float* a, const float* b, int n) noexcept
{
    Flottants4 s = {};
    int k = 0;
    for (; k + 4 <= n; k += 4)
    {
        Flottants4 ak, bk;
        charger (ak, a + k);
        charger (bk, b + k);
        s += ak * bk;
    }
    float somme = (s[0] + s[1]) + (s[2] + s[3]);
    for (; k < n; ++k)
        somme += a[k] * b[k];
    return somme;
}

// The same sum for 16 terms.
inline float produitScalaire16 (const float* a, const float* b) noexcept
{
    Flottants4 s = {};
    for (int k = 0; k < 16; k += 4)
    {
        Flottants4 ak, bk;
        charger (ak, a + k);
        charger (bk, b + k);
        s += ak * bk;
    }
    return (s[0] + s[1]) + (s[2] + s[3]);
}

// For the voies output samples of one vector: somme = produitScalaire16 (coefs, x + l) in lane l, with
// the coefficients c[j] = coefs[j] in every lane. A lane forms its sum exactly as produitScalaire16 does.
template <typename F>
__attribute__ ((always_inline)) inline void sommes16 (const F* c, const float* x, F& somme) noexcept
{
    F s[4] = {};
    for (int m = 0; m < 16; m += 4)
        for (int l = 0; l < 4; ++l)
        {
            F lu;
            charger (lu, x + m + l);
            s[l] += c[m + l] * lu;
        }
    somme = (s[0] + s[1]) + (s[2] + s[3]);
}

// cumul[k] += facteurs[k] x produitScalaire16 (coefs, x + k) for k < n: the 16-tap readings of
// consecutive output samples at speed 1, whose taps start one input sample further each time. A lane
// holds one output sample, so the result does not depend on the vector width.
template <typename F>
__attribute__ ((always_inline)) inline void lecturesSuccessives (const float* coefs, const float* x,
                                                                 const float* facteurs, float* cumul,
                                                                 int32_t n) noexcept
{
    constexpr int32_t voies = static_cast<int32_t> (sizeof (F) / sizeof (float));
    F c[16];
    for (int j = 0; j < 16; ++j)
        c[j] = coefs[j] - F{};
    int32_t k = 0;
    for (; k + voies <= n; k += voies)
    {
        F somme, f, cu;
        sommes16 (c, x + k, somme);
        charger (f, facteurs + k);
        charger (cu, cumul + k);
        cu += f * somme;
        ranger (cumul + k, cu);
    }
    for (; k < n; ++k)
        cumul[k] += facteurs[k] * produitScalaire16 (coefs, x + k);
}

// The 16-tap readings at half speed, where every other output sample reads at the same offset one input
// sample further: for m < n, cumul[2 m] += facteurs[2 m] x produitScalaire16 (coefsPairs, xPairs + m)
// and cumul[2 m + 1] += facteurs[2 m + 1] x produitScalaire16 (coefsImpairs, xImpairs + m). Each
// output sample's sum is formed in a lane as produitScalaire16 forms it, then the two kinds are
// interleaved.
template <typename F>
__attribute__ ((always_inline)) inline void
lecturesAlternees (const float* coefsPairs, const float* xPairs, const float* coefsImpairs,
                   const float* xImpairs, const float* facteurs, float* cumul, int32_t n) noexcept
{
    constexpr int32_t voies = static_cast<int32_t> (sizeof (F) / sizeof (float));
    F cp[16], ci[16];
    for (int j = 0; j < 16; ++j)
    {
        cp[j] = coefsPairs[j] - F{};
        ci[j] = coefsImpairs[j] - F{};
    }
    int32_t m = 0;
    for (; m + voies <= n; m += voies)
    {
        F pairs, impairs, bas, haut;
        sommes16 (cp, xPairs + m, pairs);
        sommes16 (ci, xImpairs + m, impairs);
        if constexpr (voies == 8)
        {
            bas = __builtin_shufflevector (pairs, impairs, 0, 8, 1, 9, 2, 10, 3, 11);
            haut = __builtin_shufflevector (pairs, impairs, 4, 12, 5, 13, 6, 14, 7, 15);
        }
        else
        {
            bas = __builtin_shufflevector (pairs, impairs, 0, 4, 1, 5);
            haut = __builtin_shufflevector (pairs, impairs, 2, 6, 3, 7);
        }
        F f, cu;
        charger (f, facteurs + 2 * m);
        charger (cu, cumul + 2 * m);
        cu += f * bas;
        ranger (cumul + 2 * m, cu);
        charger (f, facteurs + 2 * m + voies);
        charger (cu, cumul + 2 * m + voies);
        cu += f * haut;
        ranger (cumul + 2 * m + voies, cu);
    }
    for (; m < n; ++m)
    {
        cumul[2 * m] += facteurs[2 * m] * produitScalaire16 (coefsPairs, xPairs + m);
        cumul[2 * m + 1] += facteurs[2 * m + 1] * produitScalaire16 (coefsImpairs, xImpairs + m);
    }
}

// cumul[k] += facteurs[k] x produitScalaire (coefs, x + 2 k, nb) for k < n: the readings of
// consecutive output samples at twice the speed, whose taps start two input samples further each time
// (nb even, at most 36). The input is split into its even and odd samples, a stretch at a time, so that a
// lane holds one output sample and reads its taps from consecutive entries; it forms its sum exactly as
// produitScalaire does. Reads x up to index 2 (n - 1) + nb - 1.
template <typename F>
__attribute__ ((always_inline)) inline void lecturesAuDouble (const float* coefs, int32_t nb, const float* x,
                                                              const float* facteurs, float* cumul,
                                                              int32_t n) noexcept
{
    constexpr int32_t voies = static_cast<int32_t> (sizeof (F) / sizeof (float));
    constexpr int32_t etendue = 64;
    float pairs[etendue + 18], impairs[etendue + 18];
    const int32_t nb4 = nb & ~3;
    int32_t k0 = 0;
    while (n - k0 >= voies)
    {
        const int32_t m = std::min (etendue, (n - k0) / voies * voies);
        const float* __restrict source = x + 2 * k0;
        for (int32_t i = 0; i < m - 1 + nb / 2; ++i)
        {
            pairs[i] = source[2 * i];
            impairs[i] = source[2 * i + 1];
        }
        for (int32_t k = 0; k < m; k += voies)
        {
            F s[4] = {};
            for (int32_t j = 0; j < nb4; j += 4)
            {
                F lu[4];
                charger (lu[0], pairs + k + j / 2);
                charger (lu[1], impairs + k + j / 2);
                charger (lu[2], pairs + k + j / 2 + 1);
                charger (lu[3], impairs + k + j / 2 + 1);
                for (int l = 0; l < 4; ++l)
                    s[l] += (coefs[j + l] - F{}) * lu[l];
            }
            F somme = (s[0] + s[1]) + (s[2] + s[3]);
            if (nb4 < nb)
            {
                F lu[2];
                charger (lu[0], pairs + k + nb4 / 2);
                charger (lu[1], impairs + k + nb4 / 2);
                somme += (coefs[nb4] - F{}) * lu[0];
                somme += (coefs[nb4 + 1] - F{}) * lu[1];
            }
            F f, cu;
            charger (f, facteurs + k0 + k);
            charger (cu, cumul + k0 + k);
            cu += f * somme;
            ranger (cumul + k0 + k, cu);
        }
        k0 += m;
    }
    for (; k0 < n; ++k0)
        cumul[k0] += facteurs[k0] * produitScalaire (coefs, x + 2 * k0, nb);
}

} // namespace corla::moteur::calcul
