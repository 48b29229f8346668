#include "SuiviVibrato.h"

#include <algorithm>
#include <cmath>

namespace corla::moteur
{

namespace
{

// Sung vibratos run at 4.5 to 7 Hz and +/-20 to +/-120 cents; a melody's notes last longer than 140 ms
// or move further. Faster alternations (a trill) count as a vibrato around their middle.
constexpr double demiPeriodeMin = 0.05, demiPeriodeMax = 0.14;
constexpr double balanceMin = 0.2, balanceMax = 1.2;
// Past this long without a turn the voice holds still: its own pitch is chosen on again; past twice as
// long the vibrato is forgotten.
constexpr double immobile = 0.2;

// Two swings of one vibrato differ by less than a third; a swing that began before a note change differs
// more from the next one.
bool semblables (double a, double b)
{
    return std::max (a, b) <= 1.3 * std::min (a, b) + 0.05;
}

} // namespace

void SuiviVibrato::repartir (double hauteur) noexcept
{
    const double connue = profondeur;
    *this = SuiviVibrato();
    extreme = centre = hauteur;
    profondeur = connue;
    // Only a vibrato that reaches past the next note's hysteresis (beyond about +/-55 cents) could move
    // the note chosen at the start; a narrower one lets the choice follow the pitch at once.
    attente = connue > 0.55;
}

void SuiviVibrato::oublier() noexcept
{
    profondeur = 0.0;
    centreConnu = attente = false;
    depart = 0;
}

double SuiviVibrato::suivre (double hauteur, double dt) noexcept
{
    depuisTournant += dt;
    if (sens > 0 ? hauteur >= extreme : hauteur <= extreme)
        extreme = hauteur;
    // A turn needs a move back of 10 cents, or 30 % of a known vibrato, so the pitch's jitter never
    // makes one.
    else if (std::abs (hauteur - extreme) > std::max (0.1, 0.3 * profondeur))
        tourner (hauteur);
    if (depuisTournant > 2.0 * immobile)
        oublier();
    if (profondeur <= 0.0)
        return hauteur;

    // The next swing may reach a little further than the last one: beyond that margin the voice has left.
    const double marge = 0.1 + 0.25 * profondeur;
    if (depart == 0 && std::abs (hauteur - centre) > profondeur + marge)
    {
        depart = hauteur > centre ? 1 : -1;
        extremeDepart = hauteur;
        centreConnu = attente = false;
        sortie = true;
    }
    if (depart != 0)
    {
        if (depart * (hauteur - extremeDepart) > 0.0)
            extremeDepart = hauteur;
        else if (depart * (extremeDepart - hauteur) > 2.0 * profondeur + marge)
        {
            // Back by more than a swing: the voice moves the other way now.
            depart = -depart;
            extremeDepart = hauteur;
        }
        // The swings go on around the new note and reach the depth past its centre. Held back by the depth
        // less 20 cents, and by 1.3 x (depth - 0.48) for the widest (0.68 semitone at +/-100), so that a
        // swing stays short of the next note's 0.65 even when its rate wanders or the singer sits 20 to
        // 40 cents off-centre; a real move further along costs that much more pitch (15 ms more on
        // average for a legato fourth under a +/-50 cents vibrato).
        return hauteur - depart * std::max ({0.0, 1.3 * (profondeur - 0.48), profondeur - 0.2});
    }
    return centreConnu && depuisTournant < immobile ? centre : hauteur;
}

void SuiviVibrato::tourner (double hauteur) noexcept
{
    if (opposeConnu)
    {
        const double balance = 0.5 * std::abs (extreme - oppose);
        const bool possible = balance >= balanceMin && balance <= balanceMax &&
                              depuisTournant >= demiPeriodeMin && depuisTournant <= demiPeriodeMax;
        const bool comparable =
            balancePrecedente == 0.0 || (balancePrecedente > 0.0 && semblables (balance, balancePrecedente));
        if (possible && comparable && !sortie)
        {
            profondeur = balance;
            centre = 0.5 * (extreme + oppose);
            centreConnu = true;
            attente = false;
            depart = 0;
        }
        else
        {
            centreConnu = false;
            if (!sortie && (balance < balanceMin || depuisTournant > 2.0 * immobile))
                oublier();
        }
        balancePrecedente = sortie ? -1.0 : possible ? balance : 0.0;
    }
    sortie = false;
    oppose = extreme;
    opposeConnu = true;
    depuisTournant = 0.0;
    sens = -sens;
    extreme = hauteur;
}

} // namespace corla::moteur
