#include "Entree.h"

#include "Calcul.h"
#include "Numerique.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace corla::moteur
{

namespace
{

// Every position that a grain or a mark search reads lies within this much plus the latency behind the
// newest sample, seconds; a margin of samples comes on top.
constexpr double porteeS = 0.12;
constexpr int64_t margeEchantillons = 256;
// The low-pass the marks are placed on keeps the fundamental and the lower harmonics that give each
// period its shape, Hz; below 0.45 x the rate at low rates, where the bilinear transform's tangent
// would run off. A choice of the design, not a measurement.
constexpr double coupurePasseBasHz = 2000.0;
constexpr double coupureMaxParFrequence = 0.45;
constexpr double qButterworth = 0.70710678;

// +0, bit for bit: silence that runs of the engine may skip, where -0 would come out as +0.
template <typename T> bool plusZero (T v) noexcept
{
    const T zero{};
    return std::memcmp (&v, &zero, sizeof v) == 0;
}

} // namespace

void Entree::preparer (double frequenceHz, int nbCanaux, int32_t latenceEchantillons)
{
    const int64_t n = puissanceDeDeuxAuMoins (static_cast<int64_t> (std::ceil (porteeS * frequenceHz)) +
                                              latenceEchantillons + margeEchantillons);
    tailleAnneau = static_cast<int32_t> (n);
    masqueAnneau = n - 1;
    anneaux.resize (static_cast<size_t> (nbCanaux));
    for (auto& anneau : anneaux)
        anneau.assign (static_cast<size_t> (n), 0.0f);
    anneauFiltre.assign (static_cast<size_t> (n), 0.0f);
    anneauMono.assign (static_cast<size_t> (n), 0.0f);
    zerosDroite = n;
    nbEcrits = 0;

    const double coupure = std::min (coupureMaxParFrequence * frequenceHz, coupurePasseBasHz);
    filtre.reglerPasseBas (std::tan (M_PI * coupure / frequenceHz), qButterworth);
}

int Entree::canauxAStocker (float* const* canaux, int c, int nbEchantillons) noexcept
{
    if (c < 2)
    {
        zerosDroite = 0;
        return c;
    }
    return droiteMuette (canaux[1], nbEchantillons) ? 1 : c;
}

bool Entree::droiteMuette (const float* droite, int n) noexcept
{
    // A silent right channel is the usual case: the bits of the whole block, ORed in vectors, say so at
    // once, before any scan for its last sample that is not +0.
    uint32_t bits = 0;
    for (int i = 0; i < n; ++i)
    {
        uint32_t b;
        std::memcpy (&b, droite + i, sizeof b);
        bits |= b;
    }
    int fin = bits == 0 ? 0 : n;
    while (fin > 0 && plusZero (droite[fin - 1]))
        --fin;
    const bool muette = fin == 0 && zerosDroite >= tailleAnneau;
    zerosDroite = fin == 0 ? zerosDroite + n : n - fin;
    return muette;
}

void Entree::stocker (float* const* canaux, int c, int cStockes, int debut, int nb, Biquad& passeBas,
                      FiltreAntiRepliement& antiRepliement) noexcept
{
    if (nb <= 0)
        return;
    float* __restrict x = monoMorceau + debut;
    const auto masque = static_cast<uint64_t> (masqueAnneau);
    const auto premier = static_cast<uint64_t> (nbEcrits);
    for (int k = 0; k < cStockes; ++k)
    {
        const float* __restrict source = canaux[k] + debut;
        float* anneau = anneaux[static_cast<size_t> (k)].data();
        const auto stockerTroncon = [&] (uint64_t i0, int64_t j0, int64_t m)
        {
            float* __restrict r = anneau + i0;
            const float* __restrict s = source + j0;
            float* __restrict somme = x + j0;
            for (int64_t j = 0; j < m; ++j)
            {
                const float v = std::abs (s[j]) <= std::numeric_limits<float>::max() ? s[j] : 0.0f;
                r[j] = v;
                // The sum starts from 0: a -0 input adds up to +0.
                somme[j] = (k == 0 ? 0.0f : somme[j]) + v;
            }
        };
        calcul::tronconsAnneau (masque, premier, nb, stockerTroncon);
    }
    // Dividing by 1 or 2 and multiplying by 1 or 1/2 give the same floats; a silent right channel left
    // out adds +0, which changes no sum.
    if (c > 1)
        for (int j = 0; j < nb; ++j)
            x[j] *= 0.5f;
    calcul::tronconsAnneau (masque, premier, nb,
                            [&] (uint64_t i0, int64_t j0, int64_t m)
                            { std::copy_n (x + j0, m, anneauMono.data() + i0); });
    filtrer (x, nb, passeBas, antiRepliement, filtreMorceau + debut);
    nbEcrits += nb;
}

// The mono low-pass into its ring and the detector's anti-alias filter into `filtres`; filters at rest
// on digital silence stay at rest with +0 outputs.
void Entree::filtrer (const float* x, int nb, Biquad& passeBas, FiltreAntiRepliement& antiRepliement,
                      float* filtres) noexcept
{
    const auto masque = static_cast<uint64_t> (masqueAnneau);
    const auto premier = static_cast<uint64_t> (nbEcrits);
    float* lisse = anneauFiltre.data();
    Biquad& premiere = antiRepliement.section1;
    Biquad& seconde = antiRepliement.section2;
    if (plusZero (passeBas.s1) && plusZero (passeBas.s2) && plusZero (premiere.s1) &&
        plusZero (premiere.s2) && plusZero (seconde.s1) && plusZero (seconde.s2) &&
        std::all_of (x, x + nb, plusZero<float>))
    {
        calcul::tronconsAnneau (masque, premier, nb,
                                [&] (uint64_t i0, int64_t, int64_t m) { std::fill_n (lisse + i0, m, 0.0f); });
        std::fill_n (filtres, nb, 0.0f);
        return;
    }

    calcul::noyaux().filtrerSections (x, nb, passeBas, premiere, seconde, lisse, premier, masque, filtres);
}

} // namespace corla::moteur
