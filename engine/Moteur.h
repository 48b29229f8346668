#pragma once

#include "Detecteur.h"
#include "Entree.h"
#include "NotesChantees.h"
#include "Ordonnanceur.h"
#include "Reglages.h"
#include "RenduGrains.h"
#include "SuiviMarques.h"
#include "Trajectoire.h"

#include <array>
#include <cstdint>

namespace corla::moteur
{

// The correction engine. It delays the input by `latenceEchantillons` (10 ms) and rebuilds the voice from
// pitch-synchronous grains.
//
// The output is a train of grains, one per output period, each replaying the input around a pitch
// mark of the voice with squared-sine fades; the spacing of the grains sets the new pitch and their
// reading speed moves the formants. Unvoiced sound is rebuilt from grains every 5 ms that replay the
// input in step with real time, so consonants and breaths pass unchanged.
//
// The engine only composes its parts, in the order a sample meets them:
// - Entree: the input rings, the mono mix and its low-passed copy;
// - Detecteur: every 2 ms, whether the voice is voiced and its period;
// - SuiviMarques: one pitch mark per period of the low-passed voice;
// - Ordonnanceur: at each grain boundary the next grain, around a mark, with its output pitch from the
//   Trajectoire (the note, the retune speed, humanize, vibrato, transpose);
// - RenduGrains: the overlap-added grains (LectureGrain, NoyauInterpolation), mixed with the dry input.
// Between two events (a sample that may end a frame, let a mark search run or reach a grain boundary)
// the samples are only stored and filtered, in runs; the output is rendered behind the input, up to
// each grain boundary, in stretches over which the grains do not change.
//
// Threads: `preparer` runs on the host's prepare thread and may allocate; `traiter` runs on the audio
// thread, never concurrently with `preparer`, and neither allocates, locks nor makes system calls.
class Moteur
{
public:
    // Largest chunk `traiter` accepts; the owner splits host blocks into chunks of at most this size.
    static constexpr int tailleMorceau = Entree::tailleMorceau;

    // Lays out every buffer for `frequenceHz` (48000 when not positive) and 1 or 2 channels, and resets
    // all state: the engine then starts as a pure delay.
    void preparer (double frequenceHz, int canaux);

    // Engine delay in samples: lround(0.01 x rate).
    int32_t delai() const noexcept { return latenceEchantillons; }

    // The pitches published over one chunk: the detected pitch, the output pitch and the target note
    // (fractional MIDI, 0 when absent), which change only at the engine's events, as runs of samples.
    // Two runs in a row always differ in a value, so each run is as long as it can be.
    struct Publication
    {
        struct Serie
        {
            int32_t fin; // one past the run's last sample, counted from the chunk's start
            float entree, sortie, note;
        };
        std::array<Serie, tailleMorceau> series;
        int32_t nb = 0;

        // The sung notes' MIDI messages over the chunk, in order: a note-on of `numero` at `velocite`,
        // or its note-off (`velocite` 0), at sample `position` from the chunk's start.
        struct Note
        {
            int32_t position;
            uint8_t numero, velocite;
        };
        static constexpr int32_t nbNotesMax = 16;
        std::array<Note, nbNotesMax> notes{};
        int32_t nbNotes = 0;

        void ajouter (int32_t fin, float entree, float sortie, float note) noexcept
        {
            if (nb > 0)
                if (Serie& s = series[static_cast<size_t> (nb - 1)];
                    s.entree == entree && s.sortie == sortie && s.note == note)
                {
                    s.fin = fin;
                    return;
                }
            series[static_cast<size_t> (nb++)] = {fin, entree, sortie, note};
        }

        // Every sample's three values.
        void etaler (float* entree, float* sortie, float* note) const noexcept;
    };

    // Processes `nbEchantillons` (<= tailleMorceau) samples of channels 0 .. C-1 in place, where
    // C = min(prepared channels, nbCanauxBloc), and gives their pitches in `publication`.
    // Returns false, touching nothing, when C < 1 or the engine was never prepared.
    bool traiter (float* const* canaux, int nbCanauxBloc, int nbEchantillons, const Reglages& reglages,
                  Publication& publication) noexcept;

    // The same, with every sample's pitches written into `hauteursEntree`, `hauteursSortie` and `notes`.
    bool traiter (float* const* canaux, int nbCanauxBloc, int nbEchantillons, const Reglages& reglages,
                  float* hauteursEntree, float* hauteursSortie, float* notes) noexcept;

    // One MIDI message at sample `position` of the next chunk `traiter` processes (or further on): the
    // keys and pitch bend of channel `canal` (1 to 16, 0 any) act on the grains whose input time is at or
    // after it. Any bytes are harmless (ClavierMidi). Audio thread, between chunks.
    void recevoirMidi (int32_t position, const uint8_t* octets, int32_t taille, int32_t canal) noexcept;

    // What the MIDI input plays on channel `canal` after the messages received so far.
    Jeu jeuMidi (int32_t canal) const noexcept { return clavier.jeu (canal); }

    // The sung note on now as MIDI, -1 for none; and silence from here on without a note-off, for an owner
    // that ends the note itself (bypass, a reset, a restore, a change of Note Source). Audio thread.
    int32_t noteSortante() const noexcept { return notesChantees.sonnante(); }
    void oublierNoteSortante() noexcept { notesChantees.oublier(); }

    // How the grains are read (RenduGrains::Precision): the plug-in's vector paths, or for the tests the
    // reference they are held to.
    void choisirPrecision (RenduGrains::Precision p) noexcept { rendu.choisirPrecision (p); }

    // The pitch marks that the grains replay, for whoever watches the engine at work.
    const SuiviMarques& marques() const noexcept { return suiviMarques; }

private:
    // The sung notes' messages the grain just reached decides, into the chunk's publication.
    void sortirNotes (int64_t tNow, int64_t debutMorceau, Publication& publication) noexcept;
    // Samples from the newest stored on during which nothing but storing and filtering happens.
    int64_t echantillonsSansEvenement (int64_t rendus) const noexcept;

    double frequenceHz = 48000.0;
    int32_t latenceEchantillons = 480;
    int32_t nbCanaux = 2;
    // Largest stretch left unrendered: the input rings must still hold everything the grains read.
    int32_t differeMaxEchantillons = tailleMorceau;
    Entree entree;
    Detecteur detecteur;
    SuiviMarques suiviMarques;
    Trajectoire trajectoire;
    Ordonnanceur ordonnanceur;
    RenduGrains rendu;
    ClavierMidi clavier;
    SuiteJeux jeux;
    NotesChantees notesChantees;
    // The channel whose play `jeux` follows.
    int32_t canalSuivi = 0;
    // The pitches of the chunk, for the per-sample `traiter`.
    Publication publiees;
};

} // namespace corla::moteur
