// The vectorised lagged sums must give the plain loops' results bit for bit, in the build chosen for
// this processor as well as in the portable one.

#include "Calcul.h"
#include "Detecteur.h"
#include "Numerique.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <tuple>
#include <vector>

namespace
{

namespace calcul = corla::moteur::calcul;

// Repeatable values in [-0.5, 0.5) from a linear congruential generator that wraps modulo 2^32.
// The shift drops the 8 low bits, the least random ones, and leaves 24, so each value is exact in
// a float as well as in a double. The same seed gives the same sequence, and a failure can be
// replayed.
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

// The reference for the squared differences: s[k] is the sum over j of (a[j] - b[j + k])², so b
// needs nbJ + nbRetards - 1 values. With a = {1, 2}, b = {1, 2, 4} and two lags, s[0] = 0 and s[1]
// = 1 + 4 = 5. Each lag adds its terms in rising j, an order that an exact comparison depends on.
template <typename T> std::vector<T> carresSimples (const T* a, const T* b, int32_t nbJ, int32_t nbRetards)
{
    std::vector<T> s (static_cast<size_t> (nbRetards));
    for (int32_t k = 0; k < nbRetards; ++k)
        for (int32_t j = 0; j < nbJ; ++j)
        {
            const T e = a[j] - b[j + k];
            s[static_cast<size_t> (k)] += e * e;
        }
    return s;
}

// A kernel table of random values, 0 at its ends (0, 8192 and 8193) as the kernel is.
std::vector<float> noyauAleatoire (uint32_t graine)
{
    // Position 8191.x interpolates towards entry 8192, the highest one that coefficientsDefinis
    // reads.
    auto noyau = aleatoire<float> (8194, graine);
    noyau[0] = noyau[8192] = noyau[8193] = 0.0f;
    return noyau;
}

// The coefficients of a reading faster than real time, one tap at a time as their definition gives them.
std::vector<float> coefficientsDefinis (const std::vector<float>& noyau, int64_t premier, double position,
                                        double taux, int32_t nb)
{
    std::vector<float> valeurs (static_cast<size_t> (nb));
    for (int32_t k = 0; k < nb; ++k)
    {
        // A tap exactly at `position` falls on entry 4096, the middle of the table, and the others
        // spread around it by the scale for this speed.
        const double j =
            ((static_cast<double> (premier) + k) - position) * calcul::echelleNoyau (taux) + 4096.0;
        // Taps outside the table keep the 0 they were created with. As the end entries are 0 too,
        // the interpolated values fade to 0 at the limits without a jump.
        if (j > 0.0 && j < 8192.0)
        {
            const auto e = static_cast<size_t> (j);
            // The fraction is rounded to float before the interpolation, and a bit-for-bit match
            // needs that rounding at this very place. For j = 4096.25, e is 4096 and f is 0.25, a
            // quarter of the way to entry 4097.
            const float f = static_cast<float> (j - static_cast<double> (e));
            valeurs[static_cast<size_t> (k)] = noyau[e] + (noyau[e + 1] - noyau[e]) * f;
        }
    }
    return valeurs;
}

TEST (Calcul, LaggedSquaredDifferencesMatchThePlainLoop)
{
    // Counts on both sides of multiples of 16 exercise full vectors as well as the lags left over
    // after them.
    for (const int32_t nbRetards : {16, 17, 31, 32, 33, 160, 174, 231})
    {
        SCOPED_TRACE (nbRetards);
        const auto a = aleatoire<float> (200, 1u),
                   b = aleatoire<float> (200 + static_cast<size_t> (nbRetards), 2u);
        const auto attendu = carresSimples (a.data(), b.data(), 200, nbRetards);
        std::vector<float> choisi (static_cast<size_t> (nbRetards)),
            portable (static_cast<size_t> (nbRetards));
        // Two builds face the same reference: the one noyaux() supplies for this processor, then
        // the portable template instantiated directly. The second would otherwise go untested on a
        // machine where another build is chosen.
        calcul::noyaux().carresFlottants (a.data(), b.data(), 200, choisi.data(), nbRetards);
        calcul::carresDecales<float, calcul::Flottants4, 4> (a.data(), b.data(), 200, portable.data(),
                                                             nbRetards);
        // Vectors are compared with ==, without tolerance, so a single sum added in another order
        // is enough to fail.
        EXPECT_EQ (choisi, attendu);
        EXPECT_EQ (portable, attendu);
    }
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

// The products are the plain loop's bit for bit; the lagged energies slide the window, so they agree
// with it to rounding, and the build chosen for this processor agrees with the portable one exactly.
TEST (Calcul, LaggedCorrelationsMatchThePlainLoop)
{
    const int32_t decalage = 210;
    for (const int32_t nbI : {241, 803})
        for (const int32_t nbRetards : {4, 5, 8, 9, 12, 16, 27, 31})
        {
            SCOPED_TRACE (testing::Message() << nbI << " x " << nbRetards);
            // The highest index read below is nbI + decalage + nbRetards - 2, which this length
            // covers.
            const auto y = aleatoire<double> (static_cast<size_t> (nbI + decalage + nbRetards), 5u);
            std::vector<double> produits (static_cast<size_t> (nbRetards)),
                energies (static_cast<size_t> (nbRetards));
            for (int32_t k = 0; k < nbRetards; ++k)
                for (int32_t i = 0; i < nbI; ++i)
                {
                    const double z = y[static_cast<size_t> (i + decalage + k)];
                    produits[static_cast<size_t> (k)] += y[static_cast<size_t> (i)] * z;
                    energies[static_cast<size_t> (k)] += z * z;
                }
            std::vector<double> p (static_cast<size_t> (nbRetards)), e (static_cast<size_t> (nbRetards));
            std::vector<double> pPortable (p), ePortable (e);
            calcul::noyaux().correlations (y.data(), nbI, decalage, p.data(), e.data(), nbRetards);
            calcul::correlationsDecalees<calcul::Doubles2> (y.data(), nbI, decalage, pPortable.data(),
                                                            ePortable.data(), nbRetards);
            EXPECT_EQ (p, produits);
            EXPECT_EQ (pPortable, produits);
            EXPECT_EQ (e, ePortable);
            // The tolerance is relative. The values have a mean square near 1/12, so 241 terms
            // give an energy of about 20 and an allowed gap of about 2e-12.
            for (size_t k = 0; k < energies.size(); ++k)
                EXPECT_NEAR (e[k], energies[k], 1e-13 * energies[k]);
        }
}

// The engine's other kernels: the build chosen for this processor agrees with the portable one and
// with the definition written one term at a time.
TEST (Calcul, EnergyReadingsAndStretchedCoefficientsMatchTheirDefinitions)
{
    const auto x = aleatoire<float> (1003, 6u);
    for (const int64_t n : {0, 7, 8, 9, 64, 1003})
    {
        SCOPED_TRACE (n);
        // Eight partial sums, one for each index modulo 8, as a vectorised sum keeps them.
        // Floating-point addition is not associative, so this split and the pairing of the partial
        // sums below are part of the definition and cannot be rearranged.
        double partielles[8] = {};
        int64_t i = 0;
        for (; i + 8 <= n; i += 8)
            for (int q = 0; q < 8; ++q)
                partielles[q] +=
                    static_cast<double> (x[static_cast<size_t> (i + q)]) * x[static_cast<size_t> (i + q)];
        double attendu = ((partielles[0] + partielles[4]) + (partielles[2] + partielles[6])) +
                         ((partielles[1] + partielles[5]) + (partielles[3] + partielles[7]));
        // The samples left after the last block of eight are added one by one to the combined
        // total. With n = 9 that is x[8] alone; with n = 7 there is no block and all seven come
        // through here.
        for (; i < n; ++i)
            attendu += static_cast<double> (x[static_cast<size_t> (i)]) * x[static_cast<size_t> (i)];
        EXPECT_EQ (calcul::noyaux().sommeCarres (x.data(), n), attendu);
        EXPECT_EQ (calcul::sommeCarres<calcul::Doubles2> (x.data(), n), attendu);
    }

    const auto coefs = aleatoire<float> (16, 7u), facteurs = aleatoire<float> (13, 8u);
    // Starting from 0.25 instead of 0 shows that the kernels add to what the output holds: one
    // that overwrote it would fail. The 13 readings leave one over after three groups of four.
    std::vector<float> attendu (13, 0.25f), choisi (13, 0.25f), portable (13, 0.25f);
    for (size_t k = 0; k < 13; ++k)
        attendu[k] += facteurs[k] * calcul::produitScalaire16 (coefs.data(), x.data() + k);
    calcul::noyaux().lecturesSuccessives (coefs.data(), x.data(), facteurs.data(), choisi.data(), 13);
    calcul::lecturesSuccessives<calcul::Flottants4> (coefs.data(), x.data(), facteurs.data(), portable.data(),
                                                     13);
    EXPECT_EQ (choisi, attendu);
    EXPECT_EQ (portable, attendu);

    // The stretched coefficients at the ends of the speeds, then at random speeds and positions.
    const auto noyau = noyauAleatoire (9u);
    // The kernels read this table while the reference interpolates `noyau` itself, so an error in
    // building the pairs shows up too.
    const auto paires = calcul::tableDePaires (noyau);
    // (speed, position, first tap)
    std::vector<std::tuple<double, double, int64_t>> cas = {
        {1.0, 1010.3, 1000}, {1.37, 1010.3, 1000}, {2.0, 1010.3, 1000}};
    // Taken two by two, these give 2000 cases, with a speed in [1, 2) and a position in [2980,
    // 3020).
    const auto hasards = aleatoire<double> (4000, 12u);
    for (size_t i = 0; i < hasards.size(); i += 2)
    {
        const double taux = 1.5 + hasards[i], position = 3000.0 + 40.0 * hasards[i + 1];
        // The taps surround the position evenly. At speed 1.5 and position 3000.5 there are 12 on
        // each side, from 3000 - 12 + 1 = 2989 to 3012.
        cas.emplace_back (taux, position, calcul::plancher (position) - calcul::plafond (8.0 * taux) + 1);
    }
    for (const auto& [taux, position, premier] : cas)
    {
        SCOPED_TRACE (taux);
        SCOPED_TRACE (position);
        const int32_t nb = 2 * static_cast<int32_t> (std::ceil (8.0 * taux));
        const auto valeurs = coefficientsDefinis (noyau, premier, position, taux, nb);
        // The eight extra places give the kernels room to write past nb. They are cut off before
        // the comparison, so what they hold does not matter.
        std::vector<float> c1 (static_cast<size_t> (nb) + 8), c2 (static_cast<size_t> (nb) + 8);
        calcul::noyaux().coefficientsEtires (paires.data(), premier, position, taux, nb, c1.data());
        calcul::coefficientsEtires<calcul::Doubles2> (paires.data(), premier, position, taux, nb, c2.data());
        c1.resize (static_cast<size_t> (nb));
        c2.resize (static_cast<size_t> (nb));
        // An assertion that stops the test, since one error here would otherwise be reported for
        // thousands of cases.
        ASSERT_EQ (c1, valeurs);
        ASSERT_EQ (c2, valeurs);
    }

    // The normalised function, with lagged energies below zero (a rounding of the running energy) and a
    // silent window, whose lags all read 0.
    const auto differences = aleatoire<float> (11, 10u);
    auto energies = aleatoire<double> (11, 11u);
    // Set by hand so that at least one energy is below zero whatever the seed yields. It counts as
    // 0 in the reference, which makes the denominator 0 + 0.75 for that lag.
    energies[3] = -0.25;
    for (const double e0 : {0.75, 0.0})
    {
        SCOPED_TRACE (e0);
        if (e0 == 0.0)
            energies.assign (11, 0.0);
        std::vector<float> valeurs (11), normaliseChoisi (11), normalisePortable (11);
        for (size_t k = 0; k < 11; ++k)
        {
            const double m = std::max (energies[k], 0.0) + e0;
            // Below the threshold the result is 0 rather than a division by zero. In the silent
            // case m is exactly 0 for every lag, although the differences are not.
            valeurs[k] = m > 1e-20 ? static_cast<float> (1.0 - differences[k] / m) : 0.0f;
        }
        calcul::noyaux().normaliser (differences.data(), energies.data(), e0, normaliseChoisi.data(), 11);
        calcul::normaliserDifferences<calcul::Doubles2> (differences.data(), energies.data(), e0,
                                                         normalisePortable.data(), 11);
        EXPECT_EQ (normaliseChoisi, valeurs);
        EXPECT_EQ (normalisePortable, valeurs);
    }
}

// The NSDF's lag totals and lagged energies: lag counts below a vector, with a partial last vector, and odd
// (the last energy then has no pair); one piece and several.
TEST (Calcul, NsdfSumsMatchTheirDefinition)
{
    constexpr int32_t fenetre = 30;
    const double e0 = 3.5;
    for (const int32_t nb : {7, 16, 23, 174})
        for (const int32_t nbPieces : {1, 7})
        {
            SCOPED_TRACE (nb);
            SCOPED_TRACE (nbPieces);
            const auto n = static_cast<size_t> (nb);
            const auto queue = aleatoire<float> (n, 20u), trame = aleatoire<float> (n + fenetre, 21u);
            std::vector<std::vector<float>> pieces;
            std::vector<const float*> adresses;
            // The addresses stay valid while `pieces` grows: when the outer vector reallocates,
            // its inner vectors are moved and keep their buffers.
            for (int32_t c = 0; c < nbPieces; ++c)
                adresses.push_back (pieces.emplace_back (aleatoire<float> (n, 22u + c)).data());

            std::vector<float> totaux (n);
            std::vector<double> energies (n + 1);
            for (size_t k = 0; k < n; ++k)
            {
                // The queue comes first and the pieces follow in their order. These are float
                // sums, so another order could change the last bits.
                totaux[k] = queue[k];
                for (const auto& piece : pieces)
                    totaux[k] += piece[k];
            }
            // The change in energy when the window of 30 samples moves back by one: the sample at
            // its new start enters and the one past its new end leaves. For nb = 7 and tau = 1,
            // trame[6] enters and trame[36], the last sample, leaves; at tau = nb, trame[0]
            // enters.
            const auto variation = [&] (int32_t tau)
            {
                const double entrant = trame[static_cast<size_t> (nb - tau)];
                const double sortant = trame[static_cast<size_t> (nb + fenetre - tau)];
                return entrant * entrant - sortant * sortant;
            };
            // The start value is arbitrary and not the energy of the frame, since only the
            // recurrence from it is under test.
            double energie = e0;
            // Lags go in pairs, both computed from the energy before the pair. The even one adds
            // the sum of the two changes in one go, which may round differently from adding them
            // in turn. With nb = 7 the pairs are 1-2, 3-4 and 5-6, and 7 stands alone. Entry 0
            // stays at 0 and is compared as well.
            for (int32_t tau = 1; tau <= nb; tau += 2)
            {
                const double impaire = variation (tau);
                energies[static_cast<size_t> (tau)] = energie + impaire;
                if (tau < nb)
                {
                    energie = energie + (impaire + variation (tau + 1));
                    energies[static_cast<size_t> (tau + 1)] = energie;
                }
            }

            // Both builds have the same signature, so the condition picks a function and one
            // argument list serves for either.
            for (const bool choisi : {true, false})
            {
                std::vector<float> t (n);
                std::vector<double> e (n + 1);
                (choisi ? calcul::noyaux().sommesNsdf
                        : calcul::sommesNsdf<calcul::Flottants4>)(queue.data(), adresses.data(), nbPieces, nb,
                                                                  t.data(), trame.data(), fenetre, e0,
                                                                  e.data());
                EXPECT_EQ (t, totaux);
                EXPECT_EQ (e, energies);
            }
        }
}

// The mask of the positive values: -0, NaN and the smallest denormal around the ends of the vectors.
TEST (Calcul, PositiveMaskMatchesTheComparison)
{
    std::vector<float> x = aleatoire<float> (64, 30u);
    // Neither -0 nor NaN is greater than 0, so bits 3 and 4 must stay clear, while the denormal is
    // positive and must set bit 5. A test of the sign bit alone would get the NaN or the zeros
    // wrong.
    x[3] = -0.0f;
    x[4] = std::nanf ("");
    x[5] = std::numeric_limits<float>::denorm_min();
    // Sets the top bit of the mask, which is lost if a shift is done in 32 bits.
    x[63] = 1.0f;
    for (const int32_t n : {0, 3, 4, 6, 63, 64})
    {
        SCOPED_TRACE (n);
        uint64_t attendu = 0;
        // Bit i stands for x[i], so 64 values are the most one mask can hold, and n = 0 gives an
        // empty mask.
        for (int32_t i = 0; i < n; ++i)
            attendu |= static_cast<uint64_t> (x[static_cast<size_t> (i)] > 0.0f) << i;
        EXPECT_EQ (calcul::positifs (x.data(), n), attendu);
    }
}

// The input filters over runs of samples give the one-sample sections' outputs and states bit for bit:
// from states that make the first output tiny while no state is, through a voice, its decay into digital
// silence (where the tiny states and outputs are cleared), a stretch of denormal and signed-zero input and
// the voice again, with the mono ring wrapping around.
TEST (Calcul, InputFiltersMatchTheirOneSampleSections)
{
    const auto voix = aleatoire<float> (400, 40u);
    std::vector<float> x{1e-18f};
    x.insert (x.end(), voix.begin(), voix.end());
    x.resize (x.size() + 700, 0.0f);
    for (int i = 0; i < 60; ++i)
        x.push_back ((i % 2 == 0 ? 1.0f : -1.0f) * std::numeric_limits<float>::denorm_min() *
                     static_cast<float> (i));
    x.insert (x.end(), {-0.0f, 1e-38f, -0.0f, 0.0f});
    x.insert (x.end(), voix.begin(), voix.end());

    corla::moteur::Biquad passeBas, unPasseBas;
    corla::moteur::FiltreAntiRepliement antiRepliement, unAntiRepliement;
    passeBas.reglerPasseBas (std::tan (M_PI * 900.0 / 48000.0), 0.70710678);
    antiRepliement.section1.reglerPasseBas (std::tan (M_PI * 5000.0 / 48000.0), 0.5411961);
    antiRepliement.section2.reglerPasseBas (std::tan (M_PI * 5000.0 / 48000.0), 1.30656296);
    // b0 x[0] + s1, the first output, comes out near 2e-31; the states stay near 1e-20.
    passeBas.s1 = 2e-31 - passeBas.b0 * static_cast<double> (x[0]);
    unPasseBas = passeBas;
    unAntiRepliement = antiRepliement;

    constexpr uint64_t masque = 1023;
    std::vector<float> lisse (masque + 1), filtres (x.size());
    const auto memeFloat = [] (float a, float b) { return std::memcmp (&a, &b, sizeof a) == 0; };
    const auto memesEtats = [] (const corla::moteur::Biquad& a, const corla::moteur::Biquad& b)
    { return std::memcmp (&a.s1, &b.s1, sizeof a.s1) == 0 && std::memcmp (&a.s2, &b.s2, sizeof a.s2) == 0; };
    size_t debut = 0;
    for (const int32_t nb : {1, 100, 1, 250, 333, 7, 200, 64, 500, 96, 1000})
    {
        const auto n = std::min (static_cast<size_t> (nb), x.size() - debut);
        const uint64_t premier = 200 + debut;
        calcul::noyaux().filtrerSections (x.data() + debut, static_cast<int32_t> (n), passeBas,
                                          antiRepliement.section1, antiRepliement.section2, lisse.data(),
                                          premier, masque, filtres.data() + debut);
        for (size_t j = debut; j < debut + n; ++j)
        {
            SCOPED_TRACE (j);
            const auto bas = static_cast<float> (corla::moteur::sansDenormal (unPasseBas.filtrer (x[j])));
            ASSERT_TRUE (memeFloat (lisse[(premier + j - debut) & masque], bas));
            ASSERT_TRUE (memeFloat (filtres[j], unAntiRepliement.filtrer (x[j])));
        }
        EXPECT_TRUE (memesEtats (passeBas, unPasseBas));
        EXPECT_TRUE (memesEtats (antiRepliement.section1, unAntiRepliement.section1));
        EXPECT_TRUE (memesEtats (antiRepliement.section2, unAntiRepliement.section2));
        debut += n;
    }
    EXPECT_EQ (debut, x.size());
}

// The grain readings that give each output sample a lane, at half and at twice the speed: every sample's
// sum as one reading at a time forms it, for runs shorter than a vector, with a partial last vector, and
// (at twice the speed) longer than the stretch the input is split over; tap counts with and without a
// last pair outside the groups of four.
TEST (Calcul, InterleavedAndDoubleSpeedReadingsMatchOneReadingAtATime)
{
    const auto x = aleatoire<float> (400, 13u), facteurs = aleatoire<float> (300, 14u);
    const auto coefsPairs = aleatoire<float> (16, 15u), coefsImpairs = aleatoire<float> (16, 16u);
    for (const int32_t n : {1, 3, 4, 8, 13, 37})
    {
        SCOPED_TRACE (n);
        const auto taille = static_cast<size_t> (2 * n);
        std::vector<float> attendu (taille, 0.25f), choisi (taille, 0.25f), portable (taille, 0.25f);
        for (size_t m = 0; m < static_cast<size_t> (n); ++m)
        {
            // Even and odd outputs are two separate readings, each with its own coefficients and
            // starting point. Either one moves on by one input sample for every two outputs, which
            // is half speed. For m = 2, output 4 reads from x[2] and output 5 from x[103].
            attendu[2 * m] += facteurs[2 * m] * calcul::produitScalaire16 (coefsPairs.data(), x.data() + m);
            attendu[2 * m + 1] +=
                facteurs[2 * m + 1] * calcul::produitScalaire16 (coefsImpairs.data(), x.data() + 101 + m);
        }
        calcul::noyaux().lecturesAlternees (coefsPairs.data(), x.data(), coefsImpairs.data(), x.data() + 101,
                                            facteurs.data(), choisi.data(), n);
        calcul::lecturesAlternees<calcul::Flottants4> (coefsPairs.data(), x.data(), coefsImpairs.data(),
                                                       x.data() + 101, facteurs.data(), portable.data(), n);
        EXPECT_EQ (choisi, attendu);
        EXPECT_EQ (portable, attendu);
    }

    const auto coefs = aleatoire<float> (36, 17u);
    // 18 taps are four groups of four and a last pair, while 32 and 36 divide evenly.
    for (const int32_t nb : {18, 32, 36})
        for (const int32_t n : {1, 7, 13, 70, 150})
        {
            SCOPED_TRACE (nb);
            SCOPED_TRACE (n);
            const auto taille = static_cast<size_t> (n);
            std::vector<float> attendu (taille, 0.25f), choisi (taille, 0.25f), portable (taille, 0.25f);
            // Each output moves two input samples further. The longest case, output 149 with 36
            // taps, ends at x[333], inside the 400 available.
            for (size_t k = 0; k < taille; ++k)
                attendu[k] += facteurs[k] * calcul::produitScalaire (coefs.data(), x.data() + 2 * k, nb);
            calcul::noyaux().lecturesAuDouble (coefs.data(), nb, x.data(), facteurs.data(), choisi.data(), n);
            calcul::lecturesAuDouble<calcul::Flottants4> (coefs.data(), nb, x.data(), facteurs.data(),
                                                          portable.data(), n);
            EXPECT_EQ (choisi, attendu);
            EXPECT_EQ (portable, attendu);
        }
}

// The readings through a table by phase, each output sample with its coefficients interpolated between two
// rows: against the same interpolation and sum in double precision, mono and stereo, every row width, at
// random speeds, over a stretch whose taps run past the end of a small ring. The sums may be formed in any
// order, so the two builds are held to the double-precision reading, not to each other's bits.
TEST (Calcul, PolyphaseReadingsInterpolateTheirRows)
{
    constexpr int32_t phases = 8;
    constexpr int64_t masque = 255;
    const auto gauche = aleatoire<float> (256, 19u), droite = aleatoire<float> (256, 20u);
    const auto facteurs = aleatoire<float> (40, 21u);
    const auto vitesses = aleatoire<double> (4, 22u);
    for (const int32_t largeur : {8, 16, 24, 32})
        for (const double hasard : vitesses)
            for (const int32_t nbCanaux : {1, 2})
            {
                const double taux = 1.5 + hasard;
                SCOPED_TRACE (testing::Message() << largeur << " taps, speed " << taux << ", " << nbCanaux);
                const auto rangees = aleatoire<float> (static_cast<size_t> ((phases + 2) * largeur), 23u);
                // Taps from about 1000 to 1090 in a ring of 256.
                const calcul::LecturePolyphase lecture{
                    rangees.data(), largeur, phases, largeur / 2, {gauche.data(), droite.data()},
                    nbCanaux,       masque,  3000,   3010.25,     taux,
                    1010.6};
                std::vector<double> attendu[2];
                std::vector<float> choisi[2], portable[2];
                for (int c = 0; c < 2; ++c)
                {
                    attendu[c] = std::vector<double> (40, 0.25);
                    choisi[c] = portable[c] = std::vector<float> (40, 0.25f);
                    if (c >= nbCanaux)
                        continue;
                    for (int32_t k = 3; k < 37; ++k)
                    {
                        const double x = (static_cast<double> (3000 + k) - 3010.25) * taux + lecture.position;
                        const int64_t premier = calcul::plancher (x) - largeur / 2 + 1;
                        const double q = (static_cast<double> (premier) - x + largeur / 2) * phases;
                        const auto r = static_cast<size_t> (q);
                        const double f = q - static_cast<double> (r);
                        double somme = 0.0;
                        for (size_t j = 0; j < static_cast<size_t> (largeur); ++j)
                        {
                            const double g = rangees[r * static_cast<size_t> (largeur) + j];
                            const double d = rangees[(r + 1) * static_cast<size_t> (largeur) + j];
                            somme += (g + (d - g) * f) * (c == 0 ? gauche : droite)[static_cast<size_t> (
                                                             (premier + static_cast<int64_t> (j)) & masque)];
                        }
                        attendu[c][static_cast<size_t> (k)] += facteurs[static_cast<size_t> (k)] * somme;
                    }
                }
                float* const sommesChoisies[2] = {choisi[0].data(), choisi[1].data()};
                float* const sommesPortables[2] = {portable[0].data(), portable[1].data()};
                calcul::noyaux().lecturesPolyphase (lecture, facteurs.data(), sommesChoisies, 3, 37);
                calcul::lecturesPolyphaseChoisies<calcul::Flottants4> (lecture, facteurs.data(),
                                                                       sommesPortables, 3, 37);
                for (int c = 0; c < 2; ++c)
                    for (size_t k = 0; k < 40; ++k)
                    {
                        EXPECT_NEAR (choisi[c][k], attendu[c][k], 2e-6) << k;
                        EXPECT_NEAR (portable[c][k], attendu[c][k], 2e-6) << k;
                    }
            }
}

} // namespace
