#include "Moteur.h"

#include <cmath>

namespace justesse
{

Moteur::Moteur() = default;

void Moteur::preparer (double f, int canaux)
{
    frequence = f > 0.0 ? f : 48000.0;
    nbCanaux = canaux >= 2 ? 2 : 1;
    latence = static_cast<int32_t> (std::lround (0.01 * frequence));
    int64_t taille = 1;
    while (taille < static_cast<int64_t> (std::ceil (0.12 * frequence)) + latence + 256)
        taille *= 2;
    tailleAnneau = static_cast<int32_t> (taille);
    masqueAnneau = taille - 1;
    entrees.assign (static_cast<size_t> (nbCanaux), std::vector<float> (static_cast<size_t> (taille), 0.0f));
    ecrits = 0;
}

bool Moteur::traiter (float* const* canaux, int nbCanauxBloc, int nbEchantillons, const Reglages&,
                      float* entree, float* sortie, float* note) noexcept
{
    const int c = nbCanaux < nbCanauxBloc ? nbCanaux : nbCanauxBloc;
    if (c < 1 || entrees.empty())
        return false;
    for (int i = 0; i < nbEchantillons; ++i)
    {
        for (int k = 0; k < c; ++k)
        {
            auto& anneau = entrees[static_cast<size_t> (k)];
            const float x = std::isfinite (canaux[k][i]) ? canaux[k][i] : 0.0f;
            anneau[static_cast<size_t> (ecrits & masqueAnneau)] = x;
            canaux[k][i] = anneau[static_cast<size_t> ((ecrits - latence) & masqueAnneau)];
        }
        ++ecrits;
        entree[i] = sortie[i] = note[i] = 0.0f;
    }
    return true;
}

} // namespace justesse
