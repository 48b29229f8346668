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
constexpr double CARRES_MAJEUR = 0.7945576666666666;
constexpr double CARRES_MINEUR = 0.7398049166666666;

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

// A note held this long is where a phrase comes to rest more often than a passing note, seconds.
constexpr double dureeTenueS = 0.5;

// How much the held notes lean the choice: a key gains this much correlation when all of them lie on its
// tonic, half as much per held note on its fifth or third. Enough to tell a held note's own key from the
// one it is the fifth of, and the minor key from its relative major when the phrases end on its tonic;
// well below what separates keys whose notes differ.
constexpr double poidsTenues = 0.1;

struct TrameComptee
{
    double midi, poids;
    int binCentre = 0; // of the note centre around the frame, once known
};

// The 10-cent bin of the octave that a pitch lies in.
int binDe (double midi)
{
    const double cents = std::fmod (std::fmod (100.0 * midi, 1200.0) + 1200.0, 1200.0);
    return static_cast<int> (std::floor (cents / 10.0 + 0.5)) % 120;
}

// Adds the run's frames at their note centres, so that a vibrato never spills into the next semitone, the
// centres' tuning phasors and the held notes to the histogram, and empties the run.
void ajouterSuite (Histogramme& h, std::vector<TrameComptee>& suite, size_t demiFenetre, size_t tramesTenue,
                   std::vector<double>& voisines)
{
    size_t debutNote = 0;
    long noteEnCours = 0;
    const auto finirNote = [&] (size_t fin)
    {
        if (fin - debutNote >= tramesTenue)
            for (size_t j = debutNote; j < fin; ++j)
                h.tenues[suite[j].binCentre] += suite[j].poids;
        debutNote = fin;
    };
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
        suite[k].binCentre = binDe (*milieu);
        h.cases[suite[k].binCentre] += suite[k].poids;
        h.sommeCos += suite[k].poids * std::cos (deuxPi * ecart);
        h.sommeSin += suite[k].poids * std::sin (deuxPi * ecart);
        const long note = std::lround (*milieu);
        if (k > 0 && note != noteEnCours)
            finirNote (k);
        noteEnCours = note;
    }
    finirNote (suite.size());
    suite.clear();
}

} // namespace

// How often each degree sounds in tonal music, from the tonic upwards (Temperley's counts over the
// Kostka-Payne corpus).
const std::array<double, 12> PROFIL_MAJEUR =
    centrer ({0.748, 0.060, 0.488, 0.082, 0.670, 0.460, 0.096, 0.715, 0.104, 0.366, 0.057, 0.400});
const std::array<double, 12> PROFIL_MINEUR =
    centrer ({0.712, 0.084, 0.474, 0.618, 0.049, 0.460, 0.105, 0.747, 0.404, 0.067, 0.133, 0.330});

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
    const auto tramesTenue = static_cast<size_t> (std::lround (dureeTenueS / dureeTrameS));
    for (size_t i = 0; i < n; ++i)
    {
        const float echantillon = std::isfinite (x[i]) ? x[i] : 0.0f;
        if (!detecteur.pousser (echantillon))
            continue;
        if (!detecteur.estVoise())
        {
            ajouterSuite (h, suite, demiFenetre, tramesTenue, voisines);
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

        h.dureeVoisee += dureeTrameS;
        suite.push_back ({m, std::max (clarte, 0.0) * dureeTrameS});
    }
    ajouterSuite (h, suite, demiFenetre, tramesTenue, voisines);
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
    double tenues[12] = {}, totalTenues = 0.0;
    for (int i = 0; i < 120; ++i)
        if (h.cases[i] > 0.0)
        {
            const long k = ((std::lround (i / 10.0 - grilleDemiTons - decalage) % 12) + 12) % 12;
            t.profil[k] += h.cases[i];
            tenues[k] += h.tenues[i];
            totalTenues += h.tenues[i];
        }
    // The lean of the held notes towards the key on tonic j, major or minor.
    const auto penchant = [&] (int j, bool mineur)
    {
        if (!(totalTenues > 0.0))
            return 0.0;
        const double accord = tenues[j] + 0.5 * (tenues[(j + 7) % 12] + tenues[(j + (mineur ? 3 : 4)) % 12]);
        return poidsTenues * accord / totalTenues;
    };

    double moyenne = 0.0;
    for (double p : t.profil)
        moyenne += p;
    moyenne /= 12.0;

    // Each key's correlation, and its score: the correlation and the held notes' lean.
    double rMajeur[12], rMineur[12], sMajeurs[12], sMineurs[12];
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
        sMajeurs[j] = rMajeur[j] + penchant (j, false);
        sMineurs[j] = rMineur[j] + penchant (j, true);
    }

    // Strictly greater only: on ties the earlier candidate (smaller tonic, then major) stays.
    double meilleure = -2.0;
    for (int j = 0; j < 12; ++j)
    {
        if (sMajeurs[j] > meilleure)
        {
            meilleure = sMajeurs[j];
            t.tonique = j;
            t.mineur = false;
        }
        if (sMineurs[j] > meilleure)
        {
            meilleure = sMineurs[j];
            t.tonique = j;
            t.mineur = true;
        }
    }

    const int notes = masqueGamme (t.tonique, t.mineur ? 2 : 1);
    double seconde = -2.0;
    for (int j = 0; j < 12; ++j)
    {
        if (masqueGamme (j, 1) != notes)
            seconde = std::max (seconde, sMajeurs[j]);
        if (masqueGamme (j, 2) != notes)
            seconde = std::max (seconde, sMineurs[j]);
    }

    t.correlation = t.mineur ? rMineur[t.tonique] : rMajeur[t.tonique];
    t.marge = meilleure - seconde;
    t.confiance = std::sqrt (std::clamp ((t.correlation - 0.45) / 0.55, 0.0, 1.0) *
                             std::clamp (t.marge / 0.3, 0.0, 1.0));
    t.trouvee = true;
    return t;
}

std::string nomTonalite (const Tonalite& t)
{
    return std::string (NOMS_NOTES[std::clamp (t.tonique, 0, 11)]) + (t.mineur ? " Minor" : " Major");
}

} // namespace corla::moteur
