/*
 * Sings one held note, corrects it and compares three pitch readings with the note asked for.
 * corrigerNote makes the voice and its correction; lireNote passes the detected pitches of both
 * signals, and the pitch the engine publishes, to a Decompte as distances in cents.
 */
#include "MesuresOctaves.h"

#include "Correction.h"

#include <cmath>
#include <cstdint>
#include <utility>

namespace corla::rapports
{

const char* const VOYELLES[5] = {"a", "e", "i", "o", "ou"};

void Decompte::compter (double cents)
{
    // Recorded before the count goes up, so it is an index from 0: an octave error on the third
    // voiced frame gives 2.
    if (std::abs (cents) >= 600.0)
        derniereOctave = voisees;
    ++voisees;
    if (cents >= 600.0)
        ++octaveHaut;
    else if (cents <= -600.0)
        ++octaveBas;
    else if (std::abs (cents) > 50.0)
        ++faux;
}

// derniereOctave is left out: a position within one reading has no meaning in a sum of several.
void Decompte::ajouter (const Decompte& d)
{
    voisees += d.voisees;
    octaveHaut += d.octaveHaut;
    octaveBas += d.octaveBas;
    faux += d.faux;
}

namespace
{

// Every voiced frame of a fresh detector over x from sample `debut` on, against the held note `midi`.
Decompte lire (const std::vector<float>& x, double midi, size_t debut)
{
    Decompte d;
    for (const double h : hauteursDetectees (x, frequenceOctaves, debut))
        d.compter (100.0 * (h - midi));
    return d;
}

} // namespace

NoteCorrigee corrigerNote (bool femme, corla::voix::Voyelle voyelle, int midi)
{
    corla::voix::Voix v;
    v.facteurFormants = femme ? 1.15 : 1.0;
    // Singer, vowel and note each enter the seed, so notes below 100 get distinct ones: a female
    // 60 adds 160 to the vowel's thousands.
    v.graine = static_cast<uint64_t> (midi + 100 * femme + 1000 * static_cast<int> (voyelle));
    NoteCorrigee note;
    note.voix =
        corla::voix::chanter (corla::voix::Partition().vibrato (5.5, 15.0).voyelle (voyelle).note (midi, 0.6),
                              v, frequenceOctaves)
            .signal;
    corla::moteur::Reglages r;
    r.vitesseMs = 0.0f;
    Correction c = corrigerMono (note.voix, frequenceOctaves, r);
    note.sortie = std::move (c.sortie);
    note.entree = std::move (c.entree);
    return note;
}

Note lireNote (bool femme, corla::voix::Voyelle voyelle, int midi, double debutSortieS)
{
    const NoteCorrigee n = corrigerNote (femme, voyelle, midi);
    // The engine's own reading of its input, as it publishes it, every 2 ms.
    Decompte publiee;
    // One value in 96 at 48 kHz. Values of 0 or less are not pitches and are passed over.
    for (size_t i = 0; i < n.entree.size(); i += static_cast<size_t> (0.002 * frequenceOctaves))
        if (n.entree[i] > 0.0f)
            publiee.compter (100.0 * (n.entree[i] - midi));
    return {lire (n.voix, midi, 0),
            lire (n.sortie, midi, static_cast<size_t> (debutSortieS * frequenceOctaves)), publiee};
}

} // namespace corla::rapports
