/*
 * Turns captured audio into a musical key, then into one of two outputs: parameter values for Auto
 * to apply, or an analysis object for the leader. Both paths mix the audio to one channel, build a
 * pitch histogram from it and search that histogram for a key. Nothing is kept between calls, so
 * each measurement depends only on its arguments. The two outputs share one confidence threshold,
 * so they agree on when a key counts as sure.
 */
#include "Mesures.h"

#include "Gammes.h"
#include "Objet.h"
#include "Parametres.h"

#include <cmath>

namespace corla
{

namespace
{

// The threshold is inclusive: exactly 0.55 is already sure.
constexpr double confianceSure = 0.55;
constexpr float vitesseProposee = 50.0f;

// These values go both to masqueGamme and, as raw values, to the "gamme" parameter, so they must
// stay equal to the positions of those scales in its choice list.
enum Gamme
{
    chromatique = 0,
    majeure = 1,
    mineure = 2
};

} // namespace

std::vector<float> monoDe (const juce::AudioBuffer<float>& audio)
{
    const int n = audio.getNumSamples();
    // Returns before any channel pointer is taken, so an empty capture gives an empty vector.
    if (audio.getNumChannels() < 1 || n < 1)
        return {};
    const float* gauche = audio.getReadPointer (0);
    std::vector<float> mono (gauche, gauche + n);
    if (audio.getNumChannels() >= 2)
    {
        const float* droite = audio.getReadPointer (1);
        // The mean keeps a centred voice at its level and cannot exceed the louder channel: 0.8
        // and 0.4 give 0.6.
        for (int i = 0; i < n; ++i)
            mono[static_cast<size_t> (i)] = 0.5f * (mono[static_cast<size_t> (i)] + droite[i]);
    }
    return mono;
}

corla::moteur::Histogramme histogrammeDe (const juce::AudioBuffer<float>& audio, double frequence)
{
    const std::vector<float> mono = monoDe (audio);
    return corla::moteur::histogrammeDe (mono.data(), mono.size(), frequence);
}

corla::moteur::Tonalite tonaliteDe (const juce::AudioBuffer<float>& audio, double frequence,
                                    double grilleDemiTons)
{
    return corla::moteur::tonaliteDe (histogrammeDe (audio, frequence), grilleDemiTons);
}

corla::autoreglage::Resultat resultatDe (const corla::moteur::Tonalite& tonalite)
{
    // Only the error text is filled in here; the list of settings stays empty, so there is nothing
    // to apply.
    if (!tonalite.trouvee)
    {
        corla::autoreglage::Resultat r;
        r.erreur = juce::String::fromUTF8 (
            "je n'ai pas assez entendu chanter : lance un passage où la voix tient des notes");
        return r;
    }

    const int tonique = juce::jlimit (0, 11, static_cast<int> (tonalite.tonique));
    const bool sure = tonalite.confiance >= confianceSure;
    const int gamme = !sure ? chromatique : (tonalite.mineur ? mineure : majeure);
    const int masque = corla::moteur::masqueGamme (tonique, gamme);
    // Rounded for display only. A confidence of 0.546 is shown as 55 % yet still takes the
    // uncertain branch, because the test uses the unrounded value.
    const juce::String pourcentage (static_cast<int> (std::lround (100.0 * tonalite.confiance)));
    const juce::String nom (corla::moteur::nomTonalite (tonalite));

    corla::autoreglage::Resultat r;
    r.reglages.emplace_back ("tonique", static_cast<float> (tonique));
    r.reglages.emplace_back ("gamme", static_cast<float> (gamme));
    for (int i = 0; i < 12; ++i)
        r.reglages.emplace_back (corla::idNote (i), (masque >> i) & 1 ? 1.0f : 0.0f);
    r.reglages.emplace_back ("vitesse", vitesseProposee);

    const juce::String vitesse = juce::String::fromUTF8 (" · Retune Speed ") +
                                 juce::String (static_cast<int> (vitesseProposee)) + " ms";
    if (sure)
        r.message = juce::String::fromUTF8 ("Tonalité trouvée : ") + nom + " (confiance " + pourcentage +
                    " %)" + vitesse;
    else
        r.message = juce::String::fromUTF8 ("Tonalité incertaine (confiance ") + pourcentage +
                    juce::String::fromUTF8 (" %, peut-être ") + nom + ") : je propose Chromatic" + vitesse;
    return r;
}

corla::autoreglage::Resultat mesurerTonalite (const juce::AudioBuffer<float>& audio, double frequence,
                                              double grilleDemiTons)
{
    return resultatDe (tonaliteDe (audio, frequence, grilleDemiTons));
}

juce::var mesurerPourMix (const juce::AudioBuffer<float>& audio, double frequence, double grilleDemiTons)
{
    const corla::moteur::Histogramme h = histogrammeDe (audio, frequence);
    const corla::moteur::Tonalite tonalite = corla::moteur::tonaliteDe (h, grilleDemiTons);

    juce::Array<juce::var> histogramme;
    // 120 bins plus the three totals appended after them. The array has no labels, so a reader
    // finds each value by its position and the order must not change.
    histogramme.ensureStorageAllocated (123);
    for (const double c : h.cases)
        histogramme.add (c);
    histogramme.add (h.sommeCos);
    histogramme.add (h.sommeSin);
    histogramme.add (h.dureeVoisee);

    // Without a key the name is empty, the confidence 0 and "sure" false, while the histogram and
    // voiced seconds are still sent.
    return corla::objet ({{"histogramme", histogramme},
                          {"secondes", h.dureeVoisee},
                          {"tonalite", tonalite.trouvee ? juce::String (corla::moteur::nomTonalite (tonalite))
                                                        : juce::String()},
                          {"confiance", tonalite.trouvee ? tonalite.confiance : 0.0},
                          {"sure", tonalite.trouvee && tonalite.confiance >= confianceSure}});
}

} // namespace corla
