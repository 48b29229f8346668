/*
 * Runs a whole mono signal through a fresh engine or a fresh detector and gathers the results, so
 * that no state passes from one call to the next.
 */
#include "Correction.h"

#include "Detecteur.h"
#include "Hauteur.h"
#include "Moteur.h"

#include <algorithm>
#include <utility>

namespace corla::rapports
{

Correction corrigerMono (const std::vector<float>& x, double frequence,
                         const corla::moteur::Reglages& reglages)
{
    corla::moteur::Moteur moteur;
    moteur.preparer (frequence, 1);
    Correction c;
    const size_t n = x.size();
    c.sortie = x;
    c.entree.resize (n);
    c.hauteurSortie.resize (n);
    c.note.resize (n);
    for (size_t i = 0; i < n; i += corla::moteur::Moteur::tailleMorceau)
    {
        // The engine works in place on the copy in `sortie`, and the pitch arrays are handed over
        // at the same offset; the last chunk takes only the samples left.
        float* canal = c.sortie.data() + i;
        const int nb = static_cast<int> (std::min<size_t> (corla::moteur::Moteur::tailleMorceau, n - i));
        moteur.traiter (&canal, 1, nb, reglages, c.entree.data() + i, c.hauteurSortie.data() + i,
                        c.note.data() + i);
    }
    c.delai = moteur.delai();
    return c;
}

Sortie sortieDeCorla (const std::vector<float>& x, double frequence, const corla::moteur::Reglages& reglages)
{
    Correction c = corrigerMono (x, frequence, reglages);
    return {std::move (c.sortie), c.delai};
}

std::vector<double> hauteursDetectees (const std::vector<float>& x, double frequence, size_t debut)
{
    corla::moteur::Detecteur d;
    d.preparer (frequence);
    std::vector<double> hauteurs;
    // The detector has to be fed the samples before `debut` as well, so pousser comes first in the
    // test; readings from that part are not kept.
    for (size_t i = 0; i < x.size(); ++i)
        if (d.pousser (x[i]) && i >= debut && d.estVoise())
            hauteurs.push_back (corla::moteur::midiDeFrequence (frequence / d.periodeTrouvee()));
    return hauteurs;
}

} // namespace corla::rapports
