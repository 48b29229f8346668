// Grain rendering and output mix.
//
// Each active grain adds its window weight times a band-limited reading of the input at a fractional
// position moving at the grain's speed. The reading uses a Kaiser-windowed sinc (beta 8, 16 taps at
// speed 1), tabulated at 512 points per sample and linearly interpolated; for speeds above 1 the
// kernel is stretched by the speed, which lowers its cut-off in proportion and keeps resampled grains
// free of aliasing. The grain sum is mixed with the dry input delayed by the same latency, so the mix
// never combs, and scaled by the output gain; both follow their settings with a 20 ms one-pole glide.

#include "Moteur.h"
#include "MoteurCalcul.h"

#include <algorithm>
#include <cmath>

namespace justesse
{

namespace
{

// Modified Bessel function of the first kind, order 0, by its power series.
double besselI0(double z)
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

} // namespace

void Moteur::construireNoyau()
{
    constexpr double beta = 8.0;
    constexpr double i0Beta = 427.56411572180474;
    noyau.assign(tailleNoyau, 0.0f);
    for (int i = 0; i < tailleNoyau; ++i)
    {
        const double x = static_cast<double>(i) / pointsParEchantillon - 8.0;
        if (std::abs(x) >= 8.0)
            continue;
        if (i % pointsParEchantillon == 0)
        {
            noyau[static_cast<size_t>(i)] = i == centreNoyau ? 1.0f : 0.0f;
            continue;
        }
        const double sinc = std::sin(M_PI * x) / (M_PI * x);
        const double fenetre =
            besselI0(beta * std::sqrt(std::max(0.0, 1.0 - (x / 8.0) * (x / 8.0)))) / i0Beta;
        noyau[static_cast<size_t>(i)] = static_cast<float>(sinc * fenetre);
    }

    noyauParPhase.assign((pointsParEchantillon + 2) * tapsUnitaires, 0.0f);
    for (int r = 0; r < pointsParEchantillon + 2; ++r)
        for (int k = 0; k < tapsUnitaires; ++k)
            noyauParPhase[static_cast<size_t>(r * tapsUnitaires + k)] =
                noyau[static_cast<size_t>(r + pointsParEchantillon * k)];
}

float Moteur::valeurNoyau(double u) const noexcept
{
    const double j = u * pointsParEchantillon + centreNoyau;
    if (!(j > 0.0 && j < tailleNoyau - 2))
        return 0.0f;
    const auto i = static_cast<size_t>(j);
    const auto f = static_cast<float>(j - static_cast<double>(i));
    return noyau[i] + (noyau[i + 1] - noyau[i]) * f;
}

Moteur::Cibles Moteur::preparerMorceau() noexcept
{
    Cibles c;
    c.mix = reglagesMoteur.mix < 0.0f ? 0.0 : std::min(static_cast<double>(reglagesMoteur.mix), 100.0) * 0.01;
    c.gain = reglagesMoteur.sortie < -12.0f
                 ? 0.251188643150958
                 : std::pow(10.0, std::min(static_cast<double>(reglagesMoteur.sortie), 12.0) / 20.0);
    c.kLisse = 1.0 - std::exp(-1.0 / (0.02 * frequence));
    if (premierBloc)
    {
        mixLisse = c.mix;
        gainLisse = c.gain;
        premierBloc = false;
    }
    return c;
}

// Window weight of an active grain at tNow: squared sine rising over `montee` before the centre,
// squared cosine falling over `descente` after it. Returns a negative value when the grain does not
// sound at tNow, and frees the slot once its fade-out is over.
double Moteur::poidsFenetre(Grain& g, int64_t tNow) const noexcept
{
    constexpr double quartDeTour = M_PI / 2.0;
    const auto maintenant = static_cast<double>(tNow);
    const bool descente = g.temps <= maintenant;
    if (!descente)
    {
        if (g.montee <= 0.0 || g.temps - g.montee >= maintenant)
            return -1.0;
    }
    else
    {
        if (g.descente < 0.0)
            return 1.0;
        if (maintenant >= g.temps + g.descente)
        {
            g.actif = false;
            return -1.0;
        }
    }

    if (g.tFondu == tNow - 1 && g.fonduDescente == descente)
    {
        const double c = g.fonduCos * g.pasCos - g.fonduSin * g.pasSin;
        g.fonduSin = g.fonduSin * g.pasCos + g.fonduCos * g.pasSin;
        g.fonduCos = c;
    }
    else
    {
        const double angle = descente ? (maintenant - g.temps) * quartDeTour / g.descente
                                      : (maintenant - (g.temps - g.montee)) / g.montee * quartDeTour;
        const double pas = quartDeTour / (descente ? g.descente : g.montee);
        g.fonduCos = std::cos(angle);
        g.fonduSin = std::sin(angle);
        g.pasCos = std::cos(pas);
        g.pasSin = std::sin(pas);
        g.fonduDescente = descente;
    }
    g.tFondu = tNow;
    return descente ? g.fonduCos * g.fonduCos : g.fonduSin * g.fonduSin;
}

// The offsets premier + k - x of the 16 taps are exact, so the table index of tap k is that of tap 0
// plus 512 k with the same fraction: two phase rows and one interpolation give all the coefficients.
void Moteur::calculerTaps(Grain& g, double decalage) const noexcept
{
    const double j = decalage * pointsParEchantillon + centreNoyau;
    const auto r = static_cast<size_t>(j);
    const auto f = static_cast<float>(j - static_cast<double>(r));
    const float* ligne = noyauParPhase.data() + r * tapsUnitaires;
    for (int k = 0; k < tapsUnitaires; ++k)
        g.coefsTaps[k] = ligne[k] + (ligne[tapsUnitaires + k] - ligne[k]) * f;
    g.decalageTaps = decalage;
}

// The `nb` samples of an input ring from absolute index `premier` on: in place when they do not wrap
// around the ring's end, else gathered into `tampon`.
const float* Moteur::lireTaps(const float* anneau, int64_t premier, int nb, float* tampon) const noexcept
{
    const int64_t debut = premier & masqueAnneau;
    if (debut + nb <= tailleAnneau)
        return anneau + debut;
    for (int k = 0; k < nb; ++k)
        tampon[k] = anneau[(premier + k) & masqueAnneau];
    return tampon;
}

void Moteur::rendre(float* const* canaux, int nbCanauxTraites, int indice, int64_t tNow,
                    const Cibles& cibles) noexcept
{
    const auto maintenant = static_cast<double>(tNow);
    // Mono and stereo only: the channel sums stay in registers.
    const bool stereo = nbCanauxTraites > 1;
    const float* anneau0 = entrees[0].data();
    const float* anneau1 = stereo ? entrees[1].data() : anneau0;
    float acc0 = 0.0f, acc1 = 0.0f;
    float lus[36];

    for (auto& g : grains)
    {
        if (!g.actif)
            continue;
        const double poids = poidsFenetre(g, tNow);
        if (poids < 0.0)
            continue;

        const double x = (maintenant - g.temps) * g.taux + g.position;
        const int64_t i0 = calcul::plancher(x);

        if (g.taux <= 1.0)
        {
            const int64_t premier = i0 - tapsUnitaires / 2 + 1;
            const double decalage = static_cast<double>(premier) - x;
            const auto facteurGrain = static_cast<float>(poids * g.gain);
            if (decalage == 1.0 - tapsUnitaires / 2)
            {
                // On a whole sample the kernel is 1 there and 0 at every other tap.
                const int64_t i = i0 & masqueAnneau;
                acc0 += facteurGrain * anneau0[i];
                acc1 += facteurGrain * anneau1[i];
                continue;
            }
            if (decalage != g.decalageTaps)
                calculerTaps(g, decalage);
            acc0 += facteurGrain *
                    calcul::produitScalaire16(g.coefsTaps, lireTaps(anneau0, premier, tapsUnitaires, lus));
            if (stereo)
                acc1 += facteurGrain * calcul::produitScalaire16(
                                           g.coefsTaps, lireTaps(anneau1, premier, tapsUnitaires, lus));
            continue;
        }

        // Faster than real time: the kernel is stretched by the speed, and so is the tap span.
        const double etirement = g.taux;
        const auto demiTaps = static_cast<int64_t>(std::ceil(8.0 * etirement));
        const int64_t premier = i0 - demiTaps + 1;
        const auto nbTaps = static_cast<int>(std::min<int64_t>(2 * demiTaps, 36));
        float coefs[36];
        for (int k = 0; k < nbTaps; ++k)
            coefs[k] = valeurNoyau((static_cast<double>(premier + k) - x) / etirement);
        const auto facteurGrain = static_cast<float>(poids * g.gain / etirement);
        acc0 +=
            facteurGrain * calcul::produitScalaire(coefs, lireTaps(anneau0, premier, nbTaps, lus), nbTaps);
        if (stereo)
            acc1 += facteurGrain *
                    calcul::produitScalaire(coefs, lireTaps(anneau1, premier, nbTaps, lus), nbTaps);
    }
    const float acc[2] = {acc0, acc1};

    mixLisse += (cibles.mix - mixLisse) * cibles.kLisse;
    gainLisse += (cibles.gain - gainLisse) * cibles.kLisse;
    if (std::abs(mixLisse - cibles.mix) < 1e-6)
        mixLisse = cibles.mix;
    if (std::abs(gainLisse - cibles.gain) < cibles.gain * 1e-6)
        gainLisse = cibles.gain;

    const auto mix = static_cast<float>(mixLisse);
    const auto gain = static_cast<float>(gainLisse);
    const int64_t retard = (ecrits - 1 - latence) & masqueAnneau;
    for (int c = 0; c < nbCanauxTraites; ++c)
    {
        const float sec = entrees[static_cast<size_t>(c)][static_cast<size_t>(retard)];
        float sortie = mixLisse == 0.0 ? sec : mixLisse == 1.0 ? acc[c] : sec + (acc[c] - sec) * mix;
        if (gainLisse != 1.0)
            sortie *= gain;
        canaux[c][indice] = sortie;
    }
}

} // namespace justesse
