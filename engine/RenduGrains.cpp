// Grain rendering and output mix: the fades, the readings and the mix with the dry input.

#include "RenduGrains.h"

#include "Calcul.h"
#include "LectureGrain.h"

#include <algorithm>
#include <cmath>

namespace corla::moteur
{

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

// The mix and the output gain glide to their settings with this time constant, seconds, and settle on
// them once within one part per million (of the mix range, of the gain).
constexpr double lissageS = 0.02;
constexpr double ecartPose = 1e-6;
// Output gain within +/- 12 dB.
constexpr double sortieMaxDb = 12.0;

double carre (double x) noexcept
{
    return x * x;
}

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

} // namespace

void RenduGrains::preparer (double frequenceHz, int32_t l) noexcept
{
    latenceEchantillons = l;
    mixLisse = gainLisse = 1.0;
    coefLisse = 1.0 - std::exp (-1.0 / (lissageS * frequenceHz));
    premierBloc = true;
}

void RenduGrains::commencerMorceau (const Reglages& reglages) noexcept
{
    mixCible = reglages.mixPourcent < 0.0f
                   ? 0.0
                   : std::min (static_cast<double> (reglages.mixPourcent), 100.0) * 0.01;
    if (reglages.sortieDb != sortieDuGainDb)
    {
        sortieDuGainDb = reglages.sortieDb;
        gainSortie = std::pow (
            10.0, std::clamp (static_cast<double> (sortieDuGainDb), -sortieMaxDb, sortieMaxDb) / 20.0);
    }
    gainCible = gainSortie;
    if (premierBloc)
    {
        mixLisse = mixCible;
        gainLisse = gainCible;
        premierBloc = false;
    }
}

void RenduGrains::rendre (Grain* grains, const Entree& entree, float* const* canaux, int nbCanaux, int debut,
                          int64_t t0, int nb) noexcept
{
    if (nb <= 0)
        return;
    // Mono and stereo only.
    const bool stereo = nbCanaux > 1;
    if (precision == Precision::reference)
    {
        for (int c = 0; c < nbCanaux; ++c)
            std::fill_n (sommesReference[c], nb, 0.0);
        for (int i = 0; i < nbGrains; ++i)
            if (grains[i].actif)
                lireReference (grains[i], etendueDe (grains[i], t0, nb), entree, nbCanaux, t0);
        for (int c = 0; c < nbCanaux; ++c)
            std::copy_n (sommesReference[c], nb, cumuls[c]);
        melanger (entree, canaux, nbCanaux, debut, t0, nb);
        return;
    }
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
    tournerFondus (rotations, nbRotations, nb);
    for (int i = 0; i < nbGrains; ++i)
        if (etendues[i].premier < etendues[i].fin)
        {
            const Lecture lecture{noyauLecture,
                                  tablesEtirees,
                                  {entree.canal (0), stereo ? entree.canal (1) : entree.canal (0)},
                                  stereo,
                                  entree.masque(),
                                  t0,
                                  facteurs[i],
                                  {cumuls[0], cumuls[1]}};
            lireGrain (grains[i], lecture, etendues[i].premier, etendues[i].fin);
        }
    melanger (entree, canaux, nbCanaux, debut, t0, nb);
}

// The fades' rotations, two at a time: each lane takes the next fade with samples left as soon as its own
// is over. Then each grain keeps its phasor where its last fade of the stretch stops.
void RenduGrains::tournerFondus (RotationFondu* rotations, int nbRotations, int nb) noexcept
{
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
}

