/*
 * Builds the list of parameter IDs, turns values into display text and writes values to
 * parameters. Both integer texts share one rounding helper, and the raw setter ends in the
 * normalised one, so either way the host sees the same gesture.
 */
#include "Parametres.h"

#include <cmath>

namespace corla
{

namespace
{
// A host may hand a parameter NaN or an infinity, which no integer stands for (converting one is
// undefined): the text then reads 0, as the engine's settings do.
int arrondiPair (float valeur)
{
    return std::isfinite (valeur) ? static_cast<int> (std::nearbyint (valeur)) : 0;
}
} // namespace

juce::String idNote (int classe)
{
    return "n" + juce::String (classe);
}

juce::StringArray tousLesIds()
{
    juce::StringArray ids{"tonique", "gamme",     "vitesse",   "humanize", "vibrato",
                          "formant", "preserver", "transpose", "mix",      "sortie"};
    // These take indices 10 to 21, so the four IDs added next sit at 22 to 25.
    for (int i = 0; i < 12; ++i)
        ids.add (idNote (i));
    ids.addArray ({"sourceNotes", "canalMidi", "bend", "reference"});
    return ids;
}

juce::String texteEntier (float valeur)
{
    return juce::String (arrondiPair (valeur));
}

juce::String texteEntierSigne (float valeur)
{
    const int n = arrondiPair (valeur);
    // The sign is chosen after rounding: 0.4 reads "0", not "+0".
    return (n > 0 ? "+" : "") + juce::String (n);
}

juce::String texteDixiemeSigne (float valeur)
{
    return (valeur > 0.04f ? "+" : "") + juce::String (valeur, 1);
}

juce::String texteDixieme (float valeur)
{
    return juce::String (valeur, 1);
}

juce::String texteCanal (int canal)
{
    // Negative numbers read "Any" too.
    return canal <= 0 ? "Any" : juce::String (canal);
}

void reglerNormalise (juce::RangedAudioParameter& parametre, float normalisee)
{
    parametre.beginChangeGesture();
    parametre.setValueNotifyingHost (normalisee);
    parametre.endChangeGesture();
}

void reglerBrut (juce::RangedAudioParameter& parametre, float brut)
{
    const auto& plage = parametre.getNormalisableRange();
    // Clamped in the parameter's own units first, then converted to the 0 to 1 value the host call
    // takes.
    reglerNormalise (parametre, parametre.convertTo0to1 (juce::jlimit (plage.start, plage.end, brut)));
}

} // namespace corla
