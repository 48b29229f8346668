/*
 * Sings notes that start in a chosen way and times how long a corrector takes to bring them to
 * pitch. notesAttaquees builds the performances with the exact place of the note in each;
 * mesurerInstallation corrects one and reads the output twice, by a narrow pitch search around the
 * expected note, then by fresh detectors that can see octave errors. Positions are kept in input
 * time and shifted by the corrector's latency only when the output is read. Results of several
 * notes are pooled with Installation::ajouter.
 */
#include "MesuresAttaques.h"

#include "Detecteur.h"
#include "Ecoute.h"
#include "Hauteur.h"

#include <cmath>
#include <cstdint>
#include <utility>

namespace corla::rapports
{

namespace
{

constexpr double pasS = 0.002;
constexpr double debutDeNoteS = 0.15;
constexpr double toleranceDemiTons = 0.2;
constexpr double dureeNoteS = 0.5;
// The reading of the last 60 ms of a note reaches past its end.
constexpr double finLueS = 0.06;

} // namespace

// In the order of Debut's values.
const char* const NOMS_DEBUTS[5] = {"after silence", "after a plosive", "after an s", "after a breath",
                                    "legato"};

void Installation::ajouter (const Installation& i)
{
    tempsS.insert (tempsS.end(), i.tempsS.begin(), i.tempsS.end());
    jamais += i.jamais;
    pas += i.pas;
    fausses += i.fausses;
    octaves += i.octaves;
}

std::vector<NoteAttaquee> notesAttaquees (Debut debut)
{
    using corla::voix::Voyelle;
    const Voyelle voyelles[] = {Voyelle::A, Voyelle::E, Voyelle::I, Voyelle::O, Voyelle::OU};
    // Offsets and intervals are cycled by the running index k with different lengths (6 and 8), so
    // the pairing of the two varies from note to note.
    const double ecarts[] = {0.35, -0.35, 0.4, -0.3, 0.3, -0.4};
    const int intervalles[] = {2, -3, 5, -1, 1, -2, 3, -5};
    std::vector<NoteAttaquee> notes;
    int k = 0;
    for (const bool femme : {false, true})
        for (const int midi : {45, 50, 55, 59})
            for (const Voyelle voyelle : voyelles)
            {
                // The female notes lie 15 semitones up: 45, 50, 55 and 59 become 60, 65, 70 and
                // 74.
                const int note = midi + (femme ? 15 : 0);
                corla::voix::Voix v;
                v.facteurFormants = femme ? 1.15 : 1.0;
                // A seed for each note, 1000 to 1039 over the 40 notes, the same from one run and
                // one kind of start to the next.
                v.graine = static_cast<uint64_t> (1000 + k);
                NoteAttaquee n;
                corla::voix::Partition p;
                p.silence (0.25).voyelle (voyelle);
                switch (debut)
                {
                case Debut::Silence:
                    break;
                case Debut::Plosive:
                    p.plosive (0.03);
                    break;
                case Debut::FricativeS:
                    p.fricativeS (0.1);
                    break;
                case Debut::Souffle:
                    p.souffle (0.25);
                    break;
                case Debut::Legato:
                    p.note (note - intervalles[k % 8], dureeNoteS);
                    n.precedente = note - intervalles[k % 8];
                    break;
                }
                // Taken after the lead-in and before the note is added, so it is the note's start
                // time.
                const double avantS = p.dureeS();
                p.note (note + ecarts[k % 6], dureeNoteS).silence (0.2);
                n.rendu = corla::voix::chanter (p, v, frequenceAttaques);
                // Rounded, not truncated, so that a product just under a whole sample does not
                // land one sample early.
                n.debut = static_cast<size_t> (std::llround (avantS * frequenceAttaques));
                n.fin = n.debut + static_cast<size_t> (std::llround (dureeNoteS * frequenceAttaques));
                n.note = note;
                notes.push_back (std::move (n));
                ++k;
            }
    return notes;
}

Installation mesurerInstallation (const NoteAttaquee& n, const Correcteur& correcteur,
                                  const corla::moteur::Reglages& reglages)
{
    const double fs = n.rendu.frequenceHz;
    const Sortie sortie = correcteur (n.rendu.signal, fs, reglages);
    const auto pas = static_cast<size_t> (std::lround (pasS * fs));
    const auto debutNote = static_cast<size_t> (std::lround (debutDeNoteS * fs));
    const size_t fin = n.fin - static_cast<size_t> (std::lround (finLueS * fs));

    Installation r;
    // End of the last step not heard in tune, in input samples. It starts at the note's start, so
    // a note in tune throughout settles in 0 s.
    size_t derniereFausse = n.debut;
    bool justeALaFin = false;
    for (size_t t = n.debut; t < fin; t += pas)
    {
        // The search spans 2.5 semitones around the note, so a glide from 5 semitones away is at
        // first not found: it delays the settling without counting as a wrong note.
        const Entendue e = hauteurEntendue (
            sortie.signal, static_cast<double> (t + static_cast<size_t> (sortie.delai)), fs, n.note);
        const bool juste = e.trouvee && std::abs (e.midi - n.note) <= toleranceDemiTons;
        // A later slip moves the settle time again: at 48 kHz a step is 96 samples, and a last bad
        // step at 40 ms gives 42 ms.
        if (!juste)
            derniereFausse = t + pas;
        justeALaFin = juste;
        if (t < n.debut + debutNote)
        {
            ++r.pas;
            const double proche = std::round (e.midi);
            // Only legato sets precedente. Going from 55 to 57, a reading of 56.1 belongs to the
            // glide and is not wrong; after a silence, 58.1 for 57 is wrong, while 58.4 is near no
            // note and counts only as not yet in tune.
            const bool entre = n.precedente > 0 && proche >= std::min (n.note, n.precedente) &&
                               proche <= std::max (n.note, n.precedente);
            r.fausses += e.trouvee && !juste && !entre && std::abs (e.midi - proche) <= toleranceDemiTons;
        }
    }
    // The last step read decides: if it is out of tune the note never settled, and its full length
    // (0.5 s) stands in for the time.
    r.tempsS.push_back (justeALaFin ? static_cast<double> (derniereFausse - n.debut) / fs
                                    : static_cast<double> (n.fin - n.debut) / fs);
    r.jamais += !justeALaFin;

    // Fresh detectors on the voice and on the output, frame by frame over the note's first 150 ms: an
    // output frame off by an octave counts where the voice's frame at the same place was not (a
    // detector's own start on a vowel is not the corrector's doing).
    const auto lire = [fs, &n] (const std::vector<float>& x, size_t premier, size_t dernier)
    {
        corla::moteur::Detecteur d;
        d.preparer (fs);
        std::vector<bool> octave;
        // The detector is fed from the first sample, so it reaches the note with the preceding
        // sound already in its state. Unvoiced frames are stored as false, not skipped, to keep
        // the two lists in step.
        for (size_t i = 0; i < x.size() && i < dernier; ++i)
            if (d.pousser (x[i]) && i >= premier)
                octave.push_back (
                    d.estVoise() &&
                    std::abs (corla::moteur::midiDeFrequence (fs / d.periodeTrouvee()) - n.note) >= 6.0);
        return octave;
    };
    const size_t premier = n.debut + static_cast<size_t> (sortie.delai);
    const std::vector<bool> voix = lire (n.rendu.signal, n.debut, n.debut + debutNote);
    const std::vector<bool> sorties = lire (sortie.signal, premier, premier + debutNote);
    // Frames are paired by rank, as far as the shorter list goes.
    for (size_t k = 0; k < sorties.size() && k < voix.size(); ++k)
        r.octaves += sorties[k] && !voix[k];
    return r;
}

} // namespace corla::rapports
