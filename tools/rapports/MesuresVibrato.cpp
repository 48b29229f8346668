/*
 * Sings scores with the synthetic voice, corrects them at Retune Speed 0 and reduces each to one
 * number. corrigerVibrato yields two aligned tracks, which partDeplacees and tempsDInstallation
 * read; partBasculees sings and corrects by itself, through the corrector it is given, and listens
 * to the audio instead. Both shares leave out the start of each written note, so they describe
 * held pitch and not the transition.
 */
#include "MesuresVibrato.h"

#include "Ecoute.h"

#include <cmath>
#include <cstddef>

namespace corla::rapports
{

Cibles corrigerVibrato (const corla::voix::Partition& partition, float vibrato)
{
    const corla::voix::Rendu rendu = corla::voix::chanter (partition, corla::voix::Voix(), frequenceVibrato);
    corla::moteur::Reglages r;
    r.vitesseMs = 0.0f;
    r.vibratoPourcent = vibrato;
    const Correction correction = corrigerMono (rendu.signal, frequenceVibrato, r);
    const auto delai = static_cast<std::ptrdiff_t> (correction.delai);
    Cibles c;
    // The note published at sample i + delai belongs to input sample i: with a delay of 100,
    // cible[0] is note[100] and pairs with hauteurEcrite[0].
    c.cible.assign (correction.note.begin() + delai, correction.note.end());
    c.ecrite.assign (rendu.hauteurEcrite.begin(), rendu.hauteurEcrite.end() - delai);
    return c;
}

corla::voix::Partition notesTenues (double profondeurCents, double hz)
{
    return corla::voix::Partition()
        .vibrato (hz, profondeurCents)
        .note (57, 1.2)
        .note (60, 1.2)
        .note (64, 1.2)
        .note (62, 1.2);
}

corla::voix::Partition notesTenuesErrantes (double profondeurCents, double hz, double decalageCents)
{
    corla::voix::Partition p;
    int k = 0;
    // Eight stretches of 0.15 s keep each note at 1.2 s. k runs on across notes, so the wander
    // does not restart with them: around 5.5 Hz, k = 1 gives 5.5 * (1 + 0.15 * 0.675), about 6.06
    // Hz.
    for (const double note : {57.0, 60.0, 64.0, 62.0})
        for (int i = 0; i < 8; ++i, ++k)
            p.vibrato (hz * (1.0 + 0.15 * std::sin (2.4 * k)), profondeurCents)
                .note (note + decalageCents / 100.0, 0.15);
    return p;
}

double partBasculees (const corla::voix::Partition& partition, const Correcteur& correcteur, float vibrato)
{
    const corla::voix::Rendu rendu = corla::voix::chanter (partition, corla::voix::Voix(), frequenceVibrato);
    corla::moteur::Reglages r;
    r.vitesseMs = 0.0f;
    r.vibratoPourcent = vibrato;
    const Sortie sortie = correcteur (rendu.signal, frequenceVibrato, r);
    const auto trame = static_cast<size_t> (0.01 * frequenceVibrato);
    const auto installation = static_cast<size_t> (0.15 * frequenceVibrato);
    int total = 0, basculees = 0;
    size_t debutNote = 0;
    for (size_t i = 0; i + trame <= rendu.hauteurEcrite.size(); i += trame)
    {
        const float ecrite = rendu.hauteurEcrite[i];
        if (i > 0 && ecrite != rendu.hauteurEcrite[i - trame])
            debutNote = i;
        if (ecrite <= 0.0f || i < debutNote + installation)
            continue;
        const double note = std::round (ecrite);
        const Entendue e = hauteurEntendue (sortie.signal, static_cast<double> (i + trame / 2 + sortie.delai),
                                            frequenceVibrato, note);
        ++total;
        // A written 57.2 rounds to 57: heard at 58.1 it counts, at 57.5 it does not. A frame with
        // no pitch found stays in the total as not flipped.
        basculees += e.trouvee && std::abs (std::abs (e.midi - note) - 1.0) <= 0.2;
    }
    // With no frame to judge, the worst share is returned, so an empty measurement can't pass for
    // a perfect one.
    return total > 0 ? static_cast<double> (basculees) / total : 1.0;
}

double partDeplacees (const Cibles& c)
{
    const auto trame = static_cast<size_t> (0.01 * frequenceVibrato);
    const auto installation = static_cast<size_t> (0.15 * frequenceVibrato);
    int total = 0, deplacees = 0;
    size_t debutNote = 0;
    for (size_t i = 0; i + trame <= c.ecrite.size(); i += trame)
    {
        if (i > 0 && c.ecrite[i] != c.ecrite[i - trame])
            debutNote = i;
        if (c.ecrite[i] <= 0.0f || i < debutNote + installation)
            continue;
        const float cible = c.cible[i + trame / 2];
        if (cible <= 0.0f)
            continue;
        ++total;
        // Exact comparison: a score sung off the notes needs its written pitch rounded by the
        // caller first, or every frame counts as moved.
        deplacees += cible != c.ecrite[i];
    }
    return total > 0 ? static_cast<double> (deplacees) / total : 1.0;
}

double tempsDInstallation (const Cibles& c, double instantS, float nouvelle)
{
    const auto debut = static_cast<size_t> (instantS * frequenceVibrato);
    size_t dernierAutre = debut;
    // Keeps the last sample on another note, so a target that arrives and then falls back is timed
    // to its final arrival. From sample 38400, a last other note at 40799 gives 2400 samples, 50
    // ms. Samples without a target are passed over.
    for (size_t i = debut; i < c.ecrite.size(); ++i)
        if (c.cible[i] > 0.0f && c.cible[i] != nouvelle)
            dernierAutre = i;
    return static_cast<double> (dernierAutre + 1 - debut) / frequenceVibrato;
}

} // namespace corla::rapports
