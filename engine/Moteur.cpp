#include "Moteur.h"
#include "Calcul.h"
#include "Hauteur.h"
#include "Numerique.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace justesse
{

namespace
{

// +0, bit for bit: silence that runs of the engine may skip, where -0 would come out as +0.
template <typename T> bool plusZero (T v) noexcept
{
    const T zero{};
    return std::memcmp (&v, &zero, sizeof v) == 0;
}

} // namespace

Moteur::Moteur()
{
    construireNoyau();
}

void Moteur::preparer (double f, int canaux)
{
    frequence = f > 0.0 ? f : 48000.0;
    nbCanaux = canaux >= 2 ? 2 : 1;
    latence = static_cast<int32_t> (std::lround (0.01 * frequence));

    // 120 ms plus the latency covers every position that a grain or a mark search reaches behind the
    // newest sample.
    const int64_t taille =
        puissanceDeDeuxAuMoins (static_cast<int64_t> (std::ceil (0.12 * frequence)) + latence + 256);
    tailleAnneau = static_cast<int32_t> (taille);
    masqueAnneau = taille - 1;
    // The grains read back at most about 0.1 s from the sample they render, less than three quarters of
    // the ring at any rate: the last quarter holds the samples stored but not rendered yet.
    differeMax = std::min (tailleMorceau, tailleAnneau / 4);
    entrees.resize (static_cast<size_t> (nbCanaux));
    for (auto& anneau : entrees)
        anneau.assign (static_cast<size_t> (taille), 0.0f);
    monoFiltre.assign (static_cast<size_t> (taille), 0.0f);
    mono.assign (static_cast<size_t> (taille), 0.0f);
    zerosDroite = taille;

    const double coupure = std::min (0.45 * frequence, 2000.0);
    filtre.reglerPasseBas (std::tan (M_PI * coupure / frequence), 0.70710678);

    detecteur.preparer (frequence);

    const auto nbCorrelations = static_cast<size_t> (std::ceil (0.25 * frequence / frequenceMinimaleHz)) + 8;
    correlations.assign (nbCorrelations, 0.0);
    energiesDecalees.assign (nbCorrelations, 0.0);
    segment.assign (static_cast<size_t> (std::ceil (0.002 * frequence) +
                                         std::ceil (2.2 * frequence / frequenceMinimaleHz)) +
                        64,
                    0.0);

    ecrits = 0;
    nbMarques = teteMarques = 0;
    suiviActif = false;
    periodeReference = 0.0;
    bornesRecherche = {};
    attenteRecherche = INT64_MIN;

    trajectoire = Trajectoire{};
    tempsPrecedent = 0.0;
    entreePubliee = sortiePubliee = notePubliee = 0.0f;

    // Slot 0 replays the input exactly `latence` samples late until the first grain boundary, so the
    // engine starts as a pure delay.
    for (auto& g : grains)
        g = Grain{};
    grains[0].actif = true;
    grains[0].position = -latence;
    grains[0].descenteMax = 1e9;
    grainCourant = 0;

    graine = 19088743u;
    mixLisse = gainLisse = 1.0;
    coefLisse = 1.0 - std::exp (-1.0 / (0.02 * frequence));
    premierBloc = true;
}

void Moteur::Publication::etaler (float* entree, float* sortie, float* note) const noexcept
{
    for (int32_t r = 0, i = 0; r < nb; ++r)
    {
        const Serie& s = series[static_cast<size_t> (r)];
        std::fill (entree + i, entree + s.fin, s.entree);
        std::fill (sortie + i, sortie + s.fin, s.sortie);
        std::fill (note + i, note + s.fin, s.note);
        i = s.fin;
    }
}

bool Moteur::traiter (float* const* canaux, int nbCanauxBloc, int nbEchantillons, const Reglages& reglages,
                      float* entree, float* sortie, float* note) noexcept
{
    if (!traiter (canaux, nbCanauxBloc, nbEchantillons, reglages, publiees))
        return false;
    publiees.etaler (entree, sortie, note);
    return true;
}

bool Moteur::traiter (float* const* canaux, int nbCanauxBloc, int nbEchantillons, const Reglages& reglages,
                      Publication& publication) noexcept
{
    const int c = std::min (nbCanaux, nbCanauxBloc);
    if (c < 1 || entrees.empty())
        return false;
    publication.nb = 0;

    reglagesMoteur = reglages;
    const Cibles cibles = preparerMorceau();
    const int64_t debutMorceau = ecrits;
    // A right channel whose ring holds only zeros and which brings only zeros renders zeros, which is
    // what its buffer already holds: it is neither stored nor rendered.
    const int cStockes = c == 2 && droiteMuette (canaux[1], nbEchantillons) ? 1 : c;
    if (c < 2)
        zerosDroite = 0;
    // Samples before `rendus` have their output; the grains change only at a grain boundary, so the
    // samples up to one are rendered together just before it.
    int64_t rendus = ecrits;
    const auto rendreJusqua = [&] (int64_t fin)
    {
        rendre (canaux, cStockes, static_cast<int> (rendus - debutMorceau), rendus,
                static_cast<int> (fin - rendus), cibles);
        rendus = fin;
    };

    // The three low-pass recursions (the mono filter and the detector's two sections) run on copies
    // whose states stay in registers over each run of samples.
    Biquad passeBas = filtre;
    FiltreAntiRepliement antiRepliement = detecteur.filtreAntiRepliement();
    for (int i = 0; i < nbEchantillons;)
    {
        // Up to the next sample that may end a frame, run the mark search or reach a grain boundary,
        // the samples are only stored and filtered, in one pass with that sample, and the published
        // values stay.
        const int64_t libres = echantillonsSansEvenement (rendus);
        const bool evenement = libres < nbEchantillons - i;
        const int nb = evenement ? static_cast<int> (libres) + 1 : nbEchantillons - i;
        stocker (canaux, c, cStockes, i, nb, passeBas, antiRepliement);
        const int sansEvenement = evenement ? nb - 1 : nb;
        detecteur.pousserBloc (monoMorceau + i, filtreMorceau + i, sansEvenement);
        i += sansEvenement;
        if (sansEvenement > 0)
            publication.ajouter (i, entreePubliee, sortiePubliee, notePubliee);
        if (!evenement)
            break;

        const bool trameFinie = detecteur.pousserFiltre (monoMorceau[i], filtreMorceau[i]);
        // Without a new frame the tracker only works while it is running and its search may run.
        if (trameFinie || (suiviActif && ecrits > attenteRecherche))
            suivreMarques (trameFinie);
        const int64_t tNow = ecrits - 1;
        if (static_cast<double> (tNow) >= grains[grainCourant].temps)
        {
            rendreJusqua (tNow);
            planifierGrains (tNow, detecteur.estVoise());
        }
        else if (tNow - rendus >= differeMax)
            rendreJusqua (tNow);

        ++i;
        publication.ajouter (i, entreePubliee, sortiePubliee, notePubliee);
    }
    filtre = passeBas;
    detecteur.filtreAntiRepliement() = antiRepliement;
    rendreJusqua (ecrits);
    return true;
}

bool Moteur::droiteMuette (const float* droite, int n) noexcept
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

int64_t Moteur::echantillonsSansEvenement (int64_t rendus) const noexcept
{
    int64_t libres =
        std::max<int64_t> (0, std::min (detecteur.poussesSansTrame(), rendus + differeMax - ecrits));
    if (suiviActif)
        libres = std::min (libres, attenteRecherche > ecrits ? attenteRecherche - ecrits : 0);
    // Sample ecrits + j reaches the centre when it is at least ceil (temps).
    const double temps = grains[grainCourant].temps;
    if (temps <= static_cast<double> (ecrits))
        return 0;
    if (temps < static_cast<double> (ecrits + libres))
        libres = calcul::plafond (temps) - ecrits;
    return libres;
}

void Moteur::stocker (float* const* canaux, int c, int cStockes, int debut, int nb, Biquad& passeBas,
                      FiltreAntiRepliement& antiRepliement) noexcept
{
    if (nb <= 0)
        return;
    float* __restrict x = monoMorceau + debut;
    const auto masque = static_cast<uint64_t> (masqueAnneau);
    const auto premier = static_cast<uint64_t> (ecrits);
    for (int k = 0; k < cStockes; ++k)
    {
        const float* __restrict source = canaux[k] + debut;
        float* anneau = entrees[static_cast<size_t> (k)].data();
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
                            { std::copy_n (x + j0, m, mono.data() + i0); });
    filtrer (x, nb, passeBas, antiRepliement, filtreMorceau + debut);
    ecrits += nb;
}

// The mono low-pass into its ring and the detector's anti-alias filter into `filtres`; filters at rest
// on digital silence stay at rest with +0 outputs.
void Moteur::filtrer (const float* x, int nb, Biquad& passeBas, FiltreAntiRepliement& antiRepliement,
                      float* filtres) noexcept
{
    const auto masque = static_cast<uint64_t> (masqueAnneau);
    const auto premier = static_cast<uint64_t> (ecrits);
    float* lisse = monoFiltre.data();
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

} // namespace justesse
