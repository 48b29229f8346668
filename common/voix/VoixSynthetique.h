#pragma once

// Deterministic synthetic singing voice with its own truth.
//
// A `Partition` lists what the singer does (notes, glides, leaps, vowels, vibrato, consonants, breaths,
// silences); a `Voix` says how the singer sounds (formants, glottal pulse, jitter, shimmer, level, seed);
// `chanter` renders mono float audio at any sample rate together with the pitch that was really sung, per
// sample and per 10 ms frame. Tests and the demo measure the engine against that truth.
//
// The voiced sound is a band-limited glottal pulse train (Rosenberg pulse, summed harmonic by harmonic
// below min(0.45 x rate, 10 kHz), so no aliasing even at 1000 Hz) shaped by five vowel formant
// resonators. Consonants and breaths are filtered noise. Every random source is drawn from
// `Voix::graine`: the same score, voice and rate always give the same samples, bit for bit.
//
// Threads: everything here is pure (no global state apart from a constant table built once); any
// thread may call any function at any time.

#include <cstdint>
#include <string>
#include <vector>

namespace corla::voix
{

enum class Voyelle
{
    A, // "a" as in "chat"
    E, // "é"
    I, // "i"
    O, // "o"
    OU // "ou"
};

enum class Genre
{
    Note,       // sung note; reached from the previous sung pitch in `liaisonS` (0 = a clean leap)
    Glissando,  // sung glide, linear in MIDI over the whole event, from the previous sung pitch
    Silence,    // digital silence
    FricativeS, // "s": noise almost entirely above 4 kHz
    FricativeF, // "f": weaker, flatter noise above 3 kHz
    Plosive,    // burst of broadband noise with a fast decay
    Souffle     // breath: soft broadband noise with slow fades
};

// One note of a simple melody; midi <= 0 is a rest.
struct NoteMelodie
{
    double midi = 0.0;
    double dureeS = 0.0;
};

// One event of the score, with the expression that was current when it was added.
struct Evenement
{
    Genre genre = Genre::Silence;
    double dureeS = 0.0;
    double midi = 0.0;         // target pitch of a Note or Glissando (fractional)
    double liaisonS = 0.0;     // Note only: time to move from the previous sung pitch
    double vibratoHz = 0.0;    // vibrato rate
    double vibratoCents = 0.0; // vibrato peak deviation (+/- cents)
    double niveau = 1.0;       // linear gain relative to the voice's level
    Voyelle voyelle = Voyelle::A;
};

// A score, built by chained calls: `Partition().vibrato(5.5, 40).note(60, 0.5).note(62, 0.5)`.
// The expression setters (vibrato, voyelle, niveau, liaison) apply to the events added after them.
// Sung events that follow each other are legato (one continuous voice); any other event between them
// makes the voice stop and start again with short fades inside the sung events.
class Partition
{
public:
    Partition& note (double midi, double dureeS);
    // A note reached instantly from the previous sung pitch, whatever the current `liaison`.
    Partition& saut (double midi, double dureeS);
    Partition& glissando (double midiCible, double dureeS);
    Partition& silence (double dureeS);
    Partition& fricativeS (double dureeS);
    Partition& fricativeF (double dureeS);
    Partition& plosive (double dureeS = 0.03);
    Partition& souffle (double dureeS);
    // Appends a melody, legato: each note becomes `note(midi + decalageCents / 100, dureeS)`, each rest
    // a silence.
    Partition& melodie (const std::vector<NoteMelodie>& notes, double decalageCents = 0.0);

    Partition& vibrato (double frequenceHz, double profondeurCents);
    Partition& voyelle (Voyelle v);
    Partition& niveau (double gainLineaire);
    // Default 0.04 s: a quick, natural move between legato notes.
    Partition& liaison (double dureeS);

    const std::vector<Evenement>& evenements() const { return liste; }
    double dureeS() const;

private:
    std::vector<Evenement> liste;
    Evenement courant{Genre::Note, 0.0, 0.0, 0.04, 0.0, 0.0, 1.0, Voyelle::A};

    Partition& ajouter (Genre genre, double dureeS, double midi, double liaisonS);
};

// How the singer sounds. The defaults are a natural adult male voice.
struct Voix
{
    double niveauRms = 0.1;        // RMS of a sustained note at niveau 1 (about -20 dBFS)
    double jitter = 0.003;         // relative standard deviation of each glottal period
    double shimmer = 0.02;         // relative standard deviation of each glottal cycle's amplitude
    double facteurFormants = 1.0;  // formant frequencies x this (about 1.15 for a female voice)
    double ouvertureGlotte = 0.56; // open fraction of each glottal cycle (Rosenberg pulse)
    uint64_t graine = 1;           // seeds every random source
};

// The rendered audio and what was really sung.
struct Rendu
{
    double frequenceHz = 0.0;
    std::vector<float> signal;

    // Per sample: the instantaneous sung pitch (fractional MIDI, vibrato and jitter included), 0 where
    // nothing is sung; the written pitch (score pitch with its glides, no vibrato or jitter), 0 where
    // nothing is sung; the envelope of the sung sound, 0..1 (fades at the ends of a phrase).
    std::vector<float> hauteur;
    std::vector<float> hauteurEcrite;
    std::vector<float> enveloppe;

    // Per 10 ms frame k, covering samples [k x echantillonsParTrame, (k + 1) x echantillonsParTrame):
    // the mean sung pitch of the frame, or 0 when fewer than half of its samples are sung with an
    // envelope of at least 0.5; same for the written pitch.
    int echantillonsParTrame = 0;
    std::vector<double> trames;
    std::vector<double> tramesEcrites;
};

// Renders `partition` sung by `voix` at `frequenceHz` (any positive rate; 48000 when not positive).
Rendu chanter (const Partition& partition, const Voix& voix, double frequenceHz);

// Writes a 16- or 24-bit PCM WAV file with one or two channels of equal length (samples clipped to
// +/-1). Returns false when the arguments are unusable or the file cannot be written.
bool ecrireWav (const std::string& chemin, const std::vector<std::vector<float>>& canaux, int frequenceHz,
                int bits);

} // namespace corla::voix
