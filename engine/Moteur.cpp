#include "Moteur.h"
#include "Hauteur.h"
#include "Numerique.h"

#include <algorithm>
#include <cmath>

namespace justesse
{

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

    verrouille = false;
    cible = hauteurChoix = hauteurFiltree = 0.0;
    vibratoChoix = SuiviVibrato();
    std::fill (std::begin (medianes), std::end (medianes), 0.0);
    nbMedianes = 0;
    tempsOctave = tempsSaut = tempsDepuisDepart = 0.0;
    std::fill (std::begin (ecartLisse), std::end (ecartLisse), 0.0);
    suiviLent = suiviRapide = tempsSurNote = derniereSortie = 0.0;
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
    premierBloc = true;
}

bool Moteur::traiter (float* const* canaux, int nbCanauxBloc, int nbEchantillons, const Reglages& reglages,
                      float* entree, float* sortie, float* note) noexcept
{
    const int c = std::min (nbCanaux, nbCanauxBloc);
    if (c < 1 || entrees.empty())
        return false;

    reglagesMoteur = reglages;
    const Cibles cibles = preparerMorceau();
    const int64_t debutMorceau = ecrits;
    // Samples before `rendus` have their output; the grains change only at a grain boundary, so the
    // samples up to one are rendered together just before it.
    int64_t rendus = ecrits;
    const auto rendreJusqua = [&] (int64_t fin)
    {
        rendre (canaux, c, static_cast<int> (rendus - debutMorceau), rendus, static_cast<int> (fin - rendus),
                cibles);
        rendus = fin;
    };

    const float inverse = 1.0f / static_cast<float> (c);
    // The three low-pass recursions (the mono filter and the detector's two sections) run on copies
    // whose states stay in registers over the chunk.
    Biquad passeBas = filtre;
    FiltreAntiRepliement antiRepliement = detecteur.filtreAntiRepliement();
    for (int i = 0; i < nbEchantillons; ++i)
    {
        const auto indice = static_cast<size_t> (ecrits & masqueAnneau);
        float somme = 0.0f;
        for (int k = 0; k < c; ++k)
        {
            const float x = std::isfinite (canaux[k][i]) ? canaux[k][i] : 0.0f;
            entrees[static_cast<size_t> (k)][indice] = x;
            somme += x;
        }
        // Dividing by 1 or 2 and multiplying by 1 or 1/2 give the same floats.
        const float x = somme * inverse;
        const double y = passeBas.filtrer (x);
        monoFiltre[indice] = static_cast<float> (sansDenormal (y));
        mono[indice] = x;
        ++ecrits;

        const bool trameFinie = detecteur.pousserFiltre (x, antiRepliement.filtrer (x));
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

        entree[i] = entreePubliee;
        sortie[i] = sortiePubliee;
        note[i] = notePubliee;
    }
    filtre = passeBas;
    detecteur.filtreAntiRepliement() = antiRepliement;
    rendreJusqua (ecrits);
    return true;
}

} // namespace justesse
