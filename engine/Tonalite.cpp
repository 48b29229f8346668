#include "Tonalite.h"

#include "Detecteur.h"
#include "Gammes.h"
#include "Hauteur.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace justesse
{

namespace
{

constexpr double deuxPi = 6.283185307179586;

using Profil = std::array<double, 12>;

// Centred on the mean so that a correlation with the profile is a plain Pearson correlation.
constexpr Profil centrer (Profil notes)
{
    double moyenne = 0.0;
    for (double n : notes)
        moyenne += n / 12.0;
    for (double& n : notes)
        n -= moyenne;
    return notes;
}

// Sums of squares of the centred profiles.
constexpr double CARRES_MAJEUR = 19.146225;
constexpr double CARRES_MINEUR = 16.007091666666668;

// Voiced frames need this much material before the key means anything.
constexpr double dureeMinimaleS = 1.5;

} // namespace

// Krumhansl-Kessler probe-tone ratings, from the tonic upwards.
const std::array<double, 12> PROFIL_MAJEUR =
    centrer ({6.35, 2.23, 3.48, 2.33, 4.38, 4.09, 2.52, 5.19, 2.39, 3.66, 2.29, 2.88});
const std::array<double, 12> PROFIL_MINEUR =
    centrer ({6.33, 2.68, 3.52, 5.38, 2.60, 3.53, 2.54, 4.75, 3.98, 2.69, 3.34, 3.17});

Histogramme histogrammeDe (const float* x, size_t n, double frequence)
{
    Histogramme h;
    if (x == nullptr || n == 0 || !(frequence > 0.0))
        return h;

    Detecteur detecteur;
    detecteur.preparer (frequence);
    const double dureeTrameS = static_cast<double> (detecteur.facteurDecimation()) * detecteur.pasTrames() /
                               detecteur.frequenceEntree();
    if (!(dureeTrameS > 0.0) || !std::isfinite (dureeTrameS))
        return h;

    for (size_t i = 0; i < n; ++i)
    {
        const float echantillon = std::isfinite (x[i]) ? x[i] : 0.0f;
        // The first two frames of a note are still settling (median of three, octave guard).
        if (!detecteur.pousser (echantillon) || !detecteur.estVoise() || detecteur.suiteVoisee() < 3)
            continue;
        const double periode = detecteur.periodeTrouvee();
        const double f0 = periode > 0.0 ? detecteur.frequenceEntree() / periode : 0.0;
        const double m = midiDeFrequence (std::max (f0, 1e-9));
        const double clarte = detecteur.clarteTrouvee();
        if (!std::isfinite (m) || !std::isfinite (clarte))
            continue;

        const double poids = std::max (clarte, 0.0) * dureeTrameS;
        const double ecart = m - std::round (m);
        h.sommeCos += poids * std::cos (deuxPi * ecart);
        h.sommeSin += poids * std::sin (deuxPi * ecart);
        const double cents = std::fmod (std::fmod (100.0 * m, 1200.0) + 1200.0, 1200.0);
        const int bin = static_cast<int> (std::floor (cents / 10.0 + 0.5)) % 120;
        h.cases[bin] += poids;
        h.dureeVoisee += dureeTrameS;
    }
    return h;
}

Tonalite tonaliteDe (const Histogramme& h)
{
    Tonalite t;
    t.duree = h.dureeVoisee;
    if (!(t.duree >= dureeMinimaleS))
        return t;

    const double decalage =
        (h.sommeSin == 0.0 && h.sommeCos == 0.0) ? 0.0 : std::atan2 (h.sommeSin, h.sommeCos) / deuxPi;
    t.decalage = 100.0 * decalage;

    // Each bin goes to the pitch class its centre is nearest to once the singer's offset is removed.
    for (int i = 0; i < 120; ++i)
        if (h.cases[i] > 0.0)
        {
            const long k = ((std::lround (i / 10.0 - decalage) % 12) + 12) % 12;
            t.profil[k] += h.cases[i];
        }

    double moyenne = 0.0;
    for (double p : t.profil)
        moyenne += p;
    moyenne /= 12.0;

    double rMajeur[12], rMineur[12];
    for (int j = 0; j < 12; ++j)
    {
        double v = 0.0, sMajeur = 0.0, sMineur = 0.0;
        for (int k = 0; k < 12; ++k)
        {
            const double xk = t.profil[(j + k) % 12] - moyenne;
            v += xk * xk;
            sMajeur += xk * PROFIL_MAJEUR[k];
            sMineur += xk * PROFIL_MINEUR[k];
        }
        rMajeur[j] = v > 0.0 ? sMajeur / std::sqrt (v * CARRES_MAJEUR) : 0.0;
        rMineur[j] = v > 0.0 ? sMineur / std::sqrt (v * CARRES_MINEUR) : 0.0;
    }

    // Strictly greater only: on ties the earlier candidate (smaller tonic, then major) stays.
    double meilleure = -2.0;
    for (int j = 0; j < 12; ++j)
    {
        if (rMajeur[j] > meilleure)
        {
            meilleure = rMajeur[j];
            t.tonique = j;
            t.mineur = false;
        }
        if (rMineur[j] > meilleure)
        {
            meilleure = rMineur[j];
            t.tonique = j;
            t.mineur = true;
        }
    }

    const int notes = masqueGamme (t.tonique, t.mineur ? 2 : 1);
    double seconde = -2.0;
    for (int j = 0; j < 12; ++j)
    {
        if (masqueGamme (j, 1) != notes)
            seconde = std::max (seconde, rMajeur[j]);
        if (masqueGamme (j, 2) != notes)
            seconde = std::max (seconde, rMineur[j]);
    }

    t.correlation = meilleure;
    t.marge = meilleure - seconde;
    t.confiance =
        std::sqrt (std::clamp ((meilleure - 0.45) / 0.55, 0.0, 1.0) * std::clamp (t.marge / 0.3, 0.0, 1.0));
    t.trouvee = true;
    return t;
}

std::string nomTonalite (const Tonalite& t)
{
    return std::string (NOMS_NOTES[std::clamp (t.tonique, 0, 11)]) + (t.mineur ? " Minor" : " Major");
}

} // namespace justesse
