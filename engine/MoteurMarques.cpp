// Pitch marks: one point per period of the voice, at the same place in every period, for the grains
// to be centred on.
//
// A note's first mark goes to the energy peak of one period taken a little behind the newest input.
// Each following mark is found one period after the previous one by normalised cross-correlation of
// the low-passed voice around the previous mark with the voice around the candidate lags (+/- 6 % of
// the detected period). When the detector's period jumps by more than three semitones, the search is
// tried again at the recent spacing of the marks, so an octave error of the detector does not move
// the marks; a genuine jump snaps the mark to the energy peak within half a period. Small drifts are
// only nudged towards the energy peak, which keeps the spacing smooth.

#include "Calcul.h"
#include "Moteur.h"

#include <algorithm>
#include <cmath>

namespace justesse
{

namespace
{

int64_t demiFenetreEnergie (double frequence, double periode)
{
    return std::max<int64_t> (1, std::min (calcul::arrondi (0.0004 * frequence),
                                           static_cast<int64_t> (std::trunc (periode / 8.0))));
}

} // namespace

// Centre c in [premier, dernier] whose samples c - k .. c + k carry the most energy; a later centre
// wins only when clearly stronger, so near-ties keep the earlier one. The squares are taken first, in
// vectors, so that the running sum only adds and subtracts; the bar a centre must pass is kept from one
// record to the next rather than remade at every centre.
int64_t Moteur::centreLePlusFort (int64_t premier, int64_t dernier, int64_t k) noexcept
{
    // carres[i] is the square of sample premier - k + i.
    double* carres = segment.data();
    const int64_t etendue = dernier - premier;
    const int64_t n = etendue + 2 * k + 1;
    calcul::tronconsAnneau (static_cast<uint64_t> (entree.masque()), static_cast<uint64_t> (premier - k), n,
                            [&] (uint64_t i0, int64_t j0, int64_t m)
                            {
                                const float* __restrict x = entree.mono() + i0;
                                double* __restrict c = carres + j0;
                                for (int64_t i = 0; i < m; ++i)
                                {
                                    const double v = x[i];
                                    c[i] = v * v;
                                }
                            });
    double energie = 0.0;
    for (int64_t i = 0; i <= 2 * k; ++i)
        energie += carres[i];
    int64_t meilleur = 0;
    double seuil = energie * 1.000001;
    for (int64_t j = 1; j <= etendue; ++j)
    {
        energie = energie + carres[j + 2 * k] - carres[j - 1];
        if (energie > seuil)
        {
            seuil = energie * 1.000001;
            meilleur = j;
        }
    }
    return premier + meilleur;
}

void Moteur::suivreMarques (bool trameFinie) noexcept
{
    const int64_t n = entree.ecrits();
    attenteRecherche = INT64_MIN;
    const double periodeDetectee = detecteur.periodeTrouvee();

    if (trameFinie && detecteur.estVoise() && detecteur.suiteVoisee() >= 2 && !suiviActif &&
        periodeDetectee >= 2.0)
    {
        const double t = periodeDetectee;
        const int64_t w = std::max (calcul::arrondi (0.5 * t), calcul::arrondi (0.001 * frequence));
        const int64_t k = demiFenetreEnergie (frequence, t);
        const auto etendue = static_cast<int64_t> (std::ceil (t));
        const int64_t c0 = n - w - k - etendue - 2;
        if (c0 >= k)
        {
            marques[0] = static_cast<double> (centreLePlusFort (c0, c0 + etendue, k));
            periodesMarques[0] = t;
            nbMarques = 1;
            teteMarques = 1;
            periodeReference = t;
            suiviActif = true;
        }
    }

    if (!suiviActif || nbMarques <= 0)
        return;
    if (!detecteur.estVoise())
    {
        suiviActif = false;
        return;
    }
    const double t = periodeDetectee;
    if (t < 2.0)
        return;
    const double derniere = marques[(teteMarques + nbMarquesMax - 1) % nbMarquesMax];
    const long long a = calcul::arrondi (derniere);

    if (!recherchePrete (a, t))
    {
        // Until the next frame or until the input reaches this far nothing here can change.
        attenteRecherche = a + bornesRecherche.retardMax + bornesRecherche.demiFenetre + 2;
        return;
    }
    double ecart = t, score = -2.0;
    if (!chercherSuivante (a, t, ecart, score))
        return;
    // More than three semitones away from the recent spacing: maybe an octave error of the detector.
    const bool saut =
        nbMarques >= 2 && periodeReference > 2.0 && std::abs (std::log2 (t / periodeReference)) > 0.25;
    if (saut && score < 0.6)
    {
        double ecart2 = t, score2 = -2.0;
        if (!chercherSuivante (a, periodeReference, ecart2, score2))
            return;
        if (score2 >= 0.8)
        {
            ecart = ecart2;
            score = score2;
        }
    }
    if (score < 0.5)
    {
        suiviActif = false;
        return;
    }

    const double p = derniere + ecart;
    const double g = std::abs (std::log2 (ecart / std::max (periodeReference, 2.0)));
    const int64_t k = demiFenetreEnergie (frequence, ecart);
    const int64_t m = calcul::arrondi (p);
    const auto h = static_cast<int64_t> (std::trunc (g > 0.25 ? ecart / 2.0 : ecart / 3.0));
    double nouvelle = p;
    if (m + h + k < n)
    {
        const auto pic = static_cast<double> (centreLePlusFort (m - h, m + h, k));
        if (g > 0.25)
            nouvelle = pic;
        else if (std::abs (pic - p) > 0.1 * ecart)
            nouvelle = p + std::clamp (0.1 * (pic - p), -0.002 * ecart, 0.002 * ecart);
    }

    const int32_t nbAvant = nbMarques;
    marques[teteMarques] = nouvelle;
    periodesMarques[teteMarques] = ecart;
    teteMarques = (teteMarques + 1) % nbMarquesMax;
    nbMarques = std::min (nbMarques, nbMarquesMax - 1) + 1;

    const double espacement = nouvelle - derniere;
    periodeReference = (g > 0.25 || nbAvant < 2) ? espacement : (espacement + periodeReference) / 2.0;
}

// The search is asked for at every sample until the input reaches far enough, with the same period
// between two detector frames: its bounds are kept.
inline bool Moteur::recherchePrete (long long a, double periode) noexcept
{
    if (!(periode == bornesRecherche.periode))
        bornesRecherche = {periode,
                           std::max (calcul::arrondi (0.5 * periode), calcul::arrondi (0.001 * frequence)),
                           calcul::plafond (1.06 * periode), calcul::plancher (0.94 * periode)};
    return a + bornesRecherche.retardMax + bornesRecherche.demiFenetre + 2 < entree.ecrits();
}

// Correlates the low-passed voice around the last mark with the voice one period later, for lags
// within +/- 6 % of `periode`, plus one lag on each side for the interpolation.
bool Moteur::chercherSuivante (long long a, double periode, double& ecart, double& score) noexcept
{
    if (!recherchePrete (a, periode))
        return false;
    const int64_t h = bornesRecherche.demiFenetre;
    const int64_t e = bornesRecherche.retardMax;
    const int64_t lo = bornesRecherche.retardMin;
    score = -2.0;
    const int64_t nbRetards = e - lo + 3;
    const int64_t longueur = e + 2 * h + 3;
    if (static_cast<int64_t> (correlations.size()) < nbRetards ||
        static_cast<int64_t> (segment.size()) < longueur)
        return true;

    double* y = segment.data();
    calcul::copierAnneau (entree.monoFiltre(), static_cast<uint64_t> (entree.masque()),
                          static_cast<uint64_t> (a - h), longueur, y);
    const double e0 = calcul::sommeCarresDoubles (y, static_cast<int32_t> (2 * h + 1));
    if (e + 1 < lo - 1)
        return true;

    double* produits = correlations.data();
    calcul::noyaux().correlations (y, static_cast<int32_t> (2 * h + 1), static_cast<int32_t> (lo - 1),
                                   produits, energiesDecalees.data(), static_cast<int32_t> (nbRetards));
    const double* energies = energiesDecalees.data();
    // correlations[k] now becomes rho(lo - 1 + k), two lags at a time while the window has energy: the
    // roots and quotients wait on their units, not on each other.
    using V = calcul::Doubles2;
    int64_t i = 0;
    if (e0 > 0.0)
        for (; i + 2 <= nbRetards; i += 2)
        {
            V p, en;
            calcul::charger (p, produits + i);
            calcul::charger (en, energies + i);
            const V quotients = p / calcul::racines (e0 * en);
            calcul::ranger (produits + i, en > V{} ? quotients : V{});
        }
    for (; i < nbRetards; ++i)
        produits[i] = (e0 > 0.0 && energies[i] > 0.0) ? produits[i] / std::sqrt (e0 * energies[i]) : 0.0;

    int64_t meilleur = 1;
    for (int64_t k = 2; k <= nbRetards - 2; ++k)
        if (produits[k] > produits[meilleur])
            meilleur = k;
    score = produits[meilleur];
    ecart = static_cast<double> (lo - 1 + meilleur);
    const double av = produits[meilleur - 1], au = produits[meilleur], ap = produits[meilleur + 1];
    const double den = av - 2.0 * au + ap;
    if (den < -1e-12)
        ecart += std::clamp (0.5 * (av - ap) / den, -0.5, 0.5);
    return true;
}

} // namespace justesse
