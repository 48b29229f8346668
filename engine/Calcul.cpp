#include "Calcul.h"

#include "Biquad.h"
#include "Numerique.h"

#include <array>

namespace corla::moteur::calcul
{

namespace
{

void carresFlottants (const float* a, const float* b, int32_t nbJ, float* sommes, int32_t nbRetards) noexcept
{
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

// The mono low-pass and the first anti-alias section filter the same input: they run side by side in the
// two lanes of a vector, each lane with the scalar section's operations in the same order. The second
// section keeps its two states in the lanes of another, (s1, s2): its next states are (c1 w + s2) - a1 s1
// and (c2 w + -0) - a2 s1, where adding -0 changes nothing. Both outputs are cleared of tiny values and
// rounded to float together.
//
// Clearing the tiny states at each step lengthens the chain that every step waits on, and changes nothing
// while no state falls below seuilDenormaux in magnitude: a run goes first without it, noting the
// smallest state, and again with it when one came that small (a decay into silence). The first run rounds
// the outputs to float without clearing them either: an output below seuilDenormaux rounds to a float no
// larger than seuilDenormaux rounded to float, so a look at the floats afterwards, several at a time,
// tells whether one may have been that small.
__attribute__ ((always_inline)) inline void sections (const float* x, int32_t nb, Biquad& passeBas,
                                                      Biquad& premiere, Biquad& seconde, float* lisse,
                                                      uint64_t premier, uint64_t masque,
                                                      float* filtres) noexcept
{
    using V = Doubles2;
    const V b0{passeBas.b0, premiere.b0}, c1{passeBas.c1, premiere.c1}, c2{passeBas.c2, premiere.c2};
    const V a1{passeBas.a1, premiere.a1}, a2{passeBas.a2, premiere.a2};
    const V g0 = seconde.b0 - V{}, g{seconde.c1, seconde.c2}, h{seconde.a1, seconde.a2};
    const V moinsZero = V{} - 0.0;
    const V seuil = V{} + seuilDenormaux;
    const auto effacer = [&seuil] (const V& e) { return grandeurs (e) < seuil ? V{} : e; };
    // nettoyer (e) is the state kept for e, sortir (e) the outputs kept for e; noter (s1, s2, t)
    // sees each step's states.
    const auto parcourir = [&] (auto nettoyer, auto noter, auto sortir)
    {
        V s1{passeBas.s1, premiere.s1}, s2{passeBas.s2, premiere.s2};
        V t{seconde.s1, seconde.s2};
        for (int j = 0; j < nb; ++j)
        {
            const V u = static_cast<double> (x[j]) - V{};
            const V y = b0 * u + s1;
            const V e1 = (c1 * u + s2) - a1 * s1;
            s2 = nettoyer (c2 * u - a2 * s1);
            s1 = nettoyer (e1);
            const V w = y[1] - V{};
            const V t1 = t[0] - V{};
            const V z = g0 * w + t;
            t = nettoyer ((g * w + __builtin_shufflevector (t, moinsZero, 1, 2)) - h * t1);
            noter (s1, s2, t);
            // Lane 0 the low-pass's output, lane 1 the anti-alias filter's.
            const V sorties = __builtin_shufflevector (y, z, 0, 2);
            const Flottants4 f = enFlottants (sortir (sorties));
            lisse[(premier + static_cast<uint64_t> (j)) & masque] = f[0];
            filtres[j] = f[1];
        }
        return std::array<V, 3>{s1, s2, t};
    };
    // The smallest magnitude of a state. The three meet first, so the running minimum takes one step a
    // sample.
    const auto moindre = [] (const V& a, const V& b) { return a < b ? a : b; };
    V plusPetit = V{} + 1.0;
    const auto tel = [] (const V& e) { return e; };
    auto etats = parcourir (
        tel,
        [&] (const V& s1, const V& s2, const V& t) {
            plusPetit =
                moindre (plusPetit, moindre (moindre (grandeurs (s1), grandeurs (s2)), grandeurs (t)));
        },
        tel);
    constexpr auto plafond = static_cast<float> (seuilDenormaux);
    bool petit =
        plusPetit[0] < seuilDenormaux || plusPetit[1] < seuilDenormaux || auPlus (filtres, nb, plafond);
    tronconsAnneau (masque, premier, nb,
                    [&] (uint64_t i0, int64_t, int64_t m)
                    { petit = petit || auPlus (lisse + i0, m, plafond); });
    if (petit)
        etats = parcourir (
            effacer, [] (const V&, const V&, const V&) {}, effacer);
    passeBas.s1 = etats[0][0];
    passeBas.s2 = etats[1][0];
    premiere.s1 = etats[0][1];
    premiere.s2 = etats[1][1];
    seconde.s1 = etats[2][0];
    seconde.s2 = etats[2][1];
}

void filtrerSections (const float* x, int32_t nb, Biquad& passeBas, Biquad& premiere, Biquad& seconde,
                      float* lisse, uint64_t premier, uint64_t masque, float* filtres) noexcept
{
    sections (x, nb, passeBas, premiere, seconde, lisse, premier, masque, filtres);
}

double carres (const float* x, int64_t n) noexcept
{
    return sommeCarres<Doubles2> (x, n);
}

CarresEtSomme carresEtSomme (const float* x, int64_t n) noexcept
{
    return sommeCarresEtSomme<Doubles2> (x, n);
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

void polyphase (const LecturePolyphase& lecture, const float* facteurs, float* const* cumuls, int32_t debut,
                int32_t fin) noexcept
{
    lecturesPolyphaseChoisies<Flottants4> (lecture, facteurs, cumuls, debut, fin);
}

void rangees (const float* noyau, double taux, int32_t demiTaps, int32_t phases, int32_t premiere,
              int32_t fin, int32_t largeur, float* rangees) noexcept
{
    rangeesEtirees<Flottants4> (noyau, taux, demiTaps, phases, premiere, fin, largeur, rangees);
}

void sommes (const float* queue, const float* const* pieces, int32_t nbPieces, int32_t nb, float* totaux,
             const float* trame, int32_t fenetre, double e0, double* energies) noexcept
{
    sommesNsdf<Flottants4> (queue, pieces, nbPieces, nb, totaux, trame, fenetre, e0, energies);
}

void normaliser (const float* difference, const double* energies, double e0, float* nsdf, int32_t n) noexcept
{
    normaliserDifferences<Doubles2> (difference, energies, e0, nsdf, n);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

// AVX2 without FMA: a fused multiply-add would round differently from the portable build. The readings
// through a table by phase are the exception: they are held to the reference rendering within a tolerance,
// not to the portable build's bits, and fuse their products. The AVX2 build is chosen where the processor
// has both.
using Flottants8 = float __attribute__ ((vector_size (32)));

__attribute__ ((target ("avx2"))) void carresFlottantsAvx2 (const float* a, const float* b, int32_t nbJ,
                                                            float* sommes, int32_t nbRetards) noexcept
{
    if (nbRetards >= 64)
        carresDecales<float, Flottants8, 8> (a, b, nbJ, sommes, nbRetards);
    else
        carresDecales<float, Flottants4, 4> (a, b, nbJ, sommes, nbRetards);
}

__attribute__ ((target ("avx2"))) void carresDoublesAvx2 (const double* a, const double* b, int32_t nbJ,
                                                          double* sommes, int32_t nbRetards) noexcept
{
    if (nbRetards == 12)
        carresDecales<double, Doubles4, 3> (a, b, nbJ, sommes, nbRetards);
    else
        carresDecales<double, Doubles4, 2> (a, b, nbJ, sommes, nbRetards);
}

__attribute__ ((target ("avx2"))) void correlationsAvx2 (const double* y, int32_t nbI, int32_t decalage,
                                                         double* produits, double* energies,
                                                         int32_t nbRetards) noexcept
{
    if (nbRetards >= 8)
        correlationsDecalees<Doubles4> (y, nbI, decalage, produits, energies, nbRetards);
    else
        correlationsDecalees<Doubles2> (y, nbI, decalage, produits, energies, nbRetards);
}

__attribute__ ((target ("avx2"))) double carresAvx2 (const float* x, int64_t n) noexcept
{
    return sommeCarres<Doubles4> (x, n);
}

__attribute__ ((target ("avx2"))) CarresEtSomme carresEtSommeAvx2 (const float* x, int64_t n) noexcept
{
    return sommeCarresEtSomme<Doubles4> (x, n);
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

__attribute__ ((target ("avx2,fma"))) void polyphaseAvx2 (const LecturePolyphase& lecture,
                                                          const float* facteurs, float* const* cumuls,
                                                          int32_t debut, int32_t fin) noexcept
{
    lecturesPolyphaseChoisies<Flottants8> (lecture, facteurs, cumuls, debut, fin);
}

__attribute__ ((target ("avx2"))) void rangeesAvx2 (const float* noyau, double taux, int32_t demiTaps,
                                                    int32_t phases, int32_t premiere, int32_t fin,
                                                    int32_t largeur, float* rangees) noexcept
{
    rangeesEtirees<Flottants8> (noyau, taux, demiTaps, phases, premiere, fin, largeur, rangees);
}

__attribute__ ((target ("avx2"))) void sommesAvx2 (const float* queue, const float* const* pieces,
                                                   int32_t nbPieces, int32_t nb, float* totaux,
                                                   const float* trame, int32_t fenetre, double e0,
                                                   double* energies) noexcept
{
    sommesNsdf<Flottants8> (queue, pieces, nbPieces, nb, totaux, trame, fenetre, e0, energies);
}

__attribute__ ((target ("avx2"))) void normaliserAvx2 (const float* difference, const double* energies,
                                                       double e0, float* nsdf, int32_t n) noexcept
{
    normaliserDifferences<Doubles4> (difference, energies, e0, nsdf, n);
}

// The same operations in VEX encoding: three-operand forms, with fewer copies between registers.
__attribute__ ((target ("avx2"))) void filtrerSectionsAvx2 (const float* x, int32_t nb, Biquad& passeBas,
                                                            Biquad& premiere, Biquad& seconde, float* lisse,
                                                            uint64_t premier, uint64_t masque,
                                                            float* filtres) noexcept
{
    sections (x, nb, passeBas, premiere, seconde, lisse, premier, masque, filtres);
}

Noyaux choisir() noexcept
{
    __builtin_cpu_init();
    if (__builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma"))
        return {carresFlottantsAvx2, carresDoublesAvx2,  correlationsAvx2, carresAvx2,
                carresEtSommeAvx2,   lecturesAvx2,       alterneesAvx2,    auDoubleAvx2,
                coefficientsAvx2,    polyphaseAvx2,      rangeesAvx2,      sommesAvx2,
                normaliserAvx2,      filtrerSectionsAvx2};
    return {carresFlottants, carresDoubles, correlations, carres,         carresEtSomme,
            lectures,        alternees,     auDouble,     coefficients,   polyphase,
            rangees,         sommes,        normaliser,   filtrerSections};
}

#else

Noyaux choisir() noexcept
{
    return {carresFlottants, carresDoubles, correlations, carres,         carresEtSomme,
            lectures,        alternees,     auDouble,     coefficients,   polyphase,
            rangees,         sommes,        normaliser,   filtrerSections};
}

#endif

// Chosen while the library is loaded, so the audio thread never meets a first-use guard.
const Noyaux choisis = choisir();

} // namespace

const Noyaux& noyaux() noexcept
{
    return choisis;
}

} // namespace corla::moteur::calcul
