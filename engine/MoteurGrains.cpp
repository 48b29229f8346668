// Grain scheduling: when the current grain's centre is reached, the next grain is placed one output
// period later (voiced) or 5 ms later (unvoiced).
//
// A voiced grain replays the pitch mark nearest to where the input stands `latence` samples before the
// new grain's centre. The grain reads up to about one analysis period past its centre, so a mark whose
// reading would run past the newest input is replaced by one a whole period earlier: this is what the
// latency pays for. The marks may also lag the input by up to a period and a half; within three
// periods they are extrapolated. The output pitch comes from the correction trajectory; the reading
// speed keeps the formants in place ("preserve") or lets them follow the pitch, times the formant
// shift.

#include "Calcul.h"
#include "Hauteur.h"
#include "Moteur.h"

#include <algorithm>
#include <cmath>

namespace justesse
{

namespace
{

double midiDePeriode (double frequence, double periode)
{
    return midiDeFrequence (std::max (1e-9, frequence / periode));
}

// Read speed that moves the formants with a pitch change of `demiTons`, times the formant shift.
double tauxDeLecture (bool preserver, double demiTons, double fr)
{
    return preserver ? fr : std::clamp (std::exp2 (demiTons / 12.0) * fr, 0.5, 2.0);
}

// Latest centre from which a grain reading at `taux`, with fade-in `montee` and analysis period
// `periodeLue` = period / taux, still reads only input already stored when each sample is rendered
// (the kernel reaches 8 x taux samples ahead).
double limiteDeLecture (double centre, double taux, double periodeLue, double montee)
{
    return centre - std::max (0.0, taux - 1.0) * periodeLue - std::max (0.0, 1.0 - taux) * montee -
           10.0 * std::max (taux, 1.0);
}

} // namespace

void Moteur::planifierGrains (int64_t tNow, bool voise) noexcept
{
    const auto maintenant = static_cast<double> (tNow);
    for (int nouveaux = 0; nouveaux < 8 && maintenant >= grains[grainCourant].temps; ++nouveaux)
    {
        Grain& g = grains[grainCourant];
        const double formant = reglagesMoteur.formant;
        const double fr = formant < -12.0 ? 0.5 : std::exp2 (std::min (formant, 12.0) / 12.0);
        const double tPrev = g.temps;

        Grain nouveau;
        if (!(voise && suiviMarques.nombre() >= 1 && suiviMarques.periodeReference() >= 2.0 &&
              faireGrainVoise (tPrev, fr, nouveau)))
            faireGrainNonVoise (tPrev, fr, nouveau);

        g.descente = std::min (g.descenteMax, nouveau.temps - tPrev);
        entreePubliee = g.voise ? g.entree : 0.0f;
        sortiePubliee = g.voise ? g.sortie : 0.0f;
        notePubliee = g.voise ? g.note : 0.0f;
        tempsPrecedent = tPrev;

        int32_t place = -1;
        for (int32_t i = 0; i < nbGrains; ++i)
            if (i != grainCourant && !grains[i].actif)
            {
                place = i;
                break;
            }
        if (place < 0)
            for (int32_t i = 0; i < nbGrains; ++i)
                if (i != grainCourant && (place < 0 || grains[i].temps < grains[place].temps))
                    place = i;

        nouveau.actif = true;
        grains[place] = nouveau;
        grainCourant = place;
        if (maintenant < nouveau.temps)
            break;
    }
}

bool Moteur::faireGrainVoise (double tPrev, double fr, Grain& nouveau) noexcept
{
    const bool preserver = reglagesMoteur.preserver;
    const double p = suiviMarques.periodeReference();
    const double mIn = midiDePeriode (frequence, p);

    // Before the trajectory has run, the grain's length is predicted from the last output pitch, so
    // that the read limit of the mark matches the grain that will be made.
    const double zp = trajectoire.suitUneNote()
                          ? trajectoire.derniereSortie()
                          : mIn + std::round (static_cast<double> (reglagesMoteur.transpose));
    const double fp = zp < 16.0 ? 20.601722307054366 : frequenceDeMidi (std::min (zp, 108.0));
    const double wp = tauxDeLecture (preserver, zp - mIn, fr);
    const double dp = frequence / fp;
    const double ap = p / wp;
    const double tn = tPrev + dp;
    const double limite = limiteDeLecture (tn, wp, ap, std::min (ap, dp));

    double marque = 0.0, b = 0.0;
    if (!suiviMarques.choisir (tn - latence, limite, marque, b))
        return false;

    const double mMarque = midiDePeriode (frequence, b);
    const double dt = std::max (tPrev - tempsPrecedent, 1.0) / frequence;
    const Trajectoire::Hauteurs hauteurs = trajectoire.corriger (mMarque, dt, reglagesMoteur);
    const double z = hauteurs.sortie;

    const double r = tauxDeLecture (preserver, z - mMarque, fr);
    const double dOut = frequence / frequenceDeMidi (z);
    // After the replay of the input, the first grain is centred where the replay itself plays its mark,
    // and fades in over the whole of the replay's fade-out: through the crossfade both read the same
    // input in the same phase with weights summing to 1. A grain one output period on would sound
    // against the replay up to half a period out of step, and its one-period fade-in would leave a dip.
    const bool depuisRelecture = !grains[grainCourant].voise;
    double tNew = tPrev + dOut;
    if (depuisRelecture)
    {
        tNew = marque + latence;
        while (tNew < tPrev + 0.5 * b)
            tNew += b;
    }
    const double a = b / r;
    const double montee = depuisRelecture ? tNew - tPrev : std::min (a, dOut);
    const double limite2 = limiteDeLecture (tNew, r, a, montee);
    double position = marque;
    while (position > limite2)
        position -= b;

    // Lowered pitch spreads the grains apart and the fades leave gaps; the gain makes up for the lost
    // energy. Raised pitch overlaps more grains and is turned down a little less than it adds up.
    const double rapport = dOut / b;
    nouveau.temps = tNew;
    nouveau.position = position;
    nouveau.taux = r;
    nouveau.gain = std::pow (rapport, dOut > b ? 0.55 : 0.27);
    nouveau.montee = montee;
    nouveau.descente = -1.0;
    nouveau.descenteMax = a;
    nouveau.voise = true;
    nouveau.entree = static_cast<float> (hauteurs.entree);
    nouveau.sortie = static_cast<float> (z);
    nouveau.note = static_cast<float> (hauteurs.note);
    return true;
}

void Moteur::faireGrainNonVoise (double tPrev, double fr, Grain& nouveau) noexcept
{
    trajectoire.liberer();
    double pas = 0.005 * frequence;
    double taux = 1.0, base = tPrev, bornefondu = 1e9;
    if (std::abs (fr - 1.0) < 1e-9)
    {
        // Whole-sample steps from a whole-sample base keep every reading on the input samples
        // themselves, so unshifted unvoiced sound comes out bit for bit delayed.
        pas = std::round (pas);
        base = std::floor (tPrev);
    }
    else
    {
        // A steady 5 ms grain rate would be heard as a 200 Hz buzz once the grains are resampled.
        graine = graine * 1664525u + 1013904223u;
        const double u = static_cast<double> (graine >> 8) * (1.0 / 16777216.0);
        pas = std::round (pas * (0.8 + 0.4 * u));
        taux = fr;
        bornefondu = 1.5 * pas;
    }
    const double tNew = base + pas;
    nouveau.temps = tNew;
    nouveau.position = tNew - latence;
    nouveau.taux = taux;
    nouveau.gain = 1.0;
    nouveau.montee = std::min (bornefondu, tNew - tPrev);
    nouveau.descente = -1.0;
    nouveau.descenteMax = bornefondu;
    nouveau.voise = false;
}

} // namespace justesse
