#include "NotesChantees.h"

#include <algorithm>
#include <cmath>

namespace corla::moteur
{

namespace
{

// Longer than a legato move of 40 ms stays near each note it passes while that note is the target, and
// than a dropout of a few detector frames; short enough that the note reached goes out within 30 ms of
// the voice's arriving on it, the target's own lag included, seconds.
constexpr double confirmationS = 0.010;
// While the voice moves on to another note, the note left stays on until that one counts, for at most
// this long after its last grain, so that a legato line comes out without gaps, seconds: the note-off
// then goes out within 30 ms of the note's end, a grain included.
constexpr double attenteLegatoS = 0.025;
// A voice this near its target has arrived on it: a legato move of 40 ms between whole tones is this near
// a note it passes for less than 10 ms of the time that note is the target, semitones.
constexpr double procheDemiTons = 0.5;
// A note's level: the input's peak over this long, a few periods of the lowest voice, seconds.
constexpr double fenetreNiveauS = 0.02;
// Velocity 1 at -60 dBFS, 127 at 0 dBFS, linear in dB between.
constexpr double planDb = -60.0;
constexpr double velociteMin = 1.0, velociteMax = 127.0;

} // namespace

void NotesChantees::preparer (double frequenceHz) noexcept
{
    *this = NotesChantees{};
    confirmation = std::max<int64_t> (1, std::lround (confirmationS * frequenceHz));
    fenetreNiveau = std::max<int64_t> (1, std::lround (fenetreNiveauS * frequenceHz));
    attenteLegato = std::max<int64_t> (1, std::lround (attenteLegatoS * frequenceHz));
}

void NotesChantees::oublier() noexcept
{
    enCours = candidate = -1;
    finDepuis = -1;
    precedentSansNote = true;
}

NotesChantees::Decision NotesChantees::suivre (int64_t instant, int32_t entendue, double hauteur,
                                               double cible, const Entree& entree, bool pourUneNote) noexcept
{
    Decision d;
    const bool sansNote = precedentSansNote;
    precedentSansNote = entendue < 0;
    if (enCours >= 0 && entendue == enCours)
    {
        candidate = -1;
        finDepuis = -1;
        return d;
    }
    if (enCours >= 0)
    {
        if (finDepuis < 0)
            finDepuis = instant;
        if (instant - finDepuis >= (entendue < 0 ? confirmation : attenteLegato))
        {
            d.messages[d.nb++] = {instant, static_cast<uint8_t> (enCours), 0};
            enCours = -1;
            finDepuis = -1;
        }
    }
    if (entendue < 0)
    {
        candidate = -1;
        return d;
    }
    if (entendue != candidate)
    {
        candidate = entendue;
        debutCandidate = instant;
        apresSilence = sansNote;
        procheDepuis = -1;
    }
    if (std::abs (hauteur - cible) > procheDemiTons)
        procheDepuis = -1;
    else if (procheDepuis < 0)
        procheDepuis = instant;
    const bool arrivee = procheDepuis >= 0 && instant - procheDepuis >= confirmation;
    if (pourUneNote && (apresSilence || arrivee))
    {
        if (enCours >= 0)
            d.messages[d.nb++] = {instant, static_cast<uint8_t> (enCours), 0};
        d.messages[d.nb++] = {instant, static_cast<uint8_t> (candidate), velociteDe (entree)};
        enCours = candidate;
        candidate = -1;
        finDepuis = -1;
    }
    return d;
}

uint8_t NotesChantees::velociteDe (const Entree& entree) const noexcept
{
    float pic = 0.0f;
    for (int64_t t = std::max<int64_t> (0, entree.ecrits() - fenetreNiveau); t < entree.ecrits(); ++t)
        pic = std::max (pic, std::abs (entree.mono()[t & entree.masque()]));
    const double db = pic > 0.0f ? 20.0 * std::log10 (static_cast<double> (pic)) : planDb;
    return static_cast<uint8_t> (std::lround (std::clamp (
        velociteMin + (db - planDb) * (velociteMax - velociteMin) / -planDb, velociteMin, velociteMax)));
}

} // namespace corla::moteur
