// Pitch marks: the tracker's steps and the choice of the mark a grain replays.

#include "SuiviMarques.h"

#include "Calcul.h"
#include "Hauteur.h"

#include <algorithm>
#include <cmath>

namespace corla::moteur
{

namespace
{

// Tracking.
// A note's marks start on its second voiced frame in a row: a single frame may be a stray.
constexpr int32_t suiteMinimale = 2;
// Periods shorter than this many samples are not followed.
constexpr double periodeMinimale = 2.0;
// The correlation window spans a period, and at least twice this for the high voices whose period is
// shorter, seconds. A choice of the design.
constexpr double demiFenetreMinS = 0.001;
// The energy peak is taken over samples c - k .. c + k, k at most this, seconds, and at most an eighth
// of the period: narrow enough to find the period's main pulse rather than its average.
constexpr double demiLargeurEnergieS = 0.0004;
constexpr double largeursEnergieParPeriode = 8.0;
// From one period to the next the voice moves by less than a semitone (6 %): the lags searched.
constexpr double retardMaxParPeriode = 1.06, retardMinParPeriode = 0.94;
// A correlation, -1 .. 1, that was not computed.
constexpr double pasDeCorrelation = -2.0;
// A quarter of an octave, three semitones: beyond this the detected period has jumped away from the
// recent spacing of the marks, octaves (of a period ratio).
constexpr double sautOctaves = 0.25;
// Correlations, 0 .. 1. Below the first, at a jumped period, the jump may be a detector error and the
// recent spacing is tried; it replaces the detected period only when it correlates at least as well as
// the second. Below the third the voice is not periodic enough for marks, and tracking stops. Choices of
// the design, not measurements: the tests hold them (octave errors keep the spacing, steady voices keep
// one mark per period).
constexpr double correlationDouteuse = 0.6;
constexpr double correlationReprise = 0.8;
constexpr double correlationMinimale = 0.5;
// After a genuine jump the mark snaps to the energy peak within half a period; otherwise the peak is
// looked for within a third of one.
constexpr double portePicApresSaut = 2.0, portePic = 3.0;
// A mark more than this share of a period away from its energy peak is pulled a tenth of the way
// towards it, by at most 0.2 % of a period: the spacing stays smooth while the marks keep to the pulse.
constexpr double ecartAuPicToleree = 0.1;
constexpr double rappelVersPic = 0.1;
constexpr double rappelMaxParPeriode = 0.002;
// A later centre must carry this much more energy to win: near-ties keep the earlier one.
constexpr double presqueEgal = 1.000001;
// A parabola through three correlations has a peak only when curved down by more than this.
constexpr double courbureMin = -1e-12;

// Choice of a mark.
// A mark ahead of the newest by more than half a reference period is extrapolated, by at most three
// periods, and only while tracking runs unless within a period and a half; a stored mark more than two
// periods from where the grain should read is too far.
constexpr double retardExtrapole = 0.5;
constexpr double retardExtrapoleArrete = 1.5;
constexpr int64_t periodesExtrapoleesMax = 3;
constexpr double distanceMarqueMax = 2.0;

// Buffers: the lags of a search span 12 % of the period plus three, within a quarter of the longest
// period plus eight; its segment two windows and the largest lag, within 2 ms plus 2.2 longest periods
// plus 64 samples.
constexpr double correlationsParPeriodeMax = 0.25;
constexpr double segmentsParPeriodeMax = 2.2;
constexpr double segmentMinS = 0.002;

int64_t demiFenetre (double frequenceHz, double periode)
{
    return std::max (calcul::arrondi (0.5 * periode), calcul::arrondi (demiFenetreMinS * frequenceHz));
}

int64_t demiFenetreEnergie (double frequenceHz, double periode)
{
    return std::max<int64_t> (
        1, std::min (calcul::arrondi (demiLargeurEnergieS * frequenceHz),
                     static_cast<int64_t> (std::trunc (periode / largeursEnergieParPeriode))));
}

} // namespace

void SuiviMarques::preparer (double f)
{
    frequenceHz = f;
    const auto nbCorrelations =
        static_cast<size_t> (std::ceil (correlationsParPeriodeMax * frequenceHz / frequenceMinimaleHz)) + 8;
    correlations.assign (nbCorrelations, 0.0);
    energiesDecalees.assign (nbCorrelations, 0.0);
    segment.assign (
        static_cast<size_t> (std::ceil (segmentMinS * frequenceHz) +
                             std::ceil (segmentsParPeriodeMax * frequenceHz / frequenceMinimaleHz)) +
            64,
        0.0);
    nbMarques = tete = 0;
    actif = false;
    reference = 0.0;
    bornesRecherche = {};
    attenteRecherche = INT64_MIN;
}

void SuiviMarques::avancer (bool trameFinie, const Detecteur& detecteur, const Entree& entree) noexcept
{
    attenteRecherche = INT64_MIN;
    const double t = detecteur.periodeTrouvee();
    if (trameFinie && detecteur.estVoise() && detecteur.suiteVoisee() >= suiteMinimale && !actif &&
        t >= periodeMinimale)
        demarrer (t, entree);

    if (!actif || nbMarques <= 0)
        return;
    if (!detecteur.estVoise())
    {
        actif = false;
        return;
    }
    if (t < periodeMinimale)
        return;
    const double derniere = positions[indice (0)];
    double ecart = t, score = pasDeCorrelation;
    if (!chercherEcart (calcul::arrondi (derniere), t, entree, ecart, score))
        return;
    if (score < correlationMinimale)
    {
        actif = false;
        return;
    }
    placer (derniere, ecart, entree);
}

// The first mark of a note: the energy peak of one period ending a search's half-window and two samples
// before the newest input. Earlier marks are discarded.
void SuiviMarques::demarrer (double t, const Entree& entree) noexcept
{
    const int64_t k = demiFenetreEnergie (frequenceHz, t);
    const auto etendue = static_cast<int64_t> (std::ceil (t));
    const int64_t c0 = entree.ecrits() - demiFenetre (frequenceHz, t) - k - etendue - 2;
    if (c0 < k)
        return;
    positions[0] = static_cast<double> (centreLePlusFort (c0, c0 + etendue, k, entree));
    periodes[0] = t;
    nbMarques = 1;
    tete = 1;
    reference = t;
    actif = true;
}

bool SuiviMarques::chercherEcart (long long a, double t, const Entree& entree, double& ecart,
                                  double& score) noexcept
{
    if (!recherchePrete (a, t, entree.ecrits()))
    {
        // Until the next frame or until the input reaches this far nothing here can change.
        attenteRecherche = a + bornesRecherche.retardMax + bornesRecherche.demiFenetre + 2;
        return false;
    }
    if (!chercherSuivante (a, t, entree, ecart, score))
        return false;
    // Far from the recent spacing: maybe an octave error of the detector.
    const bool saut =
        nbMarques >= 2 && reference > periodeMinimale && std::abs (std::log2 (t / reference)) > sautOctaves;
    if (saut && score < correlationDouteuse)
    {
        double ecart2 = t, score2 = pasDeCorrelation;
        if (!chercherSuivante (a, reference, entree, ecart2, score2))
            return false;
        if (score2 >= correlationReprise)
        {
            ecart = ecart2;
            score = score2;
        }
    }
    return true;
}

// The mark `ecart` after the one at `derniere`, moved towards the energy peak when the input already
// holds the peak's window, and the reference spacing updated.
void SuiviMarques::placer (double derniere, double ecart, const Entree& entree) noexcept
{
    const double p = derniere + ecart;
    const bool saute = std::abs (std::log2 (ecart / std::max (reference, periodeMinimale))) > sautOctaves;
    const int64_t k = demiFenetreEnergie (frequenceHz, ecart);
    const int64_t m = calcul::arrondi (p);
    const auto h = static_cast<int64_t> (std::trunc (saute ? ecart / portePicApresSaut : ecart / portePic));
    double nouvelle = p;
    if (m + h + k < entree.ecrits())
    {
        const auto pic = static_cast<double> (centreLePlusFort (m - h, m + h, k, entree));
        if (saute)
            nouvelle = pic;
        else if (std::abs (pic - p) > ecartAuPicToleree * ecart)
            nouvelle = p + std::clamp (rappelVersPic * (pic - p), -rappelMaxParPeriode * ecart,
                                       rappelMaxParPeriode * ecart);
    }

    const int32_t nbAvant = nbMarques;
    positions[tete] = nouvelle;
    periodes[tete] = ecart;
    tete = (tete + 1) % nbMarquesMax;
    nbMarques = std::min (nbMarques, nbMarquesMax - 1) + 1;

    const double espacement = nouvelle - derniere;
    reference = (saute || nbAvant < 2) ? espacement : (espacement + reference) / 2.0;
}

// Centre c in [premier, dernier] whose samples c - k .. c + k carry the most energy; a later centre
// wins only when clearly stronger, so near-ties keep the earlier one. The squares are taken first, in
// vectors, so that the running sum only adds and subtracts; the bar a centre must pass is kept from one
// record to the next rather than remade at every centre.
int64_t SuiviMarques::centreLePlusFort (int64_t premier, int64_t dernier, int64_t k,
                                        const Entree& entree) noexcept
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
    double seuil = energie * presqueEgal;
    for (int64_t j = 1; j <= etendue; ++j)
    {
        energie = energie + carres[j + 2 * k] - carres[j - 1];
        if (energie > seuil)
        {
            seuil = energie * presqueEgal;
            meilleur = j;
        }
    }
    return premier + meilleur;
}

