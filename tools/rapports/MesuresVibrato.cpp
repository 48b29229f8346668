#include "MesuresVibrato.h"

#include "Correction.h"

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
        deplacees += cible != c.ecrite[i];
    }
    return total > 0 ? static_cast<double> (deplacees) / total : 1.0;
}

double tempsDInstallation (const Cibles& c, double instantS, float nouvelle)
{
    const auto debut = static_cast<size_t> (instantS * frequenceVibrato);
    size_t dernierAutre = debut;
    for (size_t i = debut; i < c.ecrite.size(); ++i)
        if (c.cible[i] > 0.0f && c.cible[i] != nouvelle)
            dernierAutre = i;
    return static_cast<double> (dernierAutre + 1 - debut) / frequenceVibrato;
}

} // namespace corla::rapports
