#include "Detecteur.h"
#include "Calcul.h"
#include "Hauteur.h"

#include <algorithm>
#include <cmath>

namespace corla::moteur
{

namespace
{

// Analysis rate and band.
// The copy analysed is decimated to about 11 to 16 kHz, so the cost does not grow with the input rate,
// Hz; below 22 kHz the input is analysed as it is.
constexpr double frequenceAnalyseMinHz = 11000.0;
// The anti-alias low-pass cuts at 3 kHz, within 0.45 x the input rate and 0.3 x the analysis rate: a
// voice's fundamental and its lower harmonics lie below it, sibilants and breaths mostly above, Hz.
constexpr double coupureAntiRepliementHz = 3000.0;
constexpr double coupureMaxParEntree = 0.45, coupureMaxParAnalyse = 0.3;
// The fourth-order Butterworth low-pass as two sections of these quality factors.
constexpr double qSection1 = 0.5411961, qSection2 = 1.30656296;
// A DC offset and sub-audio rumble are taken out of the decimated copy by a first-order high-pass here:
// 9 dB down at 10 Hz, 14 dB at 5 Hz, enough that a rumble at the voice's own level no longer hides the
// voice's zero crossings; half a decibel at the lowest pitch followed (70 Hz), which leaves the lags of a
// low vowel whose fourth harmonic sits on its first formant as they were, Hz.
constexpr double coupurePasseHautHz = 25.0;
// The highest pitch looked for, about a soprano's high C (1047 Hz), the top of the sung range, Hz.
constexpr double frequenceMaximaleHz = 1000.0;
// A frame every 2 ms of input, seconds.
constexpr double pasTramesS = 0.002;

// Voicing, for each frame.
// The mean square of the window must exceed this, -70 dBFS: quieter sound is silence or noise.
constexpr double energieMinimale = 1e-7;
// At least this share of the energy lies below the anti-alias cut-off: sibilants, fricatives and
// breaths, mostly above, are not voiced.
constexpr double partSousCoupureMin = 0.3;
// The clarity a frame needs: more to start a voiced run than to continue one (hysteresis), so a held
// note does not flicker at the threshold.
constexpr double clarteDebut = 0.75, clarteSuite = 0.6;
// A frame is not stable while the energy of the latest period (at least 4 ms) has fallen below 0.2 of,
// or after an unvoiced frame risen above 5 times, that of the same length 12 ms (at least two lengths)
// earlier: a note dying away, or an attack, is not yet a steady voice.
constexpr double dureeStabiliteMinS = 0.004, ecartStabiliteS = 0.012;
constexpr double chuteMax = 0.2, monteeMax = 5.0;
// The median of three lets through a period that the median moves by more than 3 % (about half a
// semitone): that is a change of note, not jitter, in log of the period ratio.
constexpr double ecartMedianMax = 0.03;

// The rings: the decimated one holds two of the longest periods, the full-rate one three with the
// decimation's reach, each with a margin of samples, chosen.
constexpr int64_t margeAnneauReduit = 20, margeAnneauPlein = 88;
// The full-rate comparisons (the refinement of the period, the check at twice the lag) run over at least
// this much input and at least two periods, seconds; the refinement over at least 64 samples, within the
// ring less a period, the decimation's reach and a margin of 8.
constexpr double fenetrePleineMinS = 0.005;
constexpr int64_t longueurAffinageMin = 64, margeAffinage = 8;
// Numeric floors: a parabola through three values has a peak (or a trough) only when curved by more than
// this; energies and their products below these are silence.
constexpr double courbureMin = 1e-12;
constexpr double energieNulle = 1e-20, produitEnergiesNul = 1e-40;
// A lagged window with almost no energy still bounds the normalised function by this, not by 0.
constexpr double plafondMin = 1e-3;
// Odd harmonics carrying more than this share of the energy (-20 dB) are heard and set the pitch.
constexpr double partImpaireMin = 0.01;

// Lags.
// At most this many key maxima are kept: more lobes than a frame of the lowest voice ever shows.
constexpr int32_t maximaMax = 64;
// Later maxima are the period's multiples: the first within 90 % of the strongest is the period
// (McLeod and Wyvill's rule for choosing among the key maxima).
constexpr double partDuPlusFort = 0.9;
// Two lags are the same period within 6 % (a semitone), or 1.5 decimated samples at short lags, where a
// lobe's maximum is only known to a sample.
constexpr double toleranceRelativeRetard = 0.06, toleranceMinRetard = 1.5;
// The octave guard works after this many voiced frames in a row, on ratios to the previous period around
// 2, 1/2, 3, 1/3 and 1/4 (about 10 % either way), and around 2/3 and 3/4 (3 to 4 %, short of a semitone
// from a fifth or a fourth up): the lags of the voice's strongest harmonic when its third or fourth sits on
// the first formant. It takes a maximum at the previous period whose height is within this of the chosen
// one's.
constexpr int32_t suiteAvantGarde = 2;
struct Intervalle
{
    double bas, haut;
};
constexpr Intervalle RAPPORTS_ERREUR[] = {{1.8, 2.2},     {0.45, 0.55}, {2.8, 3.2},  {0.31, 0.36},
                                          {0.225, 0.275}, {0.64, 0.69}, {0.72, 0.78}};
constexpr float ecartHauteurGarde = 0.05f;

double toleranceRetard (double retard) noexcept
{
    return std::max (toleranceRelativeRetard * retard, toleranceMinRetard);
}

// The energy of n samples about their mean, from their sum of squares and their sum: what a DC offset or
// a rumble much slower than n samples adds is left out. Never below 0.
double energieCentree (calcul::CarresEtSomme e, int64_t n) noexcept
{
    return std::max (0.0, e.carres - e.somme * e.somme / static_cast<double> (n));
}

// Sum of the squares, and sum, of the n samples of the ring before absolute index `fin`, over its two
// contiguous runs.
calcul::CarresEtSomme carresEtSommeAvant (const std::vector<float>& anneau, uint64_t masque, uint64_t fin,
                                          int64_t n) noexcept
{
    const uint64_t debut = (fin - static_cast<uint64_t> (n)) & masque;
    const int64_t avantFin = std::min (n, static_cast<int64_t> (masque + 1 - debut));
    const auto noyau = calcul::noyaux().carresEtSomme;
    const calcul::CarresEtSomme a = noyau (anneau.data() + debut, avantFin),
                                b = noyau (anneau.data(), n - avantFin);
    return {a.carres + b.carres, a.somme + b.somme};
}

// The highest value the normalised function can take for a lagged window of energy `decalee`, reached
// when it is the window itself at another level: 2 sqrt(Et E0) / (Et + E0), 1 when both energies agree.
// T is a double or a vector of them, each lane taking the scalar steps (std::max as the comparison it is).
template <typename T> T plafondNormalise (T decalee, double energieFenetre) noexcept
{
    decalee = decalee < T{} ? T{} : decalee;
    const T somme = decalee + energieFenetre;
    const T rapport = 2.0 * calcul::racines (decalee * energieFenetre) / somme;
    const T plafond = rapport < T{} + plafondMin ? T{} + plafondMin : rapport;
    return somme > T{} + energieNulle ? plafond : T{} + 1.0;
}

// The vertex of the parabola through (t - 1, a), (t, b) and (t + 1, z), as its offset from t (at most half
// a lag) and its height (at most 1), where the three make a peak; else 0 and b. T is a double or a vector
// of them, each lane taking the scalar steps (std::clamp and std::min as the comparisons they are).
template <typename T> struct Sommet
{
    T decalage, hauteur;
};

template <typename T> Sommet<T> sommetParabole (T a, T b, T z) noexcept
{
    const T den = a - 2.0 * b + z;
    const T quotient = 0.5 * (a - z) / den;
    const T delta = quotient < T{} - 0.5 ? T{} - 0.5 : (T{} + 0.5 < quotient ? T{} + 0.5 : quotient);
    const T hauteur = b - 0.25 * (a - z) * delta;
    const auto pic = den < T{} - courbureMin;
    return {pic ? delta : T{}, pic ? (T{} + 1.0 < hauteur ? T{} + 1.0 : hauteur) : b};
}

// Two correlations of a voice with itself, one period p and two periods 2p later. For a voice of period 2p
// the difference of the two is twice the share of the energy carried by the odd harmonics, and what is
// left below 1 at 2p is only jitter and noise; for a voice of period p the difference is the noise of the
// estimate. Twice the lag wins when the odd harmonics carry more than 1 % of the energy (-20 dB: they are
// heard and set the pitch) and the voice is `rapport` times closer to periodic at 2p than at p (high
// notes, whose correlations are noisy, stay at p).
bool plusPeriodiqueAuDouble (double aDouble, double aSimple, double rapport) noexcept
{
    return aDouble - aSimple > 2.0 * partImpaireMin && rapport * (1.0 - aDouble) < 1.0 - aSimple;
}

} // namespace

void Detecteur::preparer (double f)
{
    if (f <= 0.0)
        f = 48000.0;
    frequenceHz = f;
    facteur = static_cast<int32_t> (std::floor (f / frequenceAnalyseMinHz));
    if (facteur < 2)
        facteur = 1;
    frequenceReduiteHz = f / facteur;

    const double coupure = std::min (
        {coupureMaxParEntree * f, coupureMaxParAnalyse * frequenceReduiteHz, coupureAntiRepliementHz});
    const double k = std::tan (M_PI * coupure / f);
    antiRepliement.section1.reglerPasseBas (k, qSection1);
    antiRepliement.section2.reglerPasseBas (k, qSection2);
    bloqueur.regler (coupurePasseHautHz, frequenceReduiteHz);

    retardMin = static_cast<int32_t> (std::floor (frequenceReduiteHz / frequenceMaximaleHz));
    if (retardMin < 3)
        retardMin = 2;
    const auto periodeMaxReduite =
        static_cast<int64_t> (std::ceil (frequenceReduiteHz / frequenceMinimaleHz));
    retardMax = fenetre = static_cast<int32_t> (periodeMaxReduite) + 2;
    pas = std::max (1, static_cast<int32_t> (std::lround (pasTramesS * frequenceReduiteHz)));

    masqueReduit =
        static_cast<int32_t> (puissanceDeDeuxAuMoins (2 * periodeMaxReduite + margeAnneauReduit) - 1);
    masquePlein = static_cast<int32_t> (
        puissanceDeDeuxAuMoins (
            3 * (static_cast<int64_t> (std::ceil (f / frequenceMinimaleHz)) + 2 * facteur) +
            margeAnneauPlein) -
        1);

    reduit.assign (2 * (static_cast<size_t> (masqueReduit) + 1), 0.0f);
    plein.assign (static_cast<size_t> (masquePlein) + 1, 0.0f);
    pleinDouble.assign (static_cast<size_t> (masquePlein) + 1, 0.0);
    affinage.assign (static_cast<size_t> (masquePlein) + 1, 0.0);
    difference.assign (static_cast<size_t> (retardMax + 2), 0.0f);
    nsdf.assign (static_cast<size_t> (retardMax + 2), 1.0f);
    positifs.assign (static_cast<size_t> (retardMax + 63) / 64, 0);
    nbPieces = fenetre / pas;
    reste = fenetre % pas;
    pieces.assign (static_cast<size_t> (2 * (nbPieces + 1) * retardMax), 0.0f);
    energiesPieces.assign (static_cast<size_t> (2 * (nbPieces + 1)), 0.0);
    sommesPieces.assign (static_cast<size_t> (2 * (nbPieces + 1)), 0.0);
    debutPiece.assign (static_cast<size_t> (retardMax), 0.0f);
    ordrePieces.assign (static_cast<size_t> (nbPieces), nullptr);
    energiesDecalees.assign (static_cast<size_t> (retardMax + 1), 0.0);
    tramesFaites = 0;

    longueurPleine = facteur * fenetre;
    ecritsPlein = 0;
    ecritsReduits = 0;
    phaseDecimation = phasePas = suite = 0;
    lisseur.oublier();
    voise = false;
    periodeLissee = periode = 0.0;
    clarte = 0.0f;
}

void Detecteur::pousserBloc (const float* x, const float* filtres, int n) noexcept
{
    calcul::tronconsAnneau (static_cast<uint64_t> (masquePlein), ecritsPlein, n,
                            [&] (uint64_t i0, int64_t j, int64_t m)
                            {
                                std::copy_n (x + j, m, plein.data() + i0);
                                std::copy_n (x + j, m, pleinDouble.data() + i0);
                            });
    ecritsPlein += static_cast<uint64_t> (n);
    // The pushes that take a decimated sample are those that bring the phase up to the factor.
    for (int k = facteur - 1 - phaseDecimation; k < n; k += facteur)
    {
        reduire (filtres[k]);
        ++phasePas;
    }
    phaseDecimation = (phaseDecimation + n) % facteur;
}

const float* Detecteur::trame() const noexcept
{
    return reduit.data() + ((ecritsReduits - (retardMax + fenetre)) & masqueReduit);
}

void Detecteur::reduire (float filtre) noexcept
{
    const auto i = static_cast<size_t> (ecritsReduits & masqueReduit);
    const float v = bloqueur.filtrer (filtre);
    reduit[i] = v;
    reduit[i + static_cast<size_t> (masqueReduit) + 1] = v;
    ++ecritsReduits;
}

bool Detecteur::decimer (float filtre) noexcept
{
    const uint64_t ecritsAvant = ecritsPlein;
    phaseDecimation = 0;
    reduire (filtre);

    if (++phasePas < pas)
        return false;
    // Until a whole frame of history exists the hop counter keeps running, so the very first frame
    // comes as soon as it can.
    if (ecritsReduits < retardMax + fenetre)
        return false;
    phasePas = 0;
    bloqueur.nettoyer();

    double energieFenetre = 0.0, energieBrute = 0.0;
    calculerNsdf (ecritsAvant, energieFenetre, energieBrute);
    const double energieReduite = energieFenetre * facteur;

    const int32_t retard = choisirRetard (ecritsAvant, energieFenetre);
    double retardAffine = retard;
    double clarteTrame = 0.0;
    bool stable = true;
    if (retard >= 0)
    {
        const Pic pic = picAffine (retard);
        retardAffine = pic.retard;
        clarteTrame = pic.hauteur;
        stable = estStable (retard, ecritsAvant);
    }
    clarte = retard >= 0 ? static_cast<float> (std::max (clarteTrame, 0.0)) : 0.0f;

    const bool voisee = retard >= 0 && energieBrute / longueurPleine > energieMinimale &&
                        energieBrute > 0.0 && energieReduite / energieBrute > partSousCoupureMin &&
                        clarteTrame >= (voise ? clarteSuite : clarteDebut) && stable && retard >= retardMin &&
                        retard < retardMax - 1;
    if (!voisee)
    {
        voise = false;
        suite = 0;
        lisseur.oublier();
        periodeLissee = 0.0;
        periode = 0.0;
        return true;
    }

    periodeLissee = lisseur.lisser (retardAffine * facteur);
    periode = affiner (periodeLissee, ecritsAvant);
    voise = true;
    ++suite;
    return true;
}

// d(tau) for every lag, summed piece by piece: the window is the last `reste` samples of the piece
// nbPieces hops back followed by the nbPieces newest pieces, added oldest first. Within a piece each lag
// has its own running sum in window order (see Calcul.h), largest lag first, which makes both
// reads ascending; the total is put back in lag order. The input's energy at the full rate over the
// window about its mean (`energieBrute`) is summed from the same pieces, so each hop's energy is taken once.
void Detecteur::calculerNsdf (uint64_t ecritsAvant, double& energieFenetre, double& energieBrute) noexcept
{
    const float* t = trame();
    const float* w = t + retardMax;
    float* d = difference.data() + 1;

    const double e0 = calcul::noyaux().sommeCarres (w, fenetre);
    energieFenetre = e0;

    // The first frame has no pieces summed yet: the oldest one only needs its tail.
    const int32_t fin = retardMax + fenetre;
    const auto piecePleine = static_cast<uint64_t> (facteur) * static_cast<uint64_t> (pas);
    if (tramesFaites == 0)
        for (int32_t c = nbPieces; c >= 1; --c)
            sommerPiece (fin - c * pas, ecritsAvant - static_cast<uint64_t> (c) * piecePleine,
                         tramesFaites - c, c < nbPieces);
    sommerPiece (fin, ecritsAvant, tramesFaites, true);
    double carres = energiesPiece (tramesFaites - nbPieces)[1];
    double somme = sommesPleinesPiece (tramesFaites - nbPieces)[1];
    for (int32_t c = nbPieces - 1; c >= 0; --c)
    {
        carres += energiesPiece (tramesFaites - c)[0];
        somme += sommesPleinesPiece (tramesFaites - c)[0];
    }
    energieBrute = energieCentree ({carres, somme}, longueurPleine);

    // Each lag's total, oldest piece first, and the lagged energies.
    const float* queue = sommesPiece (tramesFaites - nbPieces) + retardMax;
    const float** ordre = ordrePieces.data();
    for (int32_t c = 0; c < nbPieces; ++c)
        ordre[c] = sommesPiece (tramesFaites - (nbPieces - 1 - c));
    ++tramesFaites;
    double* energies = energiesDecalees.data();
    calcul::noyaux().sommesNsdf (queue, ordre, nbPieces, retardMax, d, t, fenetre, e0, energies);
    std::reverse (d, d + retardMax);
    nsdf[0] = 1.0f;
    calcul::noyaux().normaliser (difference.data() + 1, energies + 1, e0, nsdf.data() + 1, retardMax);
}

double* Detecteur::energiesPiece (int64_t numero) noexcept
{
    return energiesPieces.data() + 2 * ((numero + nbPieces + 1) % (nbPieces + 1));
}

double* Detecteur::sommesPleinesPiece (int64_t numero) noexcept
{
    return sommesPieces.data() + 2 * ((numero + nbPieces + 1) % (nbPieces + 1));
}

float* Detecteur::sommesPiece (int64_t numero) noexcept
{
    return pieces.data() + 2 * retardMax * ((numero + nbPieces + 1) % (nbPieces + 1));
}

// The lagged sums of the piece of one hop that ends at index `fin` of the frame's copy, and its energy and
// sum at the full rate, where it ends before input sample `finPlein`: over its last `reste` samples (facteur
// x reste at the full rate), and when `entiere`, over the whole piece as its first samples plus that tail.
void Detecteur::sommerPiece (int32_t fin, uint64_t finPlein, int64_t numero, bool entiere) noexcept
{
    float* somme = sommesPiece (numero);
    float* queue = somme + retardMax;
    const float* t = trame();
    const auto carres = calcul::noyaux().carresFlottants;
    carres (t + fin - reste, t + fin - reste - retardMax, reste, queue, retardMax);
    const auto masque = static_cast<uint64_t> (masquePlein);
    const int64_t queuePleine = int64_t{facteur} * reste;
    double* energies = energiesPiece (numero);
    double* sommes = sommesPleinesPiece (numero);
    const calcul::CarresEtSomme derniers = carresEtSommeAvant (plein, masque, finPlein, queuePleine);
    energies[1] = derniers.carres;
    sommes[1] = derniers.somme;
    if (!entiere)
        return;
    const calcul::CarresEtSomme tete = carresEtSommeAvant (
        plein, masque, finPlein - static_cast<uint64_t> (queuePleine), int64_t{facteur} * pas - queuePleine);
    energies[0] = tete.carres + energies[1];
    sommes[0] = tete.somme + sommes[1];
    float* debut = debutPiece.data();
    carres (t + fin - pas, t + fin - pas - retardMax, pas - reste, debut, retardMax);
    for (int32_t k = 0; k < retardMax; ++k)
        somme[k] = debut[k] + queue[k];
}

// Key maxima of the positive lobes after the first zero crossing; the first one within 90 % of the
// strongest is the period (later ones are its multiples), unless the full-rate check finds the voice
// periodic at twice that lag only. Otherwise, when the previous frames were voiced, a
// ratio near 2, 1/2, 3, 1/3, 1/4, 2/3 or 3/4 to the previous period is taken for an octave error as long
// as a nearly as strong maximum sits at the previous period. Returns -1 when there is no candidate.
int32_t Detecteur::choisirRetard (uint64_t ecritsAvant, double energieFenetre) noexcept
{
    const int32_t tau0 = premierZero();
    if (tau0 < 0)
        return -1;
    int32_t maxima[maximaMax];
    const int32_t nbMaxima = listerMaxima (tau0, maxima);
    if (nbMaxima == 0)
        return -1;
    double hauteurs[maximaMax];
    const int32_t premier = premierFort (maxima, nbMaxima, energieFenetre, hauteurs);
    if (const int32_t double_ = retardDouble (maxima, hauteurs, nbMaxima, premier, ecritsAvant); double_ >= 0)
        return double_;
    return garderOctave (maxima[premier], maxima, nbMaxima);
}

// The first lag from 1 on where the normalised function is not positive (1 when only lag 1 is
// computed), -1 when it stays positive.
int32_t Detecteur::premierZero() const noexcept
{
    if (retardMax <= 1)
        return 1;
    for (int32_t t = 1; t < retardMax; ++t)
        if (nsdf[static_cast<size_t> (t)] <= 0.0f)
            return t;
    return -1;
}

// The key maxima of the positive lobes from tau0 on, in lag order, from retardMin on and at most
// maximaMax of them. Lobe by lobe, with the lobe's ends found in a mask of the positive lags and its
// maximum taken without a branch: a branch on each lag's sign, rise or fall is mispredicted at every
// turn of the function.
int32_t Detecteur::listerMaxima (int32_t tau0, int32_t* maxima) noexcept
{
    const float* n = nsdf.data();
    uint64_t* mots = positifs.data();
    for (int32_t debut = 0; debut < retardMax; debut += 64)
        mots[debut / 64] = calcul::positifs (n + debut, std::min (64, retardMax - debut));
    // The first lag from t on that is positive, or not, as `positif` asks; retardMax when none is.
    const auto suivant = [mots, this] (int32_t t, bool positif)
    {
        for (; t < retardMax; t = (t | 63) + 1)
        {
            const uint64_t mot = (positif ? mots[t / 64] : ~mots[t / 64]) >> (t % 64);
            if (mot != 0)
                return std::min (retardMax, t + __builtin_ctzll (mot));
        }
        return retardMax;
    };
    int32_t nbMaxima = 0;
    for (int32_t t = tau0; nbMaxima < maximaMax;)
    {
        t = suivant (t, true);
        if (t >= retardMax)
            break;
        const int32_t fin = suivant (t, false);
        int32_t meilleur = t;
        float valeurMeilleure = n[t];
        for (++t; t < fin; ++t)
        {
            meilleur = n[t] > valeurMeilleure ? t : meilleur;
            valeurMeilleure = std::max (valeurMeilleure, n[t]);
        }
        // A lobe still open at the last lag counts unless its maximum is on that lag.
        if (meilleur >= retardMin && (t < retardMax || meilleur < retardMax - 1))
            maxima[nbMaxima++] = meilleur;
    }
    return nbMaxima;
}

// The heights of the peaks between the integer lags into `hauteurs`, and the index of the first maximum
// within 90 % of the strongest. At high pitches a lobe is only a few decimated samples wide, and its
// samples alone can make the true period look weaker than its multiples. They are compared as
// correlations, freed of the part the normalisation takes for a level that differs between the window
// and the lagged one. At the start of a note the longer lags reach back into the silence or the attack
// before it; the normalised function alone would then prefer a fraction of the period, and a low vowel
// whose fourth harmonic sits on its first formant would start two octaves up. The chosen lag's own
// height still decides whether the frame is voiced, so such a frame waits until the window holds its
// period.
int32_t Detecteur::premierFort (const int32_t* maxima, int32_t nbMaxima, double energieFenetre,
                                double* hauteurs) const noexcept
{
    // Against the window's energy, the lagged windows' as the normalisation left them. Two maxima at a time
    // (the last one twice when they are odd in number): the quotients and roots wait on their units, not on
    // each other. Every maximum lies within 2 .. retardMax - 1, where picAffine interpolates.
    const float* n = nsdf.data();
    using V = calcul::Doubles2;
    V plusForts{};
    for (int32_t i = 0; i < nbMaxima; i += 2)
    {
        const int32_t t0 = maxima[i], t1 = maxima[std::min (i + 1, nbMaxima - 1)];
        const auto voies = [t0, t1] (const auto* valeurs, int32_t decalage) {
            return V{static_cast<double> (valeurs[t0 + decalage]),
                     static_cast<double> (valeurs[t1 + decalage])};
        };
        const V pic = sommetParabole (voies (n, -1), voies (n, 0), voies (n, 1)).hauteur;
        const V rapport = pic / plafondNormalise (voies (energiesDecalees.data(), 0), energieFenetre);
        const V hauteur = V{} + 1.0 < rapport ? V{} + 1.0 : rapport;
        calcul::ranger (hauteurs + i, hauteur);
        plusForts = plusForts < hauteur ? hauteur : plusForts;
    }
    const double seuil = partDuPlusFort * std::max (plusForts[0], plusForts[1]);
    int32_t premier = 0;
    while (hauteurs[premier] < seuil)
        ++premier;
    return premier;
}

// Twice the chosen lag may be the real period, with a voice whose second harmonic sits on its first
// formant: the odd harmonics are then too weak to hold the normalised function at half the period below
// 90 % of its peak, frame after frame. Whether they are really there is measured at the full rate, where
// the peaks are sharp enough to compare. Returns the maximum at twice the lag when it wins, else -1.
int32_t Detecteur::retardDouble (const int32_t* maxima, const double* hauteurs, int32_t nbMaxima,
                                 int32_t premier, uint64_t ecritsAvant) noexcept
{
    const double doublee = 2.0 * picAffine (maxima[premier]).retard;
    for (int32_t i = premier + 1; i < nbMaxima; ++i)
        if (std::abs (maxima[i] - doublee) <= toleranceRetard (doublee))
        {
            // Heard odd harmonics outweigh the octave guard: it would hold a note that began an octave up
            // there for as long as it lasts. They must show below the anti-alias cut-off too, where a
            // voice's fundamental and its lower odd harmonics lie: a clean high tone whose waveform only
            // alternates from one period to the next above it (the grains of a corrected note near
            // 1 kHz) is not a voice an octave lower. Only twice closer to periodic there: in a note's
            // first frames the band's correlations are still short of 1.
            if (plusPeriodiqueAuDouble (hauteurs[i], hauteurs[premier], 2.0) &&
                periodeDoublePlusNette (0.5 * doublee * facteur, ecritsAvant))
                return maxima[i];
            break;
        }
    return -1;
}

// The octave guard: when the voice was steady, a lag at about 2, 1/2, 3, 1/3, 1/4, 2/3 or 3/4 of the
// previous period is an error of this frame as long as a maximum nearly as strong lies at the previous
// period.
int32_t Detecteur::garderOctave (int32_t choisi, const int32_t* maxima, int32_t nbMaxima) const noexcept
{
    if (!(voise && suite > suiteAvantGarde && periodeLissee > 0.0))
        return choisi;
    const double p = periodeLissee / facteur;
    const double rho = choisi / p;
    const bool erreur = std::any_of (std::begin (RAPPORTS_ERREUR), std::end (RAPPORTS_ERREUR),
                                     [rho] (const Intervalle& r) { return rho > r.bas && rho < r.haut; });
    if (!erreur)
        return choisi;
    const double tolerance = toleranceRetard (p);
    const float plancher = nsdf[static_cast<size_t> (choisi)] - ecartHauteurGarde;
    for (int32_t i = 0; i < nbMaxima; ++i)
        if (std::abs (maxima[i] - p) <= tolerance && nsdf[static_cast<size_t> (maxima[i])] >= plancher)
            return maxima[i];
    return choisi;
}

Detecteur::Pic Detecteur::picAffine (int32_t t) const noexcept
{
    const auto n = [this] (int32_t k) { return static_cast<double> (nsdf[static_cast<size_t> (k)]); };
    if (t >= 2 && t < retardMax)
    {
        const Sommet<double> sommet = sommetParabole (n (t - 1), n (t), n (t + 1));
        return {t + sommet.decalage, sommet.hauteur};
    }
    return {static_cast<double> (t), n (t)};
}

// The normalised correlation of the raw input less its mean, at its peaks near `p` and near 2p input
// samples, compared by plusPeriodiqueAuDouble.
bool Detecteur::periodeDoublePlusNette (double p, uint64_t ecritsAvant) noexcept
{
    const double p2 = 2.0 * p;
    const int32_t marge = facteur / 2 + 2;
    // Two of the longer periods, or what the start of a note offers down to one.
    const int64_t retards = static_cast<int64_t> (std::ceil (p2)) + marge + 2;
    const int64_t n = std::min (calcul::arrondi (std::max (fenetrePleineMinS * frequenceHz, 2.0 * p2)),
                                static_cast<int64_t> (ecritsAvant) - retards);
    const int64_t m = n + retards;
    constexpr int32_t maxRetards = 64;
    if (static_cast<double> (n) < p2 || m > static_cast<int64_t> (affinage.size()) ||
        std::floor (p) - marge - 1 < 1 || 2 * marge + 4 > maxRetards)
        return false;
    const double* y = derniersPleinsCentres (ecritsAvant, m);
    double e0 = 0.0;
    for (int64_t i = 0; i < n; ++i)
        e0 += y[i] * y[i];

    // y[0 .. n) against the same length `retard` samples later, over the lags around `autour` and one
    // more on each side for the parabola.
    const auto pic = [&] (double autour)
    {
        const auto lo = static_cast<int32_t> (std::floor (autour)) - marge - 1;
        const int32_t nb = static_cast<int32_t> (std::ceil (autour)) + marge + 1 - lo + 1;
        double produits[maxRetards], energies[maxRetards];
        calcul::noyaux().correlations (y, static_cast<int32_t> (n), lo, produits, energies, nb);
        for (int32_t k = 0; k < nb; ++k)
        {
            const double carres = e0 * energies[k];
            produits[k] = carres > produitEnergiesNul ? produits[k] / std::sqrt (carres) : 0.0;
        }
        int32_t g = 1;
        for (int32_t k = 2; k < nb - 1; ++k)
            if (produits[k] > produits[g])
                g = k;
        const double a = produits[g - 1], b = produits[g], z = produits[g + 1];
        const double den = a - 2.0 * b + z;
        return den < -courbureMin ? b - 0.125 * (a - z) * (a - z) / den : b;
    };
    const double aDouble = pic (p2), aSimple = pic (p);
    return plusPeriodiqueAuDouble (aDouble, aSimple, 4.0);
}

// Compares the energy of the latest period (at least 4 ms) with the same length 12 ms earlier, each about
// its mean: a note dying away, or an attack right after silence, is not yet a steady voice.
bool Detecteur::estStable (int32_t retard, uint64_t ecritsAvant) const noexcept
{
    const int64_t l = std::max (calcul::arrondi (dureeStabiliteMinS * frequenceHz),
                                calcul::arrondi (static_cast<double> (retard) * facteur));
    const int64_t g = std::max (calcul::arrondi (ecartStabiliteS * frequenceHz), 2 * l);
    if (static_cast<int64_t> (ecritsAvant) - 1 < l + g || l + g >= static_cast<int64_t> (plein.size()))
        return true;
    const auto masque = static_cast<uint64_t> (masquePlein);
    const auto energie = [&] (uint64_t fin)
    { return energieCentree (carresEtSommeAvant (plein, masque, fin, l), l); };
    const double recente = energie (ecritsAvant);
    const double ancienne = energie (ecritsAvant - static_cast<uint64_t> (g));
    return !(recente < chuteMax * ancienne || (!voise && recente > monteeMax * ancienne));
}

double LisseurPeriode::lisser (double p) noexcept
{
    if (nbDernieres < 3)
        dernieres[nbDernieres++] = p;
    else
    {
        dernieres[0] = dernieres[1];
        dernieres[1] = dernieres[2];
        dernieres[2] = p;
    }
    if (nbDernieres < 3)
        return p;
    const double med = medianeDeTrois (dernieres[0], dernieres[1], dernieres[2]);
    if (std::abs (std::log (med / p)) > ecartMedianMax)
        return std::abs (std::log (dernieres[1] / p)) < ecartMedianMax ? dernieres[1] : p;
    return med;
}

// The n full-rate samples before absolute index `fin`, in double: in place in the ring when they do not
// wrap around its end, else gathered into `affinage`.
const double* Detecteur::derniersPleins (uint64_t fin, int64_t n) noexcept
{
    const auto masque = static_cast<uint64_t> (masquePlein);
    const uint64_t debut = (fin - static_cast<uint64_t> (n)) & masque;
    if (static_cast<int64_t> (debut) + n <= static_cast<int64_t> (masque) + 1)
        return pleinDouble.data() + debut;
    calcul::copierAnneau (pleinDouble.data(), masque, fin - static_cast<uint64_t> (n), n, affinage.data());
    return affinage.data();
}

const double* Detecteur::derniersPleinsCentres (uint64_t fin, int64_t n) noexcept
{
    const auto masque = static_cast<uint64_t> (masquePlein);
    calcul::copierAnneau (pleinDouble.data(), masque, fin - static_cast<uint64_t> (n), n, affinage.data());
    const double moyenne = carresEtSommeAvant (plein, masque, fin, n).somme / static_cast<double> (n);
    for (int64_t i = 0; i < n; ++i)
        affinage[static_cast<size_t> (i)] -= moyenne;
    return affinage.data();
}

// The decimated lag is only known to about one decimated sample; a plain difference function on the
// raw input around it, with a parabola through the minimum, gives the period to a fraction of an
// input sample. As for the NSDF, the lags are computed largest first.
double Detecteur::affiner (double p, uint64_t ecritsAvant) noexcept
{
    if (facteur == 1 && p > 2.0)
        return p;
    const int32_t demi = facteur / 2;
    const int32_t lo = std::max (2, static_cast<int32_t> (std::floor (p)) - demi - 2);
    const int32_t hi = static_cast<int32_t> (std::ceil (p)) + demi + 2;
    const int64_t taille = static_cast<int64_t> (plein.size());
    int64_t n = calcul::arrondi (std::max (fenetrePleineMinS * frequenceHz, 2.0 * p));
    const int64_t nMax = std::max (taille - static_cast<int64_t> (std::ceil (p)) - 2 * facteur,
                                   longueurAffinageMin + margeAffinage) -
                         margeAffinage;
    n = n < longueurAffinageMin ? longueurAffinageMin : std::min (n, nMax);
    const int64_t m = n + hi + 2;

    constexpr int32_t maxRetards = 256;
    const int32_t nbRetards = hi - lo + 3;
    if (static_cast<int64_t> (ecritsAvant) < m || m > taille || m > static_cast<int64_t> (affinage.size()) ||
        nbRetards > maxRetards)
        return p;

    const double* y = derniersPleins (ecritsAvant, m);

    // sommes[k] holds D(hi + 1 - k). Up to 12 lags are computed even when fewer are needed (one block
    // of registers at the usual rates); the extra ones read samples of the copy and are not used.
    double sommes[maxRetards];
    calcul::noyaux().carresDoubles (y + hi + 2, y + 1, static_cast<int32_t> (n), sommes,
                                    std::max (nbRetards, std::min (12, hi + 2)));
    const auto d = [&sommes, hi] (int32_t tau) { return sommes[hi + 1 - tau]; };

    int32_t g = lo;
    for (int32_t tau = lo + 1; tau <= hi; ++tau)
        if (d (tau) < d (g))
            g = tau;
    if (g > lo && g < hi)
    {
        const double den = d (g - 1) - 2.0 * d (g) + d (g + 1);
        if (den > energieNulle)
            return g + std::clamp (0.5 * (d (g - 1) - d (g + 1)) / den, -0.5, 0.5);
    }
    return std::abs (g - p) < facteur + 1 ? static_cast<double> (g) : p;
}

} // namespace corla::moteur
