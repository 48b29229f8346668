/*
 * Measures what a constant or a slow sine added to a sung phrase changes in a corrector's result.
 * The clean and the altered phrase go through the same corrector with the same settings, so the
 * clean output serves as the reference. One measure compares the pitches heard in the two outputs,
 * the other subtracts the outputs to isolate what became of the added sound. Both signals must
 * start at the same sample and run at frequenceDc.
 */
#include "MesuresDc.h"

#include "Biquad.h"
#include "Ecoute.h"
#include "PhraseDemo.h"

#include <algorithm>
#include <cmath>

namespace corla::rapports
{

corla::voix::Rendu phraseDemo()
{
    return corla::voix::chanter (corla::demo::phraseDemo(), corla::demo::chanteurDemo(), frequenceDc);
}

std::vector<float> avecDecalage (const std::vector<float>& x, float decalage)
{
    std::vector<float> y (x);
    for (float& v : y)
        v += decalage;
    return y;
}

std::vector<float> avecGrondement (const std::vector<float>& x, double hz, double crete)
{
    std::vector<float> y (x);
    // The sine starts at zero on the first sample; at 10 Hz its period is 4800 samples. The phase
    // is computed in double so that it stays accurate late in the signal.
    for (size_t i = 0; i < y.size(); ++i)
        y[i] += static_cast<float> (
            crete * std::sin (6.283185307179586 * hz * static_cast<double> (i) / frequenceDc));
    return y;
}

Transposition mesurerTransposition (const corla::voix::Rendu& propre, const std::vector<float>& x,
                                    const Correcteur& correcteur)
{
    corla::moteur::Reglages r;
    r.transposeDemiTons = 3.0f;
    const Sortie sortiePropre = correcteur (propre.signal, frequenceDc, r);
    const Sortie sortie = correcteur (x, frequenceDc, r);
    Transposition t;
    for (size_t k = 0; k < propre.tramesEcrites.size(); ++k)
    {
        if (propre.tramesEcrites[k] <= 0.0)
            continue;
        // The written pitch is rounded before the shift, since the correction snaps it to a note
        // first: 57.3 is expected at 60, not at 60.3.
        const double note = std::round (propre.tramesEcrites[k]) + 3.0;
        // Middle of the frame: with 480 samples a frame, frame 2 is heard around sample 1200.
        const double centre = (static_cast<double> (k) + 0.5) * propre.echantillonsParTrame;
        const auto juste = [&] (const Sortie& s)
        {
            const Entendue e = hauteurEntendue (s.signal, centre + s.delai, frequenceDc, note);
            return e.trouvee && std::abs (e.midi - note) <= 0.2;
        };
        ++t.voisees;
        const bool justePropre = juste (sortiePropre);
        t.justesPropres += justePropre;
        // The altered output is judged only where the clean one is right, so justes cannot exceed
        // justesPropres and the corrector's own errors are not blamed on the added sound.
        t.justes += justePropre && juste (sortie);
    }
    return t;
}

double ecartDeLAjout (const corla::voix::Rendu& propre, const std::vector<float>& x,
                      const Correcteur& correcteur, float transposeDemiTons)
{
    corla::moteur::Reglages r;
    r.transposeDemiTons = transposeDemiTons;
    const Sortie sortie = correcteur (x, frequenceDc, r);
    const Sortie sortiePropre = correcteur (propre.signal, frequenceDc, r);
    // The added sound as it comes out (the output less the clean phrase's), against the added sound
    // itself: both below 20 Hz, where the voice (70 Hz and up) has next to nothing, through a low-pass run
    // forwards then backwards so that neither is delayed.
    const auto grave = [] (std::vector<double> v)
    {
        corla::moteur::Biquad b;
        b.reglerPasseBas (std::tan (3.141592653589793 * 20.0 / frequenceDc), 0.70710678);
        for (double& e : v)
            e = b.filtrer (e);
        // The backward pass starts from rest; otherwise it would carry over what the forward pass
        // left in the filter.
        b.s1 = b.s2 = 0.0;
        for (auto e = v.rbegin(); e != v.rend(); ++e)
            *e = b.filtrer (*e);
        return v;
    };
    const auto delai = static_cast<size_t> (sortie.delai);
    std::vector<double> ajoutSorti (x.size()), ajoutEntre (x.size());
    double crete = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        // Both outputs are read at the same delayed index, which brings their difference back to
        // input time. Past the end of the output it is taken as zero.
        ajoutSorti[i] = i + delai < sortie.signal.size()
                            ? static_cast<double> (sortie.signal[i + delai]) - sortiePropre.signal[i + delai]
                            : 0.0;
        ajoutEntre[i] = static_cast<double> (x[i]) - propre.signal[i];
        // The peak is taken before the low-pass, so the result is relative to the sound as it was
        // added.
        crete = std::max (crete, std::abs (ajoutEntre[i]));
    }
    ajoutSorti = grave (std::move (ajoutSorti));
    ajoutEntre = grave (std::move (ajoutEntre));
    // Away from the ends, where the filter starts and the output runs out.
    const auto bord = static_cast<size_t> (0.2 * frequenceDc);
    double ecart = 0.0;
    // The floor of 1e-9 avoids a division by zero when x is the clean phrase itself. Adding bord
    // to i, instead of subtracting it from the size, keeps a short signal from wrapping around.
    for (size_t i = bord; i + bord < x.size(); ++i)
        ecart = std::max (ecart, std::abs (ajoutSorti[i] - ajoutEntre[i]) / std::max (crete, 1e-9));
    return ecart;
}

corla::moteur::Tonalite tonaliteDe (const std::vector<float>& x)
{
    return corla::moteur::tonaliteDe (corla::moteur::histogrammeDe (x.data(), x.size(), frequenceDc));
}

} // namespace corla::rapports