// The grain sums mixed with the dry input `latenceEchantillons` ago and scaled by the output gain. Once both
// followers sit on their targets they stay there exactly: the glide is skipped, and at full mix and unity
// gain the output is the grain sum itself.
void RenduGrains::melanger (const Entree& entree, float* const* canaux, int nbCanaux, int debut, int64_t t0,
                            int nb) noexcept
{
    const bool poses = mixLisse == mixCible && gainLisse == gainCible;
    if (poses && mixLisse == 1.0 && gainLisse == 1.0)
    {
        for (int c = 0; c < nbCanaux; ++c)
            std::copy_n (cumuls[c], nb, canaux[c] + debut);
        return;
    }
    for (int k = 0; k < nb; ++k)
    {
        if (!poses)
        {
            mixLisse += (mixCible - mixLisse) * coefLisse;
            gainLisse += (gainCible - gainLisse) * coefLisse;
            if (std::abs (mixLisse - mixCible) < ecartPose)
                mixLisse = mixCible;
            if (std::abs (gainLisse - gainCible) < gainCible * ecartPose)
                gainLisse = gainCible;
        }
        const auto mix = static_cast<float> (mixLisse);
        const auto gain = static_cast<float> (gainLisse);
        const auto retard = static_cast<size_t> ((t0 + k - latenceEchantillons) & entree.masque());
        for (int c = 0; c < nbCanaux; ++c)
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

// Grain g's reading of samples e.premier .. e.fin - 1 of the stretch from t0, added to the grain sums, as
// the rendering is defined, one sample and one tap at a time in double precision: the window weight from
// its angle, the read position x = (t - temps) taux + position, and with rho = max (taux, 1) the 2 ceil (8
// rho) taps from floor (x) - ceil (8 rho) + 1, each weighted by the kernel at (tap - x) / rho, the sum
// times weight x gain / rho. The sums of the stretch are rounded to float once all grains are in.
void RenduGrains::lireReference (const Grain& g, Etendue e, const Entree& entree, int nbCanaux,
                                 int64_t t0) noexcept
{
    constexpr double quartDeTour = M_PI / 2.0;
    const double rho = std::max (g.taux, 1.0);
    const int64_t demiTaps = calcul::plafond (NoyauInterpolation::demiLargeur * rho);
    for (int k = e.premier; k < e.fin; ++k)
    {
        const auto t = static_cast<double> (t0 + k);
        double poids = 1.0;
        if (t < g.temps)
            poids = carre (std::sin ((t - (g.temps - g.montee)) / g.montee * quartDeTour));
        else if (g.descente >= 0.0)
            poids = carre (std::cos ((t - g.temps) * quartDeTour / g.descente));
        const double x = (t - g.temps) * g.taux + g.position;
        const int64_t premier = calcul::plancher (x) - demiTaps + 1;
        for (int c = 0; c < nbCanaux; ++c)
        {
            const float* anneau = entree.canal (c);
            double somme = 0.0;
            for (int64_t j = premier; j < premier + 2 * demiTaps; ++j)
                somme += noyauLecture.valeur ((static_cast<double> (j) - x) / rho) *
                         static_cast<double> (anneau[j & entree.masque()]);
            sommesReference[c][k] += poids * g.gain / rho * somme;
        }
    }
}

// The samples of t0 .. t0 + nb - 1 on which grain g sounds: after the start of its fade-in, when it has one,
// and from its centre until its fade-out is over; its slot frees itself once its fade-out is over. A whole
// time t is >= x exactly when t >= ceil (x), and > x when t >= floor (x) + 1.
RenduGrains::Etendue RenduGrains::etendueDe (Grain& g, int64_t t0, int nb) noexcept
{
    const auto indice = [t0, nb] (int64_t t)
    { return static_cast<int> (std::clamp<int64_t> (t - t0, 0, nb)); };
    const int centre = indice (calcul::plafond (g.temps));
    const int premier =
        g.montee > 0.0 ? std::min (indice (calcul::plancher (g.temps - g.montee) + 1), centre) : centre;
    const int fin = g.descente >= 0.0 ? indice (calcul::plafond (g.temps + g.descente)) : nb;
    if (fin < nb)
        g.actif = false;
    return {premier, centre, fin};
}

// The samples of t0 .. t0 + nb - 1 on which grain g sounds, with their factors (window weight x gain) in
// `facteursGrain`: the factors that a fade's rotations give are left to the rotations it adds. Its window
// weight is a squared sine rising over `montee` before the centre and a squared cosine falling over
// `descente` after it (1 while the next grain is unknown); the slot frees itself once its fade-out is over.
RenduGrains::Etendue RenduGrains::fondreGrain (Grain& g, float* facteursGrain, int64_t t0, int nb,
                                               RotationFondu* rotations, int& nbRotations) noexcept
{
    constexpr double quartDeTour = M_PI / 2.0;
    const double temps = g.temps, montee = g.montee, descente = g.descente, taux = g.taux;
    const double debutMontee = temps - montee;
    // At speeds above 1 the kernel is stretched by the speed; the division keeps its DC gain at 1.
    const bool etire = taux > 1.0;
    const Etendue etendue = etendueDe (g, t0, nb);
    const int premier = etendue.premier, centre = etendue.centre, fin = etendue.fin;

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
    return etendue;
}

} // namespace corla::moteur
