// The output pitch of each voiced grain.
//
// The input pitch is cleaned first: an apparent jump of an octave, an octave and a fifth or two
// octaves is taken for a detector error for up to 0.15 s, a leap of more than seven semitones holds
// the previous pitch for 15 ms and then releases the note, and a median of three removes the rest of
// the outliers; a note whose first grains read it octaves up is followed down when its true period
// shows within 50 ms. The note is chosen on the input pitch smoothed over 12 ms with 15 cents of
// hysteresis, or, while the voice swings around it with a vibrato, on the vibrato's centre
// (SuiviVibrato.h), so that a wide vibrato never reaches the next note. The deviation from the note is split
// by three cascaded 60 ms smoothers into a slow part (drift, scoops) and a fast part (vibrato); both are
// followed by one-pole filters at the retune speed and what the filters have caught up with is removed.
// Humanize slows the followers down on held notes; the vibrato setting scales the fast part's removal;
// transposition comes last.

#include "Gammes.h"
#include "Moteur.h"
#include "Numerique.h"

#include <algorithm>
#include <cmath>

namespace justesse
{

namespace
{

double medianeDeTrois (const double (&v)[3])
{
    return justesse::medianeDeTrois (v[0], v[1], v[2]);
}

} // namespace

double Moteur::corrigerHauteur (double m, double dt) noexcept
{
    bool depart = false;
    if (!verrouille)
    {
        medianes[0] = m;
        nbMedianes = 1;
        hauteurFiltree = m;
        depart = true;
    }
    else
    {
        const double p = hauteurFiltree;
        const double delta = m - p;
        double v = m;
        bool corrigee = false;
        // The first frames of a sound cannot show a period longer than the sound so far: a note that
        // began octaves up and comes down within 50 ms was misread at its start, and is followed down.
        const bool debutDeNote = tempsDepuisDepart < 0.05;
        tempsDepuisDepart += dt;
        for (const double k : {12.0, -12.0, 19.02, -19.02, 24.0, -24.0})
            if (std::abs (delta - k) < 1.2 && tempsOctave < 0.15 && !(debutDeNote && k < 0.0))
            {
                v = m - k;
                tempsOctave += dt;
                corrigee = true;
                break;
            }
        if (!corrigee)
            tempsOctave = 0.0;

        double poussee = v;
        if (std::abs (v - p) > 7.0)
        {
            tempsSaut += dt;
            poussee = p;
            if (tempsSaut >= 0.015)
            {
                verrouille = false;
                tempsSaut = 0.0;
                medianes[0] = v;
                nbMedianes = 1;
                hauteurFiltree = v;
                depart = true;
            }
        }
        else
            tempsSaut = 0.0;

        if (!depart)
        {
            if (nbMedianes == 3)
            {
                medianes[0] = medianes[1];
                medianes[1] = medianes[2];
                medianes[2] = poussee;
            }
            else
                medianes[nbMedianes++] = poussee;
            hauteurFiltree = nbMedianes == 3 ? medianeDeTrois (medianes) : poussee;
        }
    }

    if (depart)
        tempsDepuisDepart = 0.0;
    const double x = hauteurFiltree;
    const int masque = reglagesMoteur.notes & 0xFFF;
    double y = x;
    if (masque == 0)
        verrouille = false;
    else
    {
        double phase = 0.0;
        double d = 0.0;
        double s = 0.0;
        if (depart)
        {
            verrouille = true;
            hauteurChoix = x;
            vibratoChoix.repartir (x);
            cible = notePlusProche (x, masque);
            d = x - cible;
            ecartLisse[0] = ecartLisse[1] = ecartLisse[2] = d;
            tempsOctave = tempsSaut = 0.0;
            suiviLent = suiviRapide = 0.0;
            tempsSurNote = 0.0;
            phase = -0.48;
            s = d;
        }
        else
        {
            hauteurChoix += (x - hauteurChoix) * (1.0 - std::exp (-dt / 0.012));
            const double h = vibratoChoix.suivre (hauteurChoix, dt);
            const int b = notePlusProche (h, masque);
            const auto c = static_cast<int> (cible);
            if (b != c && std::abs (h - c) > std::abs (h - b) + 0.15 && vibratoChoix.permet (b - c))
            {
                const double saut = b - cible;
                cible = b;
                for (double& e : ecartLisse)
                    e -= saut;
                tempsSurNote = 0.0;
                phase = -0.48;
            }
            else
            {
                tempsSurNote += dt;
                phase = (tempsSurNote - 0.12) * 4.0;
            }
            d = x - cible;
            const double k = 1.0 - std::exp (-dt / 0.06);
            ecartLisse[0] += (d - ecartLisse[0]) * k;
            ecartLisse[1] += (ecartLisse[0] - ecartLisse[1]) * k;
            ecartLisse[2] += (ecartLisse[1] - ecartLisse[2]) * k;
            s = ecartLisse[2];
        }

        // A third of the retune time makes the glide about 95 % complete after `vitesse` ms.
        const double tau = std::max (static_cast<double> (reglagesMoteur.vitesse), 0.0) * 0.001 / 3.0;
        const double humanise = reglagesMoteur.humanize < 0.0f
                                    ? 0.0
                                    : std::min (static_cast<double> (reglagesMoteur.humanize), 100.0) * 0.01;
        const double constante = tau + 0.8 * humanise * std::clamp (phase, 0.0, 1.0);
        const double coef = constante <= 1e-6 ? 1.0 : 1.0 - std::exp (-dt / constante);
        const double rapide = d - s;
        suiviLent += (s - suiviLent) * coef;
        suiviRapide += (rapide - suiviRapide) * coef;

        const double vibrato = reglagesMoteur.vibrato < -100.0f
                                   ? -1.0
                                   : std::min (static_cast<double> (reglagesMoteur.vibrato), 100.0) * 0.01;
        const double w = vibrato < 0.0 ? (rapide - suiviRapide) * (1.0 + vibrato)
                                       : (rapide - suiviRapide) + vibrato * suiviRapide;
        y = cible + (s - suiviLent) + w;
    }

    const double t = reglagesMoteur.transpose < -12.0f
                         ? -12.0
                         : std::round (std::min (static_cast<double> (reglagesMoteur.transpose), 12.0));
    derniereSortie = std::clamp (y + t, 16.0, 108.0);
    return derniereSortie;
}

} // namespace justesse