// The search is asked for at every sample until the input reaches far enough, with the same period
// between two detector frames: its bounds are kept.
inline bool SuiviMarques::recherchePrete (long long a, double periode, int64_t ecrits) noexcept
{
    if (!(periode == bornesRecherche.periode))
        bornesRecherche = {periode, demiFenetre (frequenceHz, periode),
                           calcul::plafond (retardMaxParPeriode * periode),
                           calcul::plancher (retardMinParPeriode * periode)};
    return a + bornesRecherche.retardMax + bornesRecherche.demiFenetre + 2 < ecrits;
}

// Correlates the low-passed voice around the last mark with the voice one period later, for lags
// within +/- 6 % of `periode`, plus one lag on each side for the interpolation.
bool SuiviMarques::chercherSuivante (long long a, double periode, const Entree& entree, double& ecart,
                                     double& score) noexcept
{
    if (!recherchePrete (a, periode, entree.ecrits()))
        return false;
    const int64_t h = bornesRecherche.demiFenetre;
    const int64_t e = bornesRecherche.retardMax;
    const int64_t lo = bornesRecherche.retardMin;
    score = pasDeCorrelation;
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
    if (den < courbureMin)
        ecart += std::clamp (0.5 * (av - ap) / den, -0.5, 0.5);
    return true;
}

