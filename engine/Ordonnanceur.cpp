#include "Ordonnanceur.h"

#include "Hauteur.h"

#include <algorithm>
#include <cmath>

namespace corla::moteur
{

namespace
{

// A backlog after a jump of the timing is worked off, at most this many grains a sample.
constexpr int grainsParEchantillonMax = 8;
// Formant shifts and reading speeds stay within an octave either way: the stretched kernel then needs
// at most 32 taps, and the formants of a voice moved further no longer sound like a voice.
constexpr double formantMaxDemiTons = 12.0;
constexpr double tauxMin = 0.5, tauxMax = 2.0;
// Periods shorter than this many samples give no voiced grain.
constexpr double periodeMinimale = 2.0;
// A grain reads up to 8 x its speed input samples past its position (the kernel's half-width, stretched
// above speed 1), plus 2 for rounding: the margin a read limit keeps from the newest input per unit of
// speed (at least 1), samples.
constexpr double margeLectureParTaux = 10.0;
// The first grain after the replay of the input comes at least half a period after the replay's centre.
constexpr double ecartMinApresRelecture = 0.5;
// Lowered pitch spreads the grains apart and the fades leave gaps; the gain makes up for the lost
// energy. Raised pitch overlaps more grains and is turned down a little less than it adds up. Exponents
// of (output period / analysis period), chosen with the first engine rather than derived (0.5 would keep
// the energy of uncorrelated grains); the level of a corrected note stays within 1 dB of the voice.
constexpr double exposantGainGrave = 0.55, exposantGainAigu = 0.27;
// Unvoiced grains every 5 ms, seconds; with a formant shift their spacing is jittered by +/- 20 %, so
// that the grain rate is not heard as a 200 Hz buzz once the grains are resampled, and each fades over
// at most 1.5 steps.
constexpr double pasNonVoiseS = 0.005;
constexpr double jitterMin = 0.8, jitterEtendue = 0.4;
constexpr double fonduNonVoiseParPas = 1.5;
// No shift is needed while the output pitch stays within 2.5 cents of the filtered input pitch, smoothed
// over 30 ms, for 30 ms: a deviation a listener does not hear (and a singer's own jitter), which a shift
// would only colour. It is needed again from 4 cents on. A vibrato crosses the band too fast to enter it.
constexpr double bandeSansDecalage = 0.025, bandeSortie = 0.04;
constexpr double lissageEcartS = 0.03, dureeSansDecalageS = 0.03;
// A formant ratio this close to 1 is no shift; and a fade this long is no bound, samples.
constexpr double sansDecalage = 1e-9;
constexpr double sansBorne = 1e9;
// The generator of the jitter: the linear congruential steps of Numerical Recipes, 24 bits of each.
constexpr uint32_t multiplicateurAleatoire = 1664525u, incrementAleatoire = 1013904223u;
constexpr uint32_t graineInitiale = 19088743u;
constexpr double unSur2Puissance24 = 1.0 / 16777216.0;

double midiDePeriode (double frequenceHz, double periode)
{
    return midiDeFrequence (std::max (1e-9, frequenceHz / periode));
}

// Read speed that moves the formants with a pitch change of `demiTons`, times the formant shift.
double tauxDeLecture (bool preserver, double demiTons, double fr)
{
    return preserver ? fr : std::clamp (std::exp2 (demiTons / demiTonsParOctave) * fr, tauxMin, tauxMax);
}

// Latest centre from which a grain reading at `taux`, with fade-in `montee` and analysis period
// `periodeLue` = period / taux, still reads only input already stored when each sample is rendered.
double limiteDeLecture (double centre, double taux, double periodeLue, double montee)
{
    return centre - std::max (0.0, taux - 1.0) * periodeLue - std::max (0.0, 1.0 - taux) * montee -
           margeLectureParTaux * std::max (taux, 1.0);
}

// A voiced grain centred at `temps` reading the input from `position` at `taux`, with the fade-in
// `montee` and a fade-out of at most `descenteMax`, publishing the pitches of `h` with `sortie` as the
// output pitch: the one place that gives a grain what it makes heard.
void poserGrainVoise (Grain& g, double temps, double position, double taux, double gain, double montee,
                      double descenteMax, const Trajectoire::Hauteurs& h, double sortie) noexcept
{
    g.temps = temps;
    g.position = position;
    g.taux = taux;
    g.gain = gain;
    g.montee = montee;
    g.descente = -1.0;
    g.descenteMax = descenteMax;
    g.voise = true;
    g.entree = static_cast<float> (h.entree);
    g.sortie = static_cast<float> (sortie);
    g.note = static_cast<float> (h.note);
    g.entendue = h.entendue;
}

} // namespace

void Ordonnanceur::preparer (double f, int32_t l) noexcept
{
    frequenceHz = f;
    latenceEchantillons = l;
    for (auto& g : grains)
        g = Grain{};
    grains[0].actif = true;
    grains[0].position = -latenceEchantillons;
    grains[0].descenteMax = sansBorne;
    courant = 0;
    graine = graineInitiale;
    tempsPrecedent = 0.0;
    ecartLisse = 0.0;
    tempsSansDecalageS = 0.0;
    publie = {};
}

void Ordonnanceur::planifier (int64_t tNow, bool voise, const Reglages& reglages, const SuiviMarques& marques,
                              Trajectoire& trajectoire, SuiteJeux& jeux) noexcept
{
    const auto maintenant = static_cast<double> (tNow);
    for (int nouveaux = 0; nouveaux < grainsParEchantillonMax && maintenant >= grains[courant].temps;
         ++nouveaux)
    {
        Grain& g = grains[courant];
        const double formant = reglages.formantDemiTons;
        const double fr =
            std::exp2 (std::clamp (formant, -formantMaxDemiTons, formantMaxDemiTons) / demiTonsParOctave);
        const double tPrev = g.temps;

        Grain nouveau;
        if (!(voise && marques.nombre() >= 1 && marques.periodeReference() >= periodeMinimale &&
              faireGrainVoise (tPrev, fr, reglages, marques, trajectoire, jeux, nouveau)))
        {
            trajectoire.liberer();
            faireGrainNonVoise (tPrev, fr, nouveau);
        }

        g.descente = std::min (g.descenteMax, nouveau.temps - tPrev);
        publie = g.voise ? Publiees{g.entree, g.sortie, g.note, g.entendue} : Publiees{};
        tempsPrecedent = tPrev;

        const int32_t place = placeLibre();
        nouveau.actif = true;
        grains[place] = nouveau;
        courant = place;
        if (maintenant < nouveau.temps)
            break;
    }
}

// Among the slots other than the newest grain's, the first free one, else the one whose grain is the
// oldest (the lower slot on a tie).
int32_t Ordonnanceur::placeLibre() const noexcept
{
    for (int32_t i = 0; i < nbGrains; ++i)
        if (i != courant && !grains[i].actif)
            return i;
    int32_t place = -1;
    for (int32_t i = 0; i < nbGrains; ++i)
        if (i != courant && (place < 0 || grains[i].temps < grains[place].temps))
            place = i;
    return place;
}

bool Ordonnanceur::faireGrainVoise (double tPrev, double fr, const Reglages& reglages,
                                    const SuiviMarques& marques, Trajectoire& trajectoire, SuiteJeux& jeux,
                                    Grain& nouveau) noexcept
{
    const bool preserver = reglages.preserver;
    const double p = marques.periodeReference();
    const double mIn = midiDePeriode (frequenceHz, p);

    // Before the trajectory has run, the grain's length is predicted from the last output pitch, so
    // that the read limit of the mark matches the grain that will be made.
    const double zp = trajectoire.suitUneNote()
                          ? trajectoire.derniereSortie()
                          : mIn + std::round (static_cast<double> (reglages.transposeDemiTons));
    const double fp =
        frequenceDeMidi (std::clamp (zp, Trajectoire::sortieMinMidi, Trajectoire::sortieMaxMidi));
    const double wp = tauxDeLecture (preserver, zp - mIn, fr);
    const double dp = frequenceHz / fp;
    const double ap = p / wp;
    const double tn = tPrev + dp;
    const double limite = limiteDeLecture (tn, wp, ap, std::min (ap, dp));

    double marque = 0.0, b = 0.0;
    if (!marques.choisir (tn - latenceEchantillons, limite, marque, b))
        return false;

    const double mMarque = midiDePeriode (frequenceHz, b);
    const double dt = std::max (tPrev - tempsPrecedent, 1.0) / frequenceHz;
    const Trajectoire::Hauteurs hauteurs = trajectoire.corriger (mMarque, dt, reglages, jeux.a (marque));
    const double z = hauteurs.sortie;

    const double r = tauxDeLecture (preserver, z - mMarque, fr);
    const double dOut = frequenceHz / frequenceDeMidi (z);
    const Grain& precedent = grains[courant];
    const bool depuisRelecture = !precedent.voise;

    // Whether the grain needs a shift at all, from the deviation smoothed from the first voiced grain of a
    // note on; and if not, the mark that keeps the delay of the grain before (that of the replay, at a
    // note's start), one output period on.
    const double ecart = z - hauteurs.entree;
    ecartLisse =
        depuisRelecture ? ecart : ecartLisse + (ecart - ecartLisse) * (1.0 - std::exp (-dt / lissageEcartS));
    const bool dansBande = std::abs (ecartLisse) < (suitLesMarques ? bandeSortie : bandeSansDecalage);
    tempsSansDecalageS = dansBande && !depuisRelecture ? tempsSansDecalageS + dt : 0.0;
    suitLesMarques = std::abs (fr - 1.0) < sansDecalage && dansBande &&
                     (suitLesMarques || depuisRelecture || tempsSansDecalageS >= dureeSansDecalageS);
    if (suitLesMarques)
    {
        const double retard = tPrev - precedent.position;
        double suivante = 0.0, periode = 0.0;
        if (marques.choisir (tPrev + dOut - retard, limiteDeLecture (tPrev + dOut, 1.0, b, b), suivante,
                             periode))
        {
            const double tSuivant = suivante + retard;
            const double montee = std::min (precedent.descenteMax, tSuivant - tPrev);
            if (tSuivant >= tPrev + ecartMinApresRelecture * periode &&
                suivante <= limiteDeLecture (tSuivant, 1.0, periode, montee))
            {
                poserGrainVoise (nouveau, tSuivant, suivante, 1.0, 1.0, montee, periode, hauteurs,
                                 hauteurs.entree);
                return true;
            }
        }
        suitLesMarques = false;
    }

    // After the replay of the input, the first grain is centred where the replay itself plays its mark,
    // and fades in over the whole of the replay's fade-out: through the crossfade both read the same
    // input in the same phase with weights summing to 1. A grain one output period on would sound
    // against the replay up to half a period out of step, and its one-period fade-in would leave a dip.
    double tNew = tPrev + dOut;
    if (depuisRelecture)
    {
        tNew = marque + latenceEchantillons;
        while (tNew < tPrev + ecartMinApresRelecture * b)
            tNew += b;
    }
    const double a = b / r;
    const double montee = depuisRelecture ? tNew - tPrev : std::min (a, dOut);
    const double limite2 = limiteDeLecture (tNew, r, a, montee);
    double position = marque;
    while (position > limite2)
        position -= b;

    const double rapport = dOut / b;
    poserGrainVoise (nouveau, tNew, position, r,
                     std::pow (rapport, dOut > b ? exposantGainGrave : exposantGainAigu), montee, a, hauteurs,
                     z);
    return true;
}

void Ordonnanceur::faireGrainNonVoise (double tPrev, double fr, Grain& nouveau) noexcept
{
    double pas = pasNonVoiseS * frequenceHz;
    double taux = 1.0, base = tPrev, bornefondu = sansBorne;
    if (std::abs (fr - 1.0) < sansDecalage)
    {
        // Whole-sample steps from a whole-sample base keep every reading on the input samples
        // themselves, so unshifted unvoiced sound comes out bit for bit delayed.
        pas = std::round (pas);
        base = std::floor (tPrev);
    }
    else
    {
        graine = graine * multiplicateurAleatoire + incrementAleatoire;
        const double u = static_cast<double> (graine >> 8) * unSur2Puissance24;
        pas = std::round (pas * (jitterMin + jitterEtendue * u));
        taux = fr;
        bornefondu = fonduNonVoiseParPas * pas;
    }
    const double tNew = base + pas;
    nouveau.temps = tNew;
    nouveau.position = tNew - latenceEchantillons;
    nouveau.taux = taux;
    nouveau.gain = 1.0;
    nouveau.montee = std::min (bornefondu, tNew - tPrev);
    nouveau.descente = -1.0;
    nouveau.descenteMax = bornefondu;
    nouveau.voise = false;
}

} // namespace corla::moteur
