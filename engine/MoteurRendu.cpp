// Grain rendering and output mix.
//
// Each active grain adds its window weight times a band-limited reading of the input at a fractional
// position moving at the grain's speed. The reading uses a Kaiser-windowed sinc (beta 8, 16 taps at
// speed 1), tabulated at 512 points per sample and linearly interpolated; for speeds above 1 the
// kernel is stretched by the speed, which lowers its cut-off in proportion and keeps resampled grains
// free of aliasing. The grain sum is mixed with the dry input delayed by the same latency, so the mix
// never combs, and scaled by the output gain; both follow their settings with a 20 ms one-pole glide.

#include "Calcul.h"
#include "Moteur.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace justesse
{

namespace
{

// Modified Bessel function of the first kind, order 0, by its power series.
double besselI0 (double z)
{
    double terme = 1.0, somme = 1.0;
    for (int k = 1; k < 30; ++k)
    {
        const double facteur = z / (2.0 * k);
        terme *= facteur * facteur;
        somme += terme;
    }
    return somme;
}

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

} // namespace

// The fade's phasor (cos, sin) turns by (pasCos, pasSin) before each of the n samples it weighs; the weight
// is its sine or cosine squared times the gain, divided by `taux` for a stretched kernel.
struct RotationFondu
{
    double cos, sin, pasCos, pasSin;
    double gain, taux;
    bool descente, etire;
    float* facteurs;
    int n;
    // The grain that keeps the phasor where its fade stops, nullptr when a later fade of the grain does.
    Grain* grain;
    int64_t tFin;
};

namespace
{

// A window weight times the grain's gain, divided by its speed for a stretched kernel.
float facteurFondu (double poids, double gain, double taux, bool etire) noexcept
{
    return etire ? static_cast<float> (poids * gain / taux) : static_cast<float> (poids * gain);
}

// Two fades side by side, one in each lane of a vector: each rotation waits on the previous one of its
// fade, and two chains take the time of one. A lane keeps (u, v), its squared coordinate first: (sin, cos)
// rising and (cos, sin) falling, turned by (pasCos, q) with q = pasSin rising and -pasSin falling. u pc + v q
// and v pc - u q are then exactly the scalar steps, as a - b is a + (-b) and a product's sign follows its
// factor's, and no lane has to choose its square. An empty lane turns (0, 1) by (1, 0) with no gain, into
// `rebut`. A division by 1 leaves a product unchanged, so a lane without a stretched kernel divides by 1
// when the other one divides.
void tournerEnsemble (RotationFondu* const* voies, int n, float* rebut) noexcept
{
    using V = calcul::Doubles2;
    V u{0.0, 0.0}, v{1.0, 1.0}, pc{1.0, 1.0}, q{}, gain{}, taux{1.0, 1.0};
    float* facteurs[2] = {rebut, rebut};
    bool etire = false;
    for (int l = 0; l < 2; ++l)
        if (const RotationFondu* r = voies[l])
        {
            u[l] = r->descente ? r->cos : r->sin;
            v[l] = r->descente ? r->sin : r->cos;
            pc[l] = r->pasCos;
            q[l] = r->descente ? -r->pasSin : r->pasSin;
            gain[l] = r->gain;
            taux[l] = r->etire ? r->taux : 1.0;
            facteurs[l] = r->facteurs;
            etire = etire || r->etire;
        }
    const auto tourner = [&] (auto diviser)
    {
        for (int k = 0; k < n; ++k)
        {
            const V uTourne = u * pc + v * q;
            v = v * pc - u * q;
            u = uTourne;
            const calcul::Flottants4 f = calcul::enFlottants (diviser (u * u * gain));
            facteurs[0][k] = f[0];
            facteurs[1][k] = f[1];
        }
    };
    if (etire)
        tourner ([&taux] (V x) { return x / taux; });
    else
        tourner ([] (V x) { return x; });
    for (int l = 0; l < 2; ++l)
        if (RotationFondu* r = voies[l])
        {
            r->cos = r->descente ? u[l] : v[l];
            r->sin = r->descente ? v[l] : u[l];
            r->facteurs += n;
            r->n -= n;
        }
}

// How far a run of samples reads at steps of `pas` input samples: from sample n on (n >= 1), the first
// sample before `fin` whose position, computed as `lire` does, is not x + pas n, or fin. Each lane takes
// the scalar steps, four samples at a time while they all hold, then two: the test, not a chain, is the
// cost. The times and the multiples of `pas` (1 or 2) are whole numbers far below 2^53: adding 2 or 2 pas
// to them gives exactly the values of the samples two further, without converting them again.
int finDeSuite (int n, int fin, int64_t tK, double temps, double taux, double position, double x,
                double pas) noexcept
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

} // namespace

void Moteur::construireNoyau()
{
    constexpr double beta = 8.0;
    constexpr double i0Beta = 427.56411572180474;
    noyau.assign (tailleNoyau, 0.0f);
    for (int i = 0; i < tailleNoyau; ++i)
    {
        const double x = static_cast<double> (i) / pointsParEchantillon - demiLargeurNoyau;
        if (std::abs (x) >= 8.0)
            continue;
        if (i % pointsParEchantillon == 0)
        {
            noyau[static_cast<size_t> (i)] = i == centreNoyau ? 1.0f : 0.0f;
            continue;
        }
        const double sinc = std::sin (M_PI * x) / (M_PI * x);
        const double fenetre =
            besselI0 (beta * std::sqrt (std::max (0.0, 1.0 - (x / 8.0) * (x / 8.0)))) / i0Beta;
        noyau[static_cast<size_t> (i)] = static_cast<float> (sinc * fenetre);
    }

    noyauParPhase.assign ((pointsParEchantillon + 2) * tapsUnitaires, 0.0f);
    for (int r = 0; r < pointsParEchantillon + 2; ++r)
        for (int k = 0; k < tapsUnitaires; ++k)
            noyauParPhase[static_cast<size_t> (r * tapsUnitaires + k)] =
                noyau[static_cast<size_t> (r + pointsParEchantillon * k)];
    paires = calcul::tableDePaires (noyau);
}

Moteur::Cibles Moteur::preparerMorceau() noexcept
{
    Cibles c;
    c.mix =
        reglagesMoteur.mix < 0.0f ? 0.0 : std::min (static_cast<double> (reglagesMoteur.mix), 100.0) * 0.01;
    if (reglagesMoteur.sortie != sortieDuGain)
    {
        sortieDuGain = reglagesMoteur.sortie;
        gainSortie = sortieDuGain < -12.0f
                         ? 0.251188643150958
                         : std::pow (10.0, std::min (static_cast<double> (sortieDuGain), 12.0) / 20.0);
    }
    c.gain = gainSortie;
    c.kLisse = coefLisse;
    if (premierBloc)
    {
        mixLisse = c.mix;
        gainLisse = c.gain;
        premierBloc = false;
    }
    return c;
}

// The offsets premier + k - x of the 16 taps are exact, so the table index of tap k is that of tap 0
// plus 512 k with the same fraction: two phase rows and one interpolation give all the coefficients.
void Moteur::calculerTaps (double decalage, float* coefs) const noexcept
{
    const double j = decalage * pointsParEchantillon + centreNoyau;
    const auto r = static_cast<size_t> (j);
    const auto f = static_cast<float> (j - static_cast<double> (r));
    const float* ligne = noyauParPhase.data() + r * tapsUnitaires;
    for (int k = 0; k < tapsUnitaires; k += 4)
    {
        calcul::Flottants4 gauche, droite;
        calcul::charger (gauche, ligne + k);
        calcul::charger (droite, ligne + tapsUnitaires + k);
        calcul::ranger (coefs + k, gauche + (droite - gauche) * f);
    }
}

// The `nb` samples of an input ring from absolute index `premier` on: in place when they do not wrap
// around the ring's end, else gathered into `tampon`.
const float* Moteur::lireTaps (const float* anneau, int64_t premier, int nb, float* tampon) const noexcept
{
    const int64_t debut = premier & entree.masque();
    if (debut + nb <= entree.taille())
        return anneau + debut;
    for (int k = 0; k < nb; ++k)
        tampon[k] = anneau[(premier + k) & entree.masque()];
    return tampon;
}

void Moteur::rendre (float* const* canaux, int nbCanauxTraites, int debut, int64_t t0, int nb,
                     const Cibles& cibles) noexcept
{
    if (nb <= 0)
        return;
    Grain* grains = ordonnanceur.emplacements();
    // Mono and stereo only.
    const bool stereo = nbCanauxTraites > 1;
    std::fill_n (cumuls[0], nb, 0.0f);
    if (stereo)
        std::fill_n (cumuls[1], nb, 0.0f);
    // Every grain's fade first, two at a time, then the readings in slot order, as the sums of each
    // sample must add the grains in that order.
    RotationFondu rotations[2 * nbGrains];
    int nbRotations = 0;
    Etendue etendues[nbGrains] = {};
    for (int i = 0; i < nbGrains; ++i)
        if (grains[i].actif)
            etendues[i] = fondreGrain (grains[i], facteurs[i], t0, nb, rotations, nbRotations);
    // Each lane takes the next fade with samples left as soon as its own is over.
    RotationFondu* voies[2] = {};
    float rebut[tailleMorceau];
    for (int suivante = 0;;)
    {
        int n = nb;
        bool occupees = false;
        for (auto*& voie : voies)
        {
            if (voie != nullptr && voie->n == 0)
                voie = nullptr;
            for (; voie == nullptr && suivante < nbRotations; ++suivante)
                if (rotations[suivante].n > 0)
                    voie = &rotations[suivante];
            if (voie != nullptr)
            {
                n = std::min (n, voie->n);
                occupees = true;
            }
        }
        if (!occupees)
            break;
        tournerEnsemble (voies, n, rebut);
    }
    for (int i = 0; i < nbRotations; ++i)
        if (const RotationFondu& r = rotations[i]; r.grain != nullptr)
        {
            r.grain->tFondu = r.tFin;
            r.grain->fonduDescente = r.descente;
            r.grain->fonduCos = r.cos;
            r.grain->fonduSin = r.sin;
            r.grain->pasCos = r.pasCos;
            r.grain->pasSin = r.pasSin;
        }
    for (int i = 0; i < nbGrains; ++i)
        if (etendues[i].premier < etendues[i].fin)
            lireGrain (grains[i], facteurs[i], t0, etendues[i], stereo);

    // Once both followers sit on their targets they stay there exactly: the glide is skipped, and at
    // full mix and unity gain the output is the grain sum itself.
    const bool poses = mixLisse == cibles.mix && gainLisse == cibles.gain;
    if (poses && mixLisse == 1.0 && gainLisse == 1.0)
    {
        for (int c = 0; c < nbCanauxTraites; ++c)
            std::copy_n (cumuls[c], nb, canaux[c] + debut);
        return;
    }
    for (int k = 0; k < nb; ++k)
    {
        if (!poses)
        {
            mixLisse += (cibles.mix - mixLisse) * cibles.kLisse;
            gainLisse += (cibles.gain - gainLisse) * cibles.kLisse;
            if (std::abs (mixLisse - cibles.mix) < 1e-6)
                mixLisse = cibles.mix;
            if (std::abs (gainLisse - cibles.gain) < cibles.gain * 1e-6)
                gainLisse = cibles.gain;
        }
        const auto mix = static_cast<float> (mixLisse);
        const auto gain = static_cast<float> (gainLisse);
        const auto retard = static_cast<size_t> ((t0 + k - latence) & entree.masque());
        for (int c = 0; c < nbCanauxTraites; ++c)
        {
            const float sec = entree.canal (c)[retard];
            const float mouille = cumuls[c][k];
            float sortie = mixLisse == 0.0 ? sec : mixLisse == 1.0 ? mouille : sec + (mouille - sec) * mix;
            if (gainLisse != 1.0)
                sortie *= gain;
            canaux[c][debut + k] = sortie;
        }
    }
}

// The samples of t0 .. t0 + nb - 1 on which grain g sounds, with their factors (window weight x gain) in
// `facteursGrain`: the factors that a fade's rotations give are left to the rotations it adds. Its window
// weight is a squared sine rising over `montee` before the centre and a squared cosine falling over
// `descente` after it (1 while the next grain is unknown); the slot frees itself once its fade-out is over.
Moteur::Etendue Moteur::fondreGrain (Grain& g, float* facteursGrain, int64_t t0, int nb,
                                     RotationFondu* rotations, int& nbRotations) noexcept
{
    constexpr double quartDeTour = M_PI / 2.0;
    const double temps = g.temps, montee = g.montee, descente = g.descente, taux = g.taux;
    const double debutMontee = temps - montee;
    // At speeds above 1 the kernel is stretched by the speed; the division keeps its DC gain at 1.
    const bool etire = taux > 1.0;

    // The grain sounds on one run of samples: after the start of its fade-in, when it has one, and from
    // its centre until its fade-out is over. A whole time t is >= x exactly when t >= ceil (x), and > x
    // when t >= floor (x) + 1.
    const auto indice = [t0, nb] (int64_t t)
    { return static_cast<int> (std::clamp<int64_t> (t - t0, 0, nb)); };
    const int centre = indice (calcul::plafond (temps));
    const int premier =
        montee > 0.0 ? std::min (indice (calcul::plancher (debutMontee) + 1), centre) : centre;
    const int fin = descente >= 0.0 ? indice (calcul::plafond (temps + descente)) : nb;
    if (fin < nb)
        g.actif = false;

    const double gain = g.gain;
    // The fade angle turns by a fixed step per sample: a phasor (cos, sin), rotated at each sample,
    // set from the angle itself where a fade starts and kept in the grain where it stops.
    RotationFondu* derniere = nullptr;
    const auto fondre = [&] (int debut, int finFondu, bool enDescente)
    {
        if (debut >= finFondu)
            return;
        const int64_t t = t0 + debut;
        RotationFondu r{g.fonduCos,       g.fonduSin, g.pasCos,
                        g.pasSin,         gain,       taux,
                        enDescente,       etire,      facteursGrain + debut,
                        finFondu - debut, &g,         t0 + finFondu - 1};
        if (!(g.tFondu == t - 1 && g.fonduDescente == enDescente))
        {
            const auto maintenant = static_cast<double> (t);
            const double angle = enDescente ? (maintenant - temps) * quartDeTour / descente
                                            : (maintenant - debutMontee) / montee * quartDeTour;
            const double pas = quartDeTour / (enDescente ? descente : montee);
            r.cos = std::cos (angle);
            r.sin = std::sin (angle);
            r.pasCos = std::cos (pas);
            r.pasSin = std::sin (pas);
            r.facteurs[0] = facteurFondu (enDescente ? r.cos * r.cos : r.sin * r.sin, gain, taux, etire);
            ++r.facteurs;
            --r.n;
        }
        if (derniere != nullptr)
            derniere->grain = nullptr;
        rotations[nbRotations] = r;
        derniere = &rotations[nbRotations++];
    };
    fondre (premier, centre, false);
    if (descente >= 0.0)
        fondre (centre, fin, true);
    else
        std::fill (facteursGrain + centre, facteursGrain + fin, facteurFondu (1.0, gain, taux, etire));
    return {premier, fin};
}

// Adds grain g, with its factors, to the sums of the samples of `etendue` (indices from t0).
void Moteur::lireGrain (const Grain& g, const float* facteursGrain, int64_t t0, Etendue etendue,
                        bool stereo) noexcept
{
    const int premier = etendue.premier, fin = etendue.fin;
    const double temps = g.temps, taux = g.taux;
    const bool etire = taux > 1.0;
    const float* anneau0 = entree.canal (0);
    const float* anneau1 = stereo ? entree.canal (1) : anneau0;
    float* cumul0 = cumuls[0];
    float* cumul1 = cumuls[1];
    const double position = g.position;
    const auto lire = [&] (int kLu) { return (static_cast<double> (t0 + kLu) - temps) * taux + position; };
    float lus[tapsUnitaires];
    if (!etire)
    {
        // Reads sample k at x with the coefficients of its own offset.
        const auto lireSeul = [&] (int k, double x)
        {
            const int64_t debutTaps = calcul::plancher (x) - tapsUnitaires / 2 + 1;
            const double decalage = static_cast<double> (debutTaps) - x;
            const float f = facteursGrain[k];
            if (decalage == 1.0 - tapsUnitaires / 2)
            {
                // On a whole sample the kernel is 1 there and 0 at every other tap.
                const int64_t i = (debutTaps + tapsUnitaires / 2 - 1) & entree.masque();
                cumul0[k] += f * anneau0[i];
                if (stereo)
                    cumul1[k] += f * anneau1[i];
                return;
            }
            alignas (16) float coefs[tapsUnitaires];
            calculerTaps (decalage, coefs);
            cumul0[k] +=
                f * calcul::produitScalaire16 (coefs, lireTaps (anneau0, debutTaps, tapsUnitaires, lus));
            if (stereo)
                cumul1[k] +=
                    f * calcul::produitScalaire16 (coefs, lireTaps (anneau1, debutTaps, tapsUnitaires, lus));
        };
        // Below speed 1 the offsets only repeat at exactly half the speed.
        if (taux != 1.0 && taux != 0.5)
        {
            for (int k = premier; k < fin; ++k)
                lireSeul (k, lire (k));
            return;
        }

        // At speed 1 the offset of the taps from the read position stays the same over the grain, so
        // their coefficients are computed once, and consecutive samples, whose taps start one input
        // sample further each, are read together.
        CoefficientsRetenus<tapsUnitaires> retenus;
        const auto& lectures = calcul::noyaux().lecturesSuccessives;
        const auto& alternees = calcul::noyaux().lecturesAlternees;
        for (int k = premier; k < fin;)
        {
            const double x = lire (k);
            const int64_t debutTaps = calcul::plancher (x) - tapsUnitaires / 2 + 1;
            const double decalage = static_cast<double> (debutTaps) - x;
            // On a whole sample the only tap read is that sample, with the kernel's 1.
            const bool entier = decalage == 1.0 - tapsUnitaires / 2;
            const int nbLus = entier ? 1 : tapsUnitaires;
            // The samples that follow at the same offset, one input sample further each, as long as
            // their taps end before the end of the ring.
            const int64_t debut = (entier ? debutTaps + tapsUnitaires / 2 - 1 : debutTaps) & entree.masque();
            const auto contigus =
                static_cast<int> (std::min<int64_t> (fin - k, entree.taille() - nbLus + 1 - debut));
            int n = 1;
            if (x >= 2.0 * tailleMorceau)
            {
                // Then x and a later position less than a chunk away are within a factor of 2 of each
                // other, so their difference is exact: it is n exactly when sample k + n reads at the
                // same offset, n input samples further.
                n = finDeSuite (n, contigus, t0 + k, temps, taux, position, x, 1.0);
            }
            else
                for (; n < contigus; ++n)
                {
                    const double xSuivant = lire (k + n);
                    const int64_t debutSuivant = calcul::plancher (xSuivant) - tapsUnitaires / 2 + 1;
                    if (debutSuivant != debutTaps + n ||
                        static_cast<double> (debutSuivant) - xSuivant != decalage)
                        break;
                }
            if (entier)
            {
                for (int m = 0; m < n; ++m)
                    cumul0[k + m] += facteursGrain[k + m] * anneau0[debut + m];
                if (stereo)
                    for (int m = 0; m < n; ++m)
                        cumul1[k + m] += facteursGrain[k + m] * anneau1[debut + m];
                k += n;
                continue;
            }
            const auto coefficients = [&] (double d)
            { return retenus.pour (d, [&] (float* c) { calculerTaps (d, c); }); };
            if (n > 1)
            {
                const float* coefs = coefficients (decalage);
                lectures (coefs, anneau0 + debut, facteursGrain + k, cumul0 + k, n);
                if (stereo)
                    lectures (coefs, anneau1 + debut, facteursGrain + k, cumul1 + k, n);
                k += n;
                continue;
            }
            // At half speed every other sample reads at the same offset, one input sample further: two
            // such runs, interleaved, are read together.
            if (taux == 0.5 && x >= 2.0 * tailleMorceau && fin - k >= 4 && lire (k + 2) - x == 1.0)
            {
                const double x1 = lire (k + 1);
                const int64_t debutTaps1 = calcul::plancher (x1) - tapsUnitaires / 2 + 1;
                const double decalage1 = static_cast<double> (debutTaps1) - x1;
                const int64_t debut1 = debutTaps1 & entree.masque();
                const auto nbPaires = static_cast<int> (std::min<int64_t> (
                    (fin - k) / 2, entree.taille() - tapsUnitaires + 1 - std::max (debut, debut1)));
                int m = 1;
                if (decalage1 != 1.0 - tapsUnitaires / 2)
                    while (m < nbPaires && lire (k + 2 * m) - x == m && lire (k + 1 + 2 * m) - x1 == m)
                        ++m;
                if (m > 1)
                {
                    // The first set stays where it is while the other slot takes the second.
                    const float* coefs = coefficients (decalage);
                    const float* coefs1 = coefficients (decalage1);
                    alternees (coefs, anneau0 + debut, coefs1, anneau0 + debut1, facteursGrain + k,
                               cumul0 + k, m);
                    if (stereo)
                        alternees (coefs, anneau1 + debut, coefs1, anneau1 + debut1, facteursGrain + k,
                                   cumul1 + k, m);
                    k += 2 * m;
                    continue;
                }
            }
            lireSeul (k, x);
            ++k;
        }
        return;
    }

    // Faster than real time: the tap span is stretched as well, and each sample reads with its own
    // coefficients.
    const int64_t demiTaps = calcul::plafond (8.0 * taux);
    const auto nbTaps = static_cast<int> (std::min<int64_t> (2 * demiTaps, 36));
    const calcul::LectureEtiree lecture{paires.data(),
                                        {anneau0, anneau1},
                                        stereo ? 2 : 1,
                                        entree.masque(),
                                        t0,
                                        temps,
                                        taux,
                                        position,
                                        static_cast<int32_t> (demiTaps),
                                        nbTaps};
    float* const sommes[2] = {cumul0, cumul1};
    const auto& etirees = calcul::noyaux().lecturesEtirees;
    if (taux != 2.0)
    {
        etirees (lecture, facteursGrain, sommes, premier, fin);
        return;
    }

    // At twice the speed the samples that follow read at the same offset, two input samples further
    // each, as long as their taps end before the end of the ring.
    const auto& coefficients = calcul::noyaux().coefficientsEtires;
    const auto& auDouble = calcul::noyaux().lecturesAuDouble;
    CoefficientsRetenus<36> retenus;
    for (int k = premier; k < fin;)
    {
        const double x = lire (k);
        const int64_t debutTaps = calcul::plancher (x) - demiTaps + 1;
        const int64_t debut = debutTaps & entree.masque();
        const auto contigus =
            static_cast<int> (std::min<int64_t> (fin - k, (entree.taille() - nbTaps - debut) / 2 + 1));
        int n = 1;
        // From 2048 on the difference of two positions is exact, and each tap's distance
        // (debutTaps + j) - x is j plus the offset debutTaps - x: readings at the same offset have the same
        // coefficients, bit for bit.
        if (x >= 2.0 * tailleMorceau)
            n = finDeSuite (n, contigus, t0 + k, temps, taux, position, x, 2.0);
        if (n == 1)
        {
            etirees (lecture, facteursGrain, sommes, k, k + 1);
            ++k;
            continue;
        }
        const double decalage = static_cast<double> (debutTaps) - x;
        const float* coefs = retenus.pour (decalage, [&] (float* c)
                                           { coefficients (paires.data(), debutTaps, x, taux, nbTaps, c); });
        auDouble (coefs, nbTaps, anneau0 + debut, facteursGrain + k, cumul0 + k, n);
        if (stereo)
            auDouble (coefs, nbTaps, anneau1 + debut, facteursGrain + k, cumul1 + k, n);
        k += n;
    }
}

} // namespace justesse