bool SuiviMarques::choisir (double q, double limite, double& marque, double& periode) const noexcept
{
    const double derniere = positions[indice (0)];
    if (q > derniere + retardExtrapole * reference)
    {
        if (!actif && q > derniere + retardExtrapoleArrete * reference)
            return false;
        const int64_t k = periodesAExtrapoler (q, limite);
        if (k < 0)
            return false;
        if (k > 0)
        {
            marque = derniere + static_cast<double> (k) * reference;
            periode =
                nbMarques >= 2 ? 0.5 * (periodes[indice (0)] + periodes[indice (1)]) : periodes[indice (0)];
            return true;
        }
    }

    const int64_t position = plusProcheStockee (q, limite);
    if (position < 0)
        return false;
    marque = positions[position];
    const auto choisie = static_cast<int32_t> ((tete + nbMarquesMax - 1 - position) % nbMarquesMax);
    if (choisie == nbMarques - 1)
        periode = nbMarques >= 2 ? periodes[indice (choisie - 1)] : reference;
    else if (choisie == 0)
        periode = periodes[indice (0)];
    else
        periode = 0.5 * (periodes[indice (choisie)] + periodes[indice (choisie - 1)]);
    if (periode < periodeMinimale)
        periode = reference;
    return true;
}

// Whole reference periods past the newest mark to reach about q, fewer while the mark would lie past
// `limite`: 0 when none fits, -1 when q is too far ahead.
int64_t SuiviMarques::periodesAExtrapoler (double q, double limite) const noexcept
{
    const double derniere = positions[indice (0)];
    auto k = static_cast<int64_t> (std::round ((q - derniere) / reference));
    if (k > periodesExtrapoleesMax)
        return -1;
    double extrapolee = derniere + static_cast<double> (k) * reference;
    while (k > 0 && extrapolee > limite)
    {
        --k;
        extrapolee = derniere + static_cast<double> (k) * reference;
    }
    return k;
}

// The ring position of the stored mark nearest to q among those up to `limite`, -1 when none is within
// reach. The walk goes from the oldest mark to the newest through the ring's at most two runs of
// positions, and stops at the first mark past the limit. The distance of the best mark so far stays in
// a register: reading it back through the chosen position would chain every step of the walk to the
// previous one.
int64_t SuiviMarques::plusProcheStockee (double q, double limite) const noexcept
{
    int64_t position = -1;
    double plusProche = 0.0;
    bool auDela = false;
    calcul::tronconsAnneau (nbMarquesMax - 1, static_cast<uint64_t> (indice (nbMarques - 1)), nbMarques,
                            [&] (uint64_t i0, int64_t, int64_t m)
                            {
                                for (int64_t i = static_cast<int64_t> (i0);
                                     i < static_cast<int64_t> (i0) + m && !auDela; ++i)
                                {
                                    const double candidate = positions[i];
                                    auDela = candidate > limite;
                                    const double distance = std::abs (candidate - q);
                                    if (!auDela && (position < 0 || distance < plusProche))
                                    {
                                        position = i;
                                        plusProche = distance;
                                    }
                                }
                            });
    return position < 0 || plusProche > distanceMarqueMax * reference ? -1 : position;
}

} // namespace corla::moteur
