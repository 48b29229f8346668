/*
 * Checks that a corrector told the key moves sung notes to the right notes of it. chantsEnTonalite
 * supplies performances whose key is known; mesurerJustesse corrects one, listens to the output at
 * the middle of each voiced frame and sorts what it hears into right, wrong or neither.
 * notesStables separately marks the frames well inside a held note, so that these are also counted
 * apart from starts and changes of note.
 */
#include "MesuresJustesse.h"

#include "Ecoute.h"
#include "Gammes.h"
#include "MesuresTonalite.h"
#include "PhraseDemo.h"

#include <cmath>
#include <cstddef>
#include <utility>

namespace corla::rapports
{

namespace
{

constexpr double toleranceDemiTons = 0.2;

} // namespace

void Justesse::ajouter (const Justesse& j)
{
    stables += j.stables;
    stablesJustes += j.stablesJustes;
    stablesFaux += j.stablesFaux;
    voisees += j.voisees;
    voiseesJustes += j.voiseesJustes;
    voiseesFaux += j.voiseesFaux;
    ecartsStables.insert (ecartsStables.end(), j.ecartsStables.begin(), j.ecartsStables.end());
}

std::vector<ChantEnTonalite> chantsEnTonalite()
{
    std::vector<ChantEnTonalite> chants;
    // Tonic 9 is A, counted in semitones from C, and scale 2 is the minor one, as in the loop
    // below.
    chants.push_back (
        {"demo phrase",
         corla::voix::chanter (corla::demo::phraseDemo(), corla::demo::chanteurDemo(), frequenceJustesse), 9,
         2});
    const Interpretation eparse{"scattered, vibrato +/-30", EPARS, 30.0};
    // Two melodies on six tonics in two modes give 24 performances, 25 with the demo phrase.
    for (const Forme forme : {Forme::Gamme, Forme::FrereJacques})
        for (const double tonique : {45.0, 50.0, 55.0, 60.0, 65.0, 70.0})
            for (const bool mineur : {false, true})
            {
                ChantEnTonalite c;
                c.nom = std::string (forme == Forme::Gamme ? "scale " : "round ") +
                        corla::moteur::NOMS_NOTES[static_cast<int> (tonique) % 12] +
                        (mineur ? " minor" : " major");
                c.rendu = chanterInterpretation (forme, tonique, mineur, eparse);
                // The tonic loses its octave here: 70 becomes 10.
                c.tonique = static_cast<int> (tonique) % 12;
                c.gamme = mineur ? 2 : 1;
                chants.push_back (std::move (c));
            }
    return chants;
}

std::vector<double> notesStables (const corla::voix::Rendu& rendu, double avantS, double apresS)
{
    // Signed, because the start of the window below is negative for the first frames.
    const auto n = static_cast<long> (rendu.hauteurEcrite.size());
    const auto trame = static_cast<long> (rendu.echantillonsParTrame);
    const auto avant = std::lround (avantS * rendu.frequenceHz),
               apres = std::lround (apresS * rendu.frequenceHz);
    std::vector<double> notes (rendu.tramesEcrites.size(), 0.0);
    for (size_t k = 0; k < notes.size(); ++k)
    {
        // At 48 kHz with 0.1 s before and 0.03 s after, frame 20 (samples 9600 to 10079) needs the
        // note held from 4800 to 11519. A window that leaves the performance is not steady.
        const long debut = static_cast<long> (k) * trame - avant,
                   fin = static_cast<long> (k + 1) * trame + apres;
        if (debut < 0 || fin > n || rendu.tramesEcrites[k] <= 0.0)
            continue;
        const float note = rendu.hauteurEcrite[static_cast<size_t> (debut)];
        bool tenue = note > 0.0f;
        // Exact equality is meant: a single sample with another written pitch in the window rules
        // the frame out.
        for (long i = debut; tenue && i < fin; ++i)
            tenue = rendu.hauteurEcrite[static_cast<size_t> (i)] == note;
        notes[k] = tenue ? note : 0.0;
    }
    return notes;
}

Justesse mesurerJustesse (const ChantEnTonalite& chant, const Correcteur& correcteur,
                          corla::moteur::Reglages reglages)
{
    const int masque = corla::moteur::masqueGamme (chant.tonique, chant.gamme);
    // reglages is a copy, so the caller's settings keep their own key. The same mask sets the note
    // switches and judges the result below.
    reglages.tonique = chant.tonique;
    reglages.gamme = chant.gamme;
    reglages.notes = static_cast<uint16_t> (masque);
    const corla::voix::Rendu& r = chant.rendu;
    const Sortie sortie = correcteur (r.signal, r.frequenceHz, reglages);
    const std::vector<double> stables = notesStables (r, 0.1, 0.03);

    Justesse j;
    for (size_t k = 0; k < r.tramesEcrites.size(); ++k)
    {
        const double ecrite = r.tramesEcrites[k];
        if (ecrite <= 0.0)
            continue;
        // The target comes from the written pitch, not from the output, so a corrector that
        // settles firmly on the wrong note is not taken as right.
        const int juste = corla::moteur::notePlusProche (ecrite, masque);
        const double centre = (static_cast<double> (k) + 0.5) * r.echantillonsParTrame + sortie.delai;
        const Entendue e = hauteurEntendue (sortie.signal, centre, r.frequenceHz, juste);
        const int entendue = e.trouvee ? corla::moteur::notePlusProche (e.midi, masque) : -1;
        const bool bonne = e.trouvee && std::abs (e.midi - juste) <= toleranceDemiTons;
        // With E (64) expected in C major, 62.1 is wrong because it sits on D, while 63.5 is
        // neither right nor wrong. The two counts can therefore add up to less than the frames.
        const bool fausse =
            e.trouvee && entendue != juste && std::abs (e.midi - entendue) <= toleranceDemiTons;
        ++j.voisees;
        j.voiseesJustes += bonne;
        j.voiseesFaux += fausse;
        if (stables[k] <= 0.0)
            continue;
        ++j.stables;
        j.stablesJustes += bonne;
        j.stablesFaux += fausse;
        // Signed, positive when sharp. Frames without a pitch add no entry, so the list can be
        // shorter than stables.
        if (e.trouvee)
            j.ecartsStables.push_back (100.0 * (e.midi - juste));
    }
    return j;
}

} // namespace corla::rapports
