/*
 * Binds the numeric kernels, written as templates over a vector type, to concrete widths and hands
 * them out as one table of function pointers. Each wrapper fixes the vector type and, where the
 * template takes one, a block or channel count; the arithmetic itself stays in the templates. On
 * x86-64 with GCC or Clang a second set is compiled for AVX2, and choisir picks one whole set from
 * what the processor reports. Other builds get the portable set directly. The choice is stored
 * once in choisis, and callers reach it through noyaux, so both sets must keep matching
 * signatures.
 */
#include "MoteurCalcul.h"

namespace justesse::calcul
{

namespace
{

void carresFlottants (const float* a, const float* b, int32_t nbJ, float* sommes, int32_t nbRetards) noexcept
{
    // The threshold is the product of the two figures in the instantiation, 4 x 8 = 32, so the
    // larger block is used only when at least one whole block of lags fits. With 31 lags the call
    // takes the 4 x 4 form instead.
    if (nbRetards >= 32)
        carresDecales<float, Flottants4, 8> (a, b, nbJ, sommes, nbRetards);
    else
        carresDecales<float, Flottants4, 4> (a, b, nbJ, sommes, nbRetards);
}

void carresDoubles (const double* a, const double* b, int32_t nbJ, double* sommes, int32_t nbRetards) noexcept
{
    carresDecales<double, Doubles2, 4> (a, b, nbJ, sommes, nbRetards);
}

void correlations (const double* y, int32_t nbI, int32_t decalage, double* produits, double* energies,
                   int32_t nbRetards) noexcept
{
    correlationsDecalees<Doubles2> (y, nbI, decalage, produits, energies, nbRetards);
}

double carres (const float* x, int64_t n) noexcept
{
    return sommeCarres<Doubles2> (x, n);
}

void lectures (const float* coefs, const float* x, const float* facteurs, float* cumul, int32_t n) noexcept
{
    lecturesSuccessives<Flottants4> (coefs, x, facteurs, cumul, n);
}

void alternees (const float* coefsPairs, const float* xPairs, const float* coefsImpairs,
                const float* xImpairs, const float* facteurs, float* cumul, int32_t n) noexcept
{
    lecturesAlternees<Flottants4> (coefsPairs, xPairs, coefsImpairs, xImpairs, facteurs, cumul, n);
}

void auDouble (const float* coefs, int32_t nb, const float* x, const float* facteurs, float* cumul,
               int32_t n) noexcept
{
    lecturesAuDouble<Flottants4> (coefs, nb, x, facteurs, cumul, n);
}

void coefficients (const float* paires, int64_t premier, double x, double taux, int32_t nb,
                   float* coefs) noexcept
{
    coefficientsEtires<Doubles2> (paires, premier, x, taux, nb, coefs);
}

void etirees (const LectureEtiree& lecture, const float* facteurs, float* const* cumuls, int32_t debut,
              int32_t fin) noexcept
{
    // The channel count becomes a template argument, so it is a constant inside each
    // instantiation. Any count above 1 takes the two-channel form, and everything else, zero
    // included, the one-channel form.
    if (lecture.nbCanaux > 1)
        lecturesEtirees<Doubles2, 2> (lecture, facteurs, cumuls, debut, fin);
    else
        lecturesEtirees<Doubles2, 1> (lecture, facteurs, cumuls, debut, fin);
}

void normaliser (const float* difference, const double* energies, double e0, float* nsdf, int32_t n) noexcept
{
    normaliserDifferences<Doubles2> (difference, energies, e0, nsdf, n);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

// AVX2 without FMA: a fused multiply-add would round differently from the portable build.
using Flottants8 = float __attribute__ ((vector_size (32)));

// The target attribute lets the compiler emit AVX2 instructions in this function alone, while the
// rest of the file stays at the build's baseline. A processor without AVX2 would fault on them, so
// these variants must be reached only through the table choisir returns.
__attribute__ ((target ("avx2"))) void carresFlottantsAvx2 (const float* a, const float* b, int32_t nbJ,
                                                            float* sommes, int32_t nbRetards) noexcept
{
    // Here a whole wide block is 8 x 8 = 64 lags. Counts from 32 to 63 therefore run in 4 x 4
    // form, although the portable version takes its 4 x 8 form for them: 40 lags differ in path
    // between the two sets.
    if (nbRetards >= 64)
        carresDecales<float, Flottants8, 8> (a, b, nbJ, sommes, nbRetards);
    else
        carresDecales<float, Flottants4, 4> (a, b, nbJ, sommes, nbRetards);
}

__attribute__ ((target ("avx2"))) void carresDoublesAvx2 (const double* a, const double* b, int32_t nbJ,
                                                          double* sommes, int32_t nbRetards) noexcept
{
    // Exactly 12 lags fill one block of 4 x 3. Other counts use blocks of 4 x 2, so 16 lags make
    // two of them.
    if (nbRetards == 12)
        carresDecales<double, Doubles4, 3> (a, b, nbJ, sommes, nbRetards);
    else
        carresDecales<double, Doubles4, 2> (a, b, nbJ, sommes, nbRetards);
}

__attribute__ ((target ("avx2"))) void correlationsAvx2 (const double* y, int32_t nbI, int32_t decalage,
                                                         double* produits, double* energies,
                                                         int32_t nbRetards) noexcept
{
    // Below 8 lags the narrower vector type of the portable version is kept.
    if (nbRetards >= 8)
        correlationsDecalees<Doubles4> (y, nbI, decalage, produits, energies, nbRetards);
    else
        correlationsDecalees<Doubles2> (y, nbI, decalage, produits, energies, nbRetards);
}

__attribute__ ((target ("avx2"))) double carresAvx2 (const float* x, int64_t n) noexcept
{
    return sommeCarres<Doubles4> (x, n);
}

__attribute__ ((target ("avx2"))) void lecturesAvx2 (const float* coefs, const float* x,
                                                     const float* facteurs, float* cumul, int32_t n) noexcept
{
    lecturesSuccessives<Flottants8> (coefs, x, facteurs, cumul, n);
}

__attribute__ ((target ("avx2"))) void alterneesAvx2 (const float* coefsPairs, const float* xPairs,
                                                      const float* coefsImpairs, const float* xImpairs,
                                                      const float* facteurs, float* cumul, int32_t n) noexcept
{
    lecturesAlternees<Flottants8> (coefsPairs, xPairs, coefsImpairs, xImpairs, facteurs, cumul, n);
}

__attribute__ ((target ("avx2"))) void auDoubleAvx2 (const float* coefs, int32_t nb, const float* x,
                                                     const float* facteurs, float* cumul, int32_t n) noexcept
{
    lecturesAuDouble<Flottants8> (coefs, nb, x, facteurs, cumul, n);
}

__attribute__ ((target ("avx2"))) void coefficientsAvx2 (const float* paires, int64_t premier, double x,
                                                         double taux, int32_t nb, float* coefs) noexcept
{
    coefficientsEtires<Doubles4> (paires, premier, x, taux, nb, coefs);
}

__attribute__ ((target ("avx2"))) void etireesAvx2 (const LectureEtiree& lecture, const float* facteurs,
                                                    float* const* cumuls, int32_t debut, int32_t fin) noexcept
{
    if (lecture.nbCanaux > 1)
        lecturesEtirees<Doubles4, 2> (lecture, facteurs, cumuls, debut, fin);
    else
        lecturesEtirees<Doubles4, 1> (lecture, facteurs, cumuls, debut, fin);
}

__attribute__ ((target ("avx2"))) void normaliserAvx2 (const float* difference, const double* energies,
                                                       double e0, float* nsdf, int32_t n) noexcept
{
    normaliserDifferences<Doubles4> (difference, energies, e0, nsdf, n);
}

Noyaux choisir() noexcept
{
    // Fills in the processor data that the next test reads. choisir runs during static
    // initialisation, so this call keeps the test from depending on which initialisers ran
    // earlier.
    __builtin_cpu_init();
    // The entries are matched to the fields of Noyaux by position. A kernel added or moved there
    // must change in the same place in each of the three lists, this one, the fallback below and
    // the one for other builds.
    if (__builtin_cpu_supports ("avx2"))
        return {carresFlottantsAvx2, carresDoublesAvx2, correlationsAvx2, carresAvx2,  lecturesAvx2,
                alterneesAvx2,       auDoubleAvx2,      coefficientsAvx2, etireesAvx2, normaliserAvx2};
    return {carresFlottants, carresDoubles, correlations, carres,  lectures,
            alternees,       auDouble,      coefficients, etirees, normaliser};
}

#else

// Without the x86-64 builtins there is nothing to test at run time, so the portable set is the
// only candidate.
Noyaux choisir() noexcept
{
    return {carresFlottants, carresDoubles, correlations, carres,  lectures,
            alternees,       auDouble,      coefficients, etirees, normaliser};
}

#endif

// Chosen while the library is loaded, so the audio thread never meets a first-use guard.
const Noyaux choisis = choisir();

} // namespace

// The reference stays valid for as long as the library is loaded, and the table is constant, so
// threads can read it without locking. An initialiser of a static object in another source file
// may run before choisis is set and must not call through it.
const Noyaux& noyaux() noexcept
{
    return choisis;
}

} // namespace justesse::calcul
