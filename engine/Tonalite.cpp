#include "Tonalite.h"

#include "Detecteur.h"
#include "Gammes.h"
#include "Hauteur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace corla::moteur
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

// Half a cycle of the slowest common vibrato (4.5 to 7 Hz): the median over a frame's neighbours this far
// on either side is the centre of the note it lies in, whatever its vibrato, and still follows a change
// of note within a legato line.
constexpr double demiCycleVibratoS = 0.09;

// Below this resultant length of the note centres' tuning phasors the singer has no overall offset to
// remove. Centres spread evenly over +/- d cents give sin(2 pi d / 100) / (2 pi d / 100): 0.5 at about
// +/- 30 cents, beyond which a single offset folds as many notes to the wrong semitone as it corrects.
constexpr double accordMinimal = 0.5;

struct TrameComptee
{
    double midi, poids;
};

// Adds the tuning phasors of the run's note centres to the histogram and empties the run.
void ajouterAccord (Histogramme& h, std::vector<TrameComptee>& suite, size_t demiFenetre,
                    std::vector<double>& voisines)
{
    for (size_t k = 0; k < suite.size(); ++k)
    {
        const size_t debut = k > demiFenetre ? k - demiFenetre : 0;
        const size_t fin = std::min (suite.size(), k + demiFenetre + 1);
        voisines.clear();
        for (size_t j = debut; j < fin; ++j)
            voisines.push_back (suite[j].midi);
        const auto milieu = voisines.begin() + static_cast<std::ptrdiff_t> (voisines.size() / 2);
        std::nth_element (voisines.begin(), milieu, voisines.end());
        const double ecart = *milieu - std::round (*milieu);
        h.sommeCos += suite[k].poids * std::cos (deuxPi * ecart);
        h.sommeSin += suite[k].poids * std::sin (deuxPi * ecart);
    }
    suite.clear();
}

} // namespace

// Krumhansl-Kessler probe-tone ratings, from the tonic upwards.
const std::array<double, 12> PROFIL_MAJEUR =
    centrer ({6.35, 2.23, 3.48, 2.33, 4.38, 4.09, 2.52, 5.19, 2.39, 3.66, 2.29, 2.88});
const std::array<double, 12> PROFIL_MINEUR =
    centrer ({6.33, 2.68, 3.52, 5.38, 2.60, 3.53, 2.54, 4.75, 3.98, 2.69, 3.34, 3.17});

Histogramme histogrammeDe (const float* x, size_t n, double frequenceHz)
{
    Histogramme h;
    if (x == nullptr || n == 0 || !(frequenceHz > 0.0))
        return h;

    Detecteur detecteur;
    detecteur.preparer (frequenceHz);
    const double dureeTrameS = static_cast<double> (detecteur.facteurDecimation()) * detecteur.pasTrames() /
                               detecteur.frequenceEntree();
    if (!(dureeTrameS > 0.0) || !std::isfinite (dureeTrameS))
        return h;

    // The counted frames of the current voiced run; the tuning is taken from their note centres once
    // the run ends.
    std::vector<TrameComptee> suite;
    std::vector<double> voisines;
    const auto demiFenetre = static_cast<size_t> (std::lround (demiCycleVibratoS / dureeTrameS));
    for (size_t i = 0; i < n; ++i)
    {
        const float echantillon = std::isfinite (x[i]) ? x[i] : 0.0f;
        if (!detecteur.pousser (echantillon))
            continue;
        if (!detecteur.estVoise())
        {
            ajouterAccord (h, suite, demiFenetre, voisines);
            continue;
        }
        // The first two frames of a note are still settling (median of three, octave guard).
        if (detecteur.suiteVoisee() < 3)
            continue;
        const double periode = detecteur.periodeTrouvee();
        const double f0 = periode > 0.0 ? detecteur.frequenceEntree() / periode : 0.0;
        const double m = midiDeFrequence (std::max (f0, 1e-9));
        const double clarte = detecteur.clarteTrouvee();
        if (!std::isfinite (m) || !std::isfinite (clarte))
            continue;

        const double poids = std::max (clarte, 0.0) * dureeTrameS;
        const double cents = std::fmod (std::fmod (100.0 * m, 1200.0) + 1200.0, 1200.0);
        const int bin = static_cast<int> (std::floor (cents / 10.0 + 0.5)) % 120;
        h.cases[bin] += poids;
        h.dureeVoisee += dureeTrameS;
        suite.push_back ({m, poids});
    }
    ajouterAccord (h, suite, demiFenetre, voisines);
    return h;
}

Tonalite tonaliteDe (const Histogramme& h, double grilleDemiTons)
{
    Tonalite t;
    t.duree = h.dureeVoisee;
    if (!(t.duree >= dureeMinimaleS))
        return t;

    // The offset is removed only when the notes agree on it; scattered notes are folded where they lie.
    double poids = 0.0;
    for (double c : h.cases)
        poids += c;
    const bool accordes = std::hypot (h.sommeCos, h.sommeSin) >= accordMinimal * poids && poids > 0.0;
    // The bins and the phasors lie on the 440 Hz grid; the offset is measured from the reference's.
    const double decalage =
        accordes ? std::remainder (std::atan2 (h.sommeSin, h.sommeCos) / deuxPi - grilleDemiTons, 1.0) : 0.0;
    t.decalage = 100.0 * decalage;

    // Each bin goes to the pitch class its centre is nearest to once the singer's offset is removed.
    for (int i = 0; i < 120; ++i)
        if (h.cases[i] > 0.0)
        {
            const long k = ((std::lround (i / 10.0 - grilleDemiTons - decalage) % 12) + 12) % 12;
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

} // namespace corla::moteur
