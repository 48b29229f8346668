#include "Trajectoire.h"

#include "Gammes.h"
#include "Hauteur.h"
#include "Numerique.h"

#include <algorithm>
#include <cmath>

namespace corla::moteur
{

namespace
{

// Input cleaning.
// The detector errs onto twice, three or four times the period (or their fractions): jumps of an
// octave, an octave and a fifth (12 log2 3 = 19.02) and two octaves, tried in this order, semitones.
constexpr double ERREURS_HARMONIQUES_DEMITONS[] = {12.0, -12.0, 19.02, -19.02, 24.0, -24.0};
// How near a jump must come to one of them to be taken for an error, semitones: a little over a
// semitone, so the voice may move while the error lasts. A choice of the design, not a measurement.
constexpr double toleranceErreurDemiTons = 1.2;
// A detector error lasts a few frames; an interval held longer than this is sung, seconds.
constexpr double dureeErreurMaxS = 0.15;
// Within this long of a fresh start a fall is not folded: the first frames of a low vowel can read its
// fourth harmonic, and its true period shows within this, seconds (the test voice's MIDI 41 to 46).
constexpr double dureeDebutDeNoteS = 0.05;
// A move wider than a fifth is a leap to a new note, not a glide to correct, semitones.
constexpr double sautMinDemiTons = 7.0;
// A leap holds the previous pitch this long, a few grains, before the note is chosen afresh: a single
// stray grain does not release the note, seconds.
constexpr double dureeSautS = 0.015;

// Note choice.
// The note is chosen on the input pitch smoothed this much, so the jitter of single grains never
// changes it, seconds.
constexpr double lissageChoixS = 0.012;
// Another note must be nearer by this much before the target moves (15 cents), semitones.
constexpr double hysteresisDemiTons = 0.15;
// Each of the three smoothers that split the deviation: together they keep drifts and scoops and let
// through about 8 % of a 5.5 Hz vibrato, the fast part, seconds.
constexpr double lissageEcartS = 0.06;

// Retune and humanize.
// After three time constants 95 % of a glide is done: Retune Speed is three time constants.
constexpr double constantesParVitesse = 3.0;
constexpr double sParMs = 0.001;
// Below this a time constant is taken as instant, which also spares a division by 0 at speed 0,
// seconds (a twentieth of a sample at 48 kHz).
constexpr double constanteInstantaneeS = 1e-6;
// Humanize relaxes a held note from this long after its choice, so a new note is caught at the set
// speed, seconds; over this ramp, seconds; by up to this much extra time constant at 100 %, seconds.
constexpr double attenteHumanizeS = 0.12;
constexpr double rampeHumanizeS = 0.25;
constexpr double relachementMaxS = 0.8;

// Output.
constexpr double transpositionMaxDemiTons = 12.0;
constexpr double bendPlageMaxDemiTons = 12.0;
constexpr int32_t noteMidiMin = 0, noteMidiMax = 127;

// A percentage setting as a fraction within `minimum` .. 1 (0 or -1).
double fractionDe (float pourcent, double minimum) noexcept
{
    return pourcent < minimum * 100.0 ? minimum : std::min (static_cast<double> (pourcent), 100.0) * 0.01;
}

} // namespace

Trajectoire::Hauteurs Trajectoire::corriger (double m, double dt, const Reglages& reglages,
                                             const Jeu& jeu) noexcept
{
    if (reglages.referenceHz != referenceVueHz)
    {
        referenceVueHz = reglages.referenceHz;
        grilleDemiTons = decalageGrille (referenceVueHz);
    }
    const bool depart = filtrerEntree (m - grilleDemiTons, dt);
    if (depart)
        tempsDepuisDepartS = 0.0;
    const double x = hauteurFiltree;
    const int masque = (reglages.notesMidi ? jeu.notes : reglages.notes) & 0xFFF;
    double y = x;
    if (masque == 0)
        verrouille = false;
    else
        y = retirerEcart (depart ? choisirNote (x, masque) : suivreNote (x, dt, masque), dt, reglages);

    const double t = reglages.transposeDemiTons < -transpositionMaxDemiTons
                         ? -transpositionMaxDemiTons
                         : std::round (std::min (static_cast<double> (reglages.transposeDemiTons),
                                                 transpositionMaxDemiTons));
    const double bend =
        jeu.bend * std::clamp (static_cast<double> (reglages.bendPlageDemiTons), 0.0, bendPlageMaxDemiTons);
    sortie = std::clamp (y + t + grilleDemiTons + bend, sortieMinMidi, sortieMaxMidi);
    if (masque == 0)
        return {hauteurFiltree + grilleDemiTons, sortie, 0.0, -1};
    return {hauteurFiltree + grilleDemiTons, sortie, cible + grilleDemiTons,
            std::clamp (static_cast<int32_t> (cible + t), noteMidiMin, noteMidiMax)};
}

bool Trajectoire::filtrerEntree (double m, double dt) noexcept
{
    if (!verrouille)
    {
        repartirDe (m);
        return true;
    }
    const double p = hauteurFiltree;
    const double v = sansErreurHarmonique (m, dt);
    double poussee = v;
    if (std::abs (v - p) > sautMinDemiTons)
    {
        tempsSautS += dt;
        poussee = p;
        if (tempsSautS >= dureeSautS)
        {
            verrouille = false;
            tempsSautS = 0.0;
            repartirDe (v);
            return true;
        }
    }
    else
        tempsSautS = 0.0;
    pousserMediane (poussee);
    return false;
}

// The input pitch with an apparent jump onto a harmonic folded back, while such an error may last.
double Trajectoire::sansErreurHarmonique (double m, double dt) noexcept
{
    const double delta = m - hauteurFiltree;
    // The first frames of a sound cannot show a period longer than the sound so far: a note that began
    // octaves up and comes down soon after was misread at its start, and is followed down.
    const bool debutDeNote = tempsDepuisDepartS < dureeDebutDeNoteS;
    tempsDepuisDepartS += dt;
    for (const double k : ERREURS_HARMONIQUES_DEMITONS)
        if (std::abs (delta - k) < toleranceErreurDemiTons && tempsOctaveS < dureeErreurMaxS &&
            !(debutDeNote && k < 0.0))
        {
            tempsOctaveS += dt;
            return m - k;
        }
    tempsOctaveS = 0.0;
    return m;
}

void Trajectoire::repartirDe (double m) noexcept
{
    medianes[0] = m;
    nbMedianes = 1;
    hauteurFiltree = m;
}

void Trajectoire::pousserMediane (double m) noexcept
{
    if (nbMedianes == 3)
    {
        medianes[0] = medianes[1];
        medianes[1] = medianes[2];
        medianes[2] = m;
    }
    else
        medianes[nbMedianes++] = m;
    hauteurFiltree = nbMedianes == 3 ? medianeDeTrois (medianes[0], medianes[1], medianes[2]) : m;
}

// A fresh start: the nearest note, no hysteresis; the smoothers start on the current deviation and
// the followers at 0, so the output starts at the input pitch and glides to the note.
Trajectoire::Ecart Trajectoire::choisirNote (double x, int masque) noexcept
{
    verrouille = true;
    hauteurChoix = x;
    vibratoChoix.repartir (x);
    cible = notePlusProche (x, masque);
    const double d = x - cible;
    ecartLisse[0] = ecartLisse[1] = ecartLisse[2] = d;
    tempsOctaveS = tempsSautS = 0.0;
    suiviLent = suiviRapide = 0.0;
    tempsSurNoteS = 0.0;
    return {d, d};
}

// A note being followed: the target moves with hysteresis, or at once when its pitch class is no longer
// allowed, and a move shifts the smoothers so that the glide to the new note starts from the old one at
// the retune speed.
Trajectoire::Ecart Trajectoire::suivreNote (double x, double dt, int masque) noexcept
{
    hauteurChoix += (x - hauteurChoix) * (1.0 - std::exp (-dt / lissageChoixS));
    const double h = vibratoChoix.suivre (hauteurChoix, dt);
    const int b = notePlusProche (h, masque);
    const auto c = static_cast<int> (cible);
    const bool cibleQuittee = ((masque >> classeDe (c)) & 1) == 0;
    if (b != c && (cibleQuittee ||
                   (std::abs (h - c) > std::abs (h - b) + hysteresisDemiTons && vibratoChoix.permet (b - c))))
    {
        const double saut = b - cible;
        cible = b;
        for (double& e : ecartLisse)
            e -= saut;
        tempsSurNoteS = 0.0;
    }
    else
        tempsSurNoteS += dt;
    const double d = x - cible;
    const double k = 1.0 - std::exp (-dt / lissageEcartS);
    ecartLisse[0] += (d - ecartLisse[0]) * k;
    ecartLisse[1] += (ecartLisse[0] - ecartLisse[1]) * k;
    ecartLisse[2] += (ecartLisse[1] - ecartLisse[2]) * k;
    return {d, ecartLisse[2]};
}

// The note plus what is left of the deviation once the followers have caught up with what they may
// remove: the slow part at the retune speed (relaxed by Humanize on held notes), the fast part as
// Vibrato says.
double Trajectoire::retirerEcart (Ecart ecart, double dt, const Reglages& reglages) noexcept
{
    const double d = ecart.total, s = ecart.lent;
    const double tau =
        std::max (static_cast<double> (reglages.vitesseMs), 0.0) * sParMs / constantesParVitesse;
    // Before the ramp (and on the grain of a note change) the phase is below 0: no relaxing.
    const double relachement = std::clamp ((tempsSurNoteS - attenteHumanizeS) / rampeHumanizeS, 0.0, 1.0);
    const double constante =
        tau + relachementMaxS * fractionDe (reglages.humanizePourcent, 0.0) * relachement;
    const double coef = constante <= constanteInstantaneeS ? 1.0 : 1.0 - std::exp (-dt / constante);
    const double rapide = d - s;
    suiviLent += (s - suiviLent) * coef;
    suiviRapide += (rapide - suiviRapide) * coef;

    // -1 removes the fast part whatever the speed, 0 at the retune speed, +1 keeps it all.
    const double vibrato = fractionDe (reglages.vibratoPourcent, -1.0);
    const double w = vibrato < 0.0 ? (rapide - suiviRapide) * (1.0 + vibrato)
                                   : (rapide - suiviRapide) + vibrato * suiviRapide;
    return cible + (s - suiviLent) + w;
}

} // namespace corla::moteur
