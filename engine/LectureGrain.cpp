#include "LectureGrain.h"

#include "Calcul.h"
#include "Entree.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace corla::moteur
{

namespace
{

constexpr int taps = NoyauInterpolation::tapsUnitaires;
// The offset from x of the first tap when x is a whole sample.
constexpr double decalageEntier = 1.0 - taps / 2;
// From this position on, x and a later position less than a chunk away are within a factor of 2 of each
// other, so their difference is exact: runs are found by differences, without converting every time.
constexpr double positionExacte = 2.0 * Entree::tailleMorceau;
// At the fastest reading, twice real time, the stretched kernel spans 2 x 16 taps; a bound with room.
constexpr int tapsEtiresMax = 36;

// The tap coefficients of the last two offsets a grain read at, each with its offset. A reading that
// steps by a whole or half input sample per output sample alternates between at most two offsets, so
// it computes each set once; NaN marks an offset that must not be reused.
template <int N> struct CoefficientsRetenus
{
    alignas (16) float coefs[2][N];
    double decalages[2] = {std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::quiet_NaN()};
    int courant = 0;

    // The coefficients for `decalage`, made by `calculer (coefs)` unless one of the two sets holds them.
    template <typename Calcul> const float* pour (double decalage, Calcul&& calculer) noexcept
    {
        if (decalage == decalages[courant])
            return coefs[courant];
        courant ^= 1;
        if (decalage != decalages[courant])
        {
            calculer (coefs[courant]);
            decalages[courant] = decalage;
        }
        return coefs[courant];
    }
};

// How far a run of samples reads at steps of `pas` input samples: from sample n on (n >= 1), the first
// sample before `fin` whose position, computed as `lire` does, is not x + pas n, or fin. Each lane takes
// the scalar steps, four samples at a time while they all hold, then two: the test, not a chain, is the
// cost. The times and the multiples of `pas` (1 or 2) are whole numbers far below 2^53: adding 2 or 2 pas
// to them gives exactly the values of the samples two further, without converting them again.
__attribute__ ((always_inline)) inline int finDeSuite (int n, int fin, int64_t tK, double temps, double taux,
                                                       double position, double x, double pas) noexcept
{
    using V = calcul::Doubles2;
    const V un{0.0, 1.0};
    V t = static_cast<double> (tK + n) + un, attendu = (static_cast<double> (n) + un) * pas;
    const auto tient = [&] (const V& tt, const V& a) { return ((tt - temps) * taux + position) - x == a; };
    for (; n + 4 <= fin; n += 4)
    {
        const auto egaux = tient (t, attendu) & tient (t + 2.0, attendu + 2.0 * pas);
        if ((egaux & __builtin_shufflevector (egaux, egaux, 1, 0))[0] == 0)
            break;
        t += 4.0;
        attendu += 4.0 * pas;
    }
    for (; n + 2 <= fin; n += 2)
    {
        const auto egaux = tient (t, attendu);
        if (egaux[0] == 0)
            return n;
        if (egaux[1] == 0)
            return n + 1;
        t += 2.0;
        attendu += 2.0 * pas;
    }
    if (n < fin && (static_cast<double> (tK + n) - temps) * taux + position - x == n * pas)
        ++n;
    return n;
}

// A grain's reading with its fields and the reading's in registers for one path.
class Lecteur
{
public:
    Lecteur (const Grain& g, const Lecture& l) noexcept
        : noyau (l.noyau), anneau0 (l.anneaux[0]), anneau1 (l.anneaux[1]), cumul0 (l.cumuls[0]),
          cumul1 (l.cumuls[1]), facteurs (l.facteurs), stereo (l.stereo), masque (l.masque),
          taille (l.masque + 1), t0 (l.t0), temps (g.temps), taux (g.taux), position (g.position)
    {
    }

    double positionLue (int k) const noexcept
    {
        return (static_cast<double> (t0 + k) - temps) * taux + position;
    }

    // Reads sample k at x with the coefficients of its own offset.
    void lireSeul (int k, double x) noexcept
    {
        const int64_t debutTaps = calcul::plancher (x) - taps / 2 + 1;
        const double decalage = static_cast<double> (debutTaps) - x;
        const float f = facteurs[k];
        if (decalage == decalageEntier)
        {
            const int64_t i = (debutTaps + taps / 2 - 1) & masque;
            cumul0[k] += f * anneau0[i];
            if (stereo)
                cumul1[k] += f * anneau1[i];
            return;
        }
        alignas (16) float coefs[taps];
        noyau.coefficientsUnitaires (decalage, coefs);
        float lus[taps];
        cumul0[k] += f * calcul::produitScalaire16 (coefs, lireTaps (anneau0, debutTaps, lus));
        if (stereo)
            cumul1[k] += f * calcul::produitScalaire16 (coefs, lireTaps (anneau1, debutTaps, lus));
    }

    // At speed 1 the offset of the taps from the read position stays the same over the grain, so their
    // coefficients are computed once, and consecutive samples, whose taps start one input sample further
    // each, are read together; at half speed (`demi`) every other sample does, and two such runs,
    // interleaved, are read together.
    template <bool demi> void lireParSuites (int premier, int fin) noexcept
    {
        CoefficientsRetenus<taps> retenus;
        for (int k = premier; k < fin;)
        {
            const double x = positionLue (k);
            const int64_t debutTaps = calcul::plancher (x) - taps / 2 + 1;
            const double decalage = static_cast<double> (debutTaps) - x;
            // On a whole sample the only tap read is that sample, with the kernel's 1.
            const bool entier = decalage == decalageEntier;
            const int nbLus = entier ? 1 : taps;
            // The samples that follow at the same offset, one input sample further each, as long as their
            // taps end before the end of the ring.
            const int64_t debut = (entier ? debutTaps + taps / 2 - 1 : debutTaps) & masque;
            const auto contigus = static_cast<int> (std::min<int64_t> (fin - k, taille - nbLus + 1 - debut));
            const int n = suiteAuMemeDecalage (k, x, debutTaps, decalage, contigus);
            if (entier)
            {
                lireEntiers (k, debut, n);
                k += n;
                continue;
            }
            if (n > 1)
            {
                const float* coefs = coefficients (retenus, decalage);
                const auto& lectures = calcul::noyaux().lecturesSuccessives;
                lectures (coefs, anneau0 + debut, facteurs + k, cumul0 + k, n);
                if (stereo)
                    lectures (coefs, anneau1 + debut, facteurs + k, cumul1 + k, n);
                k += n;
                continue;
            }
            if (demi)
                if (const int paires = lireAlternees (retenus, k, fin, x, decalage, debut); paires > 0)
                {
                    k += 2 * paires;
                    continue;
                }
            lireSeul (k, x);
            ++k;
        }
    }

    // At twice the speed the samples that follow read at the same offset, two input samples further
    // each, as long as their taps end before the end of the ring.
    void lireAuDouble (int premier, int fin) noexcept
    {
        const int64_t demiTaps = calcul::plafond (NoyauInterpolation::demiLargeur * taux);
        const auto nbTaps = static_cast<int> (2 * demiTaps);
        const auto& noyaux = calcul::noyaux();
        CoefficientsRetenus<tapsEtiresMax> retenus;
        for (int k = premier; k < fin;)
        {
            const double x = positionLue (k);
            const int64_t debutTaps = calcul::plancher (x) - demiTaps + 1;
            const int64_t debut = debutTaps & masque;
            const bool enroule = debut + nbTaps > taille;
            const auto contigus =
                enroule ? 1
                        : static_cast<int> (std::min<int64_t> (fin - k, (taille - nbTaps - debut) / 2 + 1));
            int n = 1;
            // From there on each tap's distance (debutTaps + j) - x is j plus the offset debutTaps - x:
            // readings at the same offset have the same coefficients, bit for bit.
            if (x >= positionExacte)
                n = finDeSuite (n, contigus, t0 + k, temps, taux, position, x, 2.0);
            const double decalage = static_cast<double> (debutTaps) - x;
            const float* coefs =
                retenus.pour (decalage, [&] (float* c)
                              { noyaux.coefficientsEtires (noyau.paires(), debutTaps, x, taux, nbTaps, c); });
            // A sample whose taps run over the end of the ring reads them gathered.
            float taps[2][tapsEtiresMax];
            const float* lus[2] = {anneau0 + debut, anneau1 + debut};
            if (enroule)
                for (int c = 0; c < (stereo ? 2 : 1); ++c)
                {
                    calcul::copierAnneau (c == 0 ? anneau0 : anneau1, static_cast<uint64_t> (masque),
                                          static_cast<uint64_t> (debutTaps), nbTaps, taps[c]);
                    lus[c] = taps[c];
                }
            noyaux.lecturesAuDouble (coefs, nbTaps, lus[0], facteurs + k, cumul0 + k, n);
            if (stereo)
                noyaux.lecturesAuDouble (coefs, nbTaps, lus[1], facteurs + k, cumul1 + k, n);
            k += n;
        }
    }

    // Samples premier .. fin - 1 one at a time through a table of the kernel by phase
    // (calcul::LecturePolyphase).
    void lirePolyphase (const Lecture& l, const float* rangees, int32_t largeur, int32_t phases,
                        int32_t demiTaps, int premier, int fin) const noexcept
    {
        const calcul::LecturePolyphase lecture{rangees,        largeur, phases, demiTaps, {anneau0, anneau1},
                                               stereo ? 2 : 1, masque,  t0,     temps,    taux,
                                               position};
        calcul::noyaux().lecturesPolyphase (lecture, facteurs, l.cumuls, premier, fin);
    }

private:
    // The 16 samples of an input ring from absolute index `premier` on: in place when they do not wrap
    // around the ring's end, else gathered into `tampon`.
    const float* lireTaps (const float* anneau, int64_t premier, float* tampon) const noexcept
    {
        const int64_t debut = premier & masque;
        if (debut + taps <= taille)
            return anneau + debut;
        for (int k = 0; k < taps; ++k)
            tampon[k] = anneau[(premier + k) & masque];
        return tampon;
    }

    // How many samples from k on read at the offset of sample k, one input sample further each (at
    // least 1, at most `contigus`).
    int suiteAuMemeDecalage (int k, double x, int64_t debutTaps, double decalage, int contigus) const noexcept
    {
        // From positionExacte on, the difference of two positions is n exactly when sample k + n reads at
        // the same offset, n input samples further.
        if (x >= positionExacte)
            return finDeSuite (1, contigus, t0 + k, temps, taux, position, x, 1.0);
        int n = 1;
        for (; n < contigus; ++n)
        {
            const double xSuivant = positionLue (k + n);
            const int64_t debutSuivant = calcul::plancher (xSuivant) - taps / 2 + 1;
            if (debutSuivant != debutTaps + n || static_cast<double> (debutSuivant) - xSuivant != decalage)
                break;
        }
        return n;
    }

    // Samples k .. k + n - 1 on whole input samples from ring index `debut` on.
    void lireEntiers (int k, int64_t debut, int n) noexcept
    {
        for (int m = 0; m < n; ++m)
            cumul0[k + m] += facteurs[k + m] * anneau0[debut + m];
        if (stereo)
            for (int m = 0; m < n; ++m)
                cumul1[k + m] += facteurs[k + m] * anneau1[debut + m];
    }

    const float* coefficients (CoefficientsRetenus<taps>& retenus, double decalage) const noexcept
    {
        return retenus.pour (decalage, [&] (float* c) { noyau.coefficientsUnitaires (decalage, c); });
    }

    // At half speed every other sample reads at the same offset, one input sample further: from sample
    // k (at x, offset `decalage`, first tap at ring index `debut`), the pairs of samples read together as
    // two interleaved runs. Returns how many pairs it read, 0 when fewer than two would be.
    int lireAlternees (CoefficientsRetenus<taps>& retenus, int k, int fin, double x, double decalage,
                       int64_t debut) noexcept
    {
        if (!(x >= positionExacte && fin - k >= 4 && positionLue (k + 2) - x == 1.0))
            return 0;
        const double x1 = positionLue (k + 1);
        const int64_t debutTaps1 = calcul::plancher (x1) - taps / 2 + 1;
        const double decalage1 = static_cast<double> (debutTaps1) - x1;
        const int64_t debut1 = debutTaps1 & masque;
        const auto nbPaires = static_cast<int> (
            std::min<int64_t> ((fin - k) / 2, taille - taps + 1 - std::max (debut, debut1)));
        int m = 1;
        if (decalage1 != decalageEntier)
            while (m < nbPaires && positionLue (k + 2 * m) - x == m && positionLue (k + 1 + 2 * m) - x1 == m)
                ++m;
        if (m <= 1)
            return 0;
        // The first set stays where it is while the other slot takes the second.
        const float* coefs = coefficients (retenus, decalage);
        const float* coefs1 = coefficients (retenus, decalage1);
        const auto& alternees = calcul::noyaux().lecturesAlternees;
        alternees (coefs, anneau0 + debut, coefs1, anneau0 + debut1, facteurs + k, cumul0 + k, m);
        if (stereo)
            alternees (coefs, anneau1 + debut, coefs1, anneau1 + debut1, facteurs + k, cumul1 + k, m);
        return m;
    }

    const NoyauInterpolation& noyau;
    const float* anneau0;
    const float* anneau1;
    float* cumul0;
    float* cumul1;
    const float* facteurs;
    bool stereo;
    int64_t masque, taille, t0;
    double temps, taux, position;
};

void lireUnitaire (const Grain& g, const Lecture& l, int premier, int fin) noexcept
{
    Lecteur (g, l).lireParSuites<false> (premier, fin);
}

void lireDemi (const Grain& g, const Lecture& l, int premier, int fin) noexcept
{
    Lecteur (g, l).lireParSuites<true> (premier, fin);
}

// Below speed 1 the offsets only repeat at exactly half the speed: through the kernel's own phases.
void lireLente (const Grain& g, const Lecture& l, int premier, int fin) noexcept
{
    Lecteur (g, l).lirePolyphase (l, l.noyau.rangeesUnitaires(), taps,
                                  NoyauInterpolation::pointsParEchantillon, NoyauInterpolation::demiLargeur,
                                  premier, fin);
}

void lireDouble (const Grain& g, const Lecture& l, int premier, int fin) noexcept
{
    Lecteur (g, l).lireAuDouble (premier, fin);
}

// Faster than real time, through the phases of the kernel stretched by the speed.
void lireRapide (const Grain& g, const Lecture& l, int premier, int fin) noexcept
{
    const TablesEtirees::Table& table = l.etirees.pour (g.taux, l.noyau);
    Lecteur (g, l).lirePolyphase (l, table.rangees, table.largeur, TablesEtirees::phases, table.demiTaps,
                                  premier, fin);
}

} // namespace

Allure allureDe (double taux) noexcept
{
    if (taux > 1.0)
        return taux == 2.0 ? Allure::Double : Allure::Rapide;
    return taux == 1.0 ? Allure::Unitaire : taux == 0.5 ? Allure::Demi : Allure::Lente;
}

// The paths by their speed, as a switch rather than an array of function pointers: each then inlines
// into the rendering, which knows that the sums and the factors are arrays of its own, apart; called
// through pointers, the readings took 0.8 % more of the engine's instructions.
void lireGrain (const Grain& g, const Lecture& lecture, int premier, int fin) noexcept
{
    switch (allureDe (g.taux))
    {
    case Allure::Unitaire:
        lireUnitaire (g, lecture, premier, fin);
        break;
    case Allure::Demi:
        lireDemi (g, lecture, premier, fin);
        break;
    case Allure::Lente:
        lireLente (g, lecture, premier, fin);
        break;
    case Allure::Double:
        lireDouble (g, lecture, premier, fin);
        break;
    case Allure::Rapide:
        lireRapide (g, lecture, premier, fin);
        break;
    }
}

} // namespace corla::moteur
