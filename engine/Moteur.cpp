#include "Moteur.h"

#include "Calcul.h"

#include <algorithm>
#include <cmath>

namespace corla::moteur
{

namespace
{

// The engine works this far behind the input, so that the grains can read a little ahead of the point
// they replay; the latency reported to the host, seconds.
constexpr double latenceS = 0.01;
constexpr double frequenceParDefautHz = 48000.0;

} // namespace

void Moteur::preparer (double f, int canaux)
{
    frequenceHz = f > 0.0 ? f : frequenceParDefautHz;
    nbCanaux = canaux >= 2 ? 2 : 1;
    latenceEchantillons = static_cast<int32_t> (std::lround (latenceS * frequenceHz));

    entree.preparer (frequenceHz, nbCanaux, latenceEchantillons);
    // The grains read back at most about 0.1 s from the sample they render, less than three quarters of
    // the ring at any rate: the last quarter holds the samples stored but not rendered yet.
    differeMaxEchantillons = std::min (tailleMorceau, entree.taille() / 4);

    detecteur.preparer (frequenceHz);
    suiviMarques.preparer (frequenceHz);
    trajectoire = Trajectoire{};
    clavier.relacher();
    jeux.repartir ({});
    canalSuivi = 0;
    notesChantees.preparer (frequenceHz);
    ordonnanceur.preparer (frequenceHz, latenceEchantillons);
    rendu.preparer (frequenceHz, latenceEchantillons);
}

void Moteur::recevoirMidi (int32_t position, const uint8_t* octets, int32_t taille, int32_t canal) noexcept
{
    clavier.recevoir (octets, taille);
    canalSuivi = canal;
    jeux.poser (entree.ecrits() + std::max (position, 0), clavier.jeu (canal));
}

void Moteur::Publication::etaler (float* entree, float* sortie, float* note) const noexcept
{
    for (int32_t r = 0, i = 0; r < nb; ++r)
    {
        const Serie& s = series[static_cast<size_t> (r)];
        std::fill (entree + i, entree + s.fin, s.entree);
        std::fill (sortie + i, sortie + s.fin, s.sortie);
        std::fill (note + i, note + s.fin, s.note);
        i = s.fin;
    }
}

bool Moteur::traiter (float* const* canaux, int nbCanauxBloc, int nbEchantillons, const Reglages& reglages,
                      float* hauteursEntree, float* hauteursSortie, float* notes) noexcept
{
    if (!traiter (canaux, nbCanauxBloc, nbEchantillons, reglages, publiees))
        return false;
    publiees.etaler (hauteursEntree, hauteursSortie, notes);
    return true;
}

bool Moteur::traiter (float* const* canaux, int nbCanauxBloc, int nbEchantillons, const Reglages& reglages,
                      Publication& publication) noexcept
{
    const int c = std::min (nbCanaux, nbCanauxBloc);
    if (c < 1 || !entree.estPreparee())
        return false;
    publication.nb = publication.nbNotes = 0;
    if (!reglages.notesSortantes)
        notesChantees.oublier();
    if (reglages.canalMidi != canalSuivi)
    {
        canalSuivi = reglages.canalMidi;
        jeux.poser (entree.ecrits(), clavier.jeu (canalSuivi));
    }

    rendu.commencerMorceau (reglages);
    const int64_t debutMorceau = entree.ecrits();
    const int cStockes = entree.canauxAStocker (canaux, c, nbEchantillons);
    // Samples before `rendus` have their output; the grains change only at a grain boundary, so the
    // samples up to one are rendered together just before it.
    int64_t rendus = entree.ecrits();
    const auto rendreJusqua = [&] (int64_t fin)
    {
        rendu.rendre (ordonnanceur.emplacements(), entree, canaux, cStockes,
                      static_cast<int> (rendus - debutMorceau), rendus, static_cast<int> (fin - rendus));
        rendus = fin;
    };

    const auto publier = [&] (int32_t fin)
    {
        const Ordonnanceur::Publiees& p = ordonnanceur.publiees();
        publication.ajouter (fin, p.entree, p.sortie, p.note);
    };

    // The three low-pass recursions (the mono filter and the detector's two sections) run on copies
    // whose states stay in registers over each run of samples.
    Biquad passeBas = entree.passeBas();
    FiltreAntiRepliement antiRepliement = detecteur.filtreAntiRepliement();
    for (int i = 0; i < nbEchantillons;)
    {
        // Up to the next sample that may end a frame, run the mark search or reach a grain boundary,
        // the samples are only stored and filtered, in one pass with that sample, and the published
        // values stay.
        const int64_t libres = echantillonsSansEvenement (rendus);
        const bool evenement = libres < nbEchantillons - i;
        const int nb = evenement ? static_cast<int> (libres) + 1 : nbEchantillons - i;
        entree.stocker (canaux, c, cStockes, i, nb, passeBas, antiRepliement);
        const int sansEvenement = evenement ? nb - 1 : nb;
        detecteur.pousserBloc (entree.morceauMono() + i, entree.morceauFiltre() + i, sansEvenement);
        i += sansEvenement;
        if (sansEvenement > 0)
            publier (i);
        if (!evenement)
            break;

        const bool trameFinie = detecteur.pousserFiltre (entree.morceauMono()[i], entree.morceauFiltre()[i]);
        suiviMarques.suivre (trameFinie, detecteur, entree);
        const int64_t tNow = entree.ecrits() - 1;
        if (static_cast<double> (tNow) >= ordonnanceur.prochaineFrontiere())
        {
            rendreJusqua (tNow);
            ordonnanceur.planifier (tNow, detecteur.estVoise(), reglages, suiviMarques, trajectoire, jeux);
            if (reglages.notesSortantes)
                sortirNotes (tNow, debutMorceau, publication);
        }
        else if (tNow - rendus >= differeMaxEchantillons)
            rendreJusqua (tNow);

        ++i;
        publier (i);
    }
    entree.passeBas() = passeBas;
    detecteur.filtreAntiRepliement() = antiRepliement;
    rendreJusqua (entree.ecrits());
    return true;
}

void Moteur::sortirNotes (int64_t tNow, int64_t debutMorceau, Publication& publication) noexcept
{
    const Ordonnanceur::Publiees& p = ordonnanceur.publiees();
    // A note starts only with room left for it and the note-offs that may follow within the chunk.
    const bool place = publication.nbNotes + 3 <= Publication::nbNotesMax;
    const NotesChantees::Decision d =
        notesChantees.suivre (tNow, p.entendue, p.entree, p.note, entree, place);
    for (int32_t k = 0; k < d.nb; ++k)
        publication.notes[static_cast<size_t> (publication.nbNotes++)] = {
            static_cast<int32_t> (d.messages[k].instant - debutMorceau), d.messages[k].numero,
            d.messages[k].velocite};
}

int64_t Moteur::echantillonsSansEvenement (int64_t rendus) const noexcept
{
    const int64_t ecrits = entree.ecrits();
    int64_t libres = std::max<int64_t> (
        0, std::min (detecteur.poussesSansTrame(), rendus + differeMaxEchantillons - ecrits));
    libres = std::min (libres, suiviMarques.echantillonsSansRecherche (ecrits));
    // Sample ecrits + j reaches the centre when it is at least ceil (temps).
    const double temps = ordonnanceur.prochaineFrontiere();
    if (temps <= static_cast<double> (ecrits))
        return 0;
    if (temps < static_cast<double> (ecrits + libres))
        libres = calcul::plafond (temps) - ecrits;
    return libres;
}

} // namespace corla::moteur
