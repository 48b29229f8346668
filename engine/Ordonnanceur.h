#pragma once

#include "Grain.h"
#include "JeuMidi.h"
#include "Reglages.h"
#include "SuiviMarques.h"
#include "Trajectoire.h"

#include <cstdint>

namespace corla::moteur
{

// Grain scheduling: when the current grain's centre is reached, the next grain is placed one output
// period later (voiced) or 5 ms later (unvoiced), in one of the grain slots.
//
// A voiced grain replays the pitch mark nearest to where the input stands `latenceEchantillons` before the
// new grain's centre. The grain reads up to about one analysis period past its centre, so a mark whose
// reading would run past the newest input is replaced by one a whole period earlier: this is what the
// latency pays for. The marks may also lag the input by up to a period and a half; within three
// periods they are extrapolated. The output pitch comes from the correction trajectory; the reading
// speed keeps the formants in place ("preserve") or lets them follow the pitch, times the formant
// shift. Unvoiced grains replay the input `latenceEchantillons` late, uncorrected. While the output pitch
// stays within a few cents of the input's, where a shift would only colour the voice, the voiced grains
// follow the marks as they come: each one as far on in time as its mark lies on from the last one's, so
// that every grain replays the input at the same delay and the output is the input itself, delayed.
//
// Plain state on the audio thread: nothing allocates, locks or waits. `preparer` resets it.
class Ordonnanceur
{
public:
    // The pitches published for the output: those of the grain whose centre was reached last (MIDI,
    // 0 for an unvoiced grain), with the note it makes heard (-1 for none).
    struct Publiees
    {
        float entree = 0.0f, sortie = 0.0f, note = 0.0f;
        int32_t entendue = -1;
    };

    // Slot 0 replays the input exactly `latenceEchantillons` late until the first grain boundary, so the
    // engine starts as a pure delay; the other slots are free.
    void preparer (double frequenceHz, int32_t latenceEchantillons) noexcept;

    // The centre of the newest grain: the next grains are scheduled at the first sample at or after it.
    double prochaineFrontiere() const noexcept { return grains[courant].temps; }

    // Schedules the grains due at time tNow (up to eight at once, to work off a backlog), voiced when
    // the detector's latest frame is voiced and a mark fits, and asks the trajectory for their pitches,
    // with what the MIDI input plays at the input time of each grain's mark.
    void planifier (int64_t tNow, bool voise, const Reglages& reglages, const SuiviMarques& marques,
                    Trajectoire& trajectoire, SuiteJeux& jeux) noexcept;

    Grain* emplacements() noexcept { return grains; }
    const Publiees& publiees() const noexcept { return publie; }

private:
    bool faireGrainVoise (double tPrev, double fr, const Reglages& reglages, const SuiviMarques& marques,
                          Trajectoire& trajectoire, SuiteJeux& jeux, Grain& nouveau) noexcept;
    void faireGrainNonVoise (double tPrev, double fr, Grain& nouveau) noexcept;
    int32_t placeLibre() const noexcept;

    double frequenceHz = 48000.0;
    int32_t latenceEchantillons = 480;
    Grain grains[nbGrains];
    int32_t courant = 0; // slot of the newest grain
    // The random generator that jitters the unvoiced grains' spacing.
    uint32_t graine = 19088743u;
    double tempsPrecedent = 0.0; // centre of the grain before the newest
    // How far the output pitch stands from the filtered input pitch, smoothed over the voiced grains
    // (semitones), and for how long it has stayed within the band where no shift is needed (seconds).
    double ecartLisse = 0.0;
    double tempsSansDecalageS = 0.0;
    bool suitLesMarques = false; // no shift is needed: the grains follow the marks
    Publiees publie;
};

} // namespace corla::moteur
