/*
 * Links parameters to their ids once, gathers their values into a plain snapshot on demand, and
 * converts that snapshot into the engine's settings. Values pass from the parameter tree through
 * lire to reglages, which does the rounding and clamping. The links are built from pointers to
 * objects the tree owns, so the tree must outlive them.
 */
#include "Instantane.h"

#include "Parametres.h"

#include <cmath>

namespace corla
{

namespace
{

// Nearest tenth, halves away from zero: 0.26 becomes 2.6, then 3, then about 0.3.
float dixiemes (float x)
{
    return std::round (x / 0.1f) * 0.1f;
}

template <typename Type>
LiensParametres::Lien<Type> lien (juce::AudioProcessorValueTreeState& arbre, const juce::String& id)
{
    // The cast gives null for an unknown id as well as for a parameter of another type; the
    // assertion stops on both, in debug builds only.
    auto* parametre = dynamic_cast<Type*> (arbre.getParameter (id));
    jassert (parametre != nullptr);
    return {parametre, arbre.getRawParameterValue (id)};
}

} // namespace

moteur::Reglages Instantane::reglages() const noexcept
{
    moteur::Reglages r;
    r.tonique = juce::jlimit (0, 11, indiceDe (tonique));
    r.gamme = juce::jlimit (0, 9, indiceDe (gamme));
    // Bit i stands for notes[i]: with only 0, 4 and 7 on, the mask is 1 + 16 + 128 = 145.
    uint16_t masque = 0;
    for (size_t i = 0; i < notes.size(); ++i)
        if (notes[i] > 0.5f)
            masque = static_cast<uint16_t> (masque | (1u << i));
    r.notes = masque;
    r.vitesseMs = std::round (vitesseMs);
    r.humanizePourcent = std::round (humanizePourcent);
    r.vibratoPourcent = std::round (vibratoPourcent);
    r.formantDemiTons = dixiemes (formantDemiTons);
    r.preserver = preserver > 0.5f;
    r.transposeDemiTons = std::round (transposeDemiTons);
    r.mixPourcent = std::round (mixPourcent);
    r.sortieDb = dixiemes (sortieDb);
    // Clamping comes before the comparison, so an index above 1 still counts as 1.
    r.notesMidi = juce::jlimit (0, 1, indiceDe (sourceNotes)) == 1;
    r.canalMidi = juce::jlimit (0, 16, indiceDe (canalMidi));
    r.bendPlageDemiTons = std::round (bendPlageDemiTons);
    r.referenceHz = dixiemes (referenceHz);
    return r;
}

LiensParametres::LiensParametres (juce::AudioProcessorValueTreeState& arbre)
    : tonique (lien<juce::AudioParameterChoice> (arbre, "tonique")),
      gamme (lien<juce::AudioParameterChoice> (arbre, "gamme")),
      vitesse (lien<juce::AudioParameterFloat> (arbre, "vitesse")),
      humanize (lien<juce::AudioParameterFloat> (arbre, "humanize")),
      vibrato (lien<juce::AudioParameterFloat> (arbre, "vibrato")),
      formant (lien<juce::AudioParameterFloat> (arbre, "formant")),
      preserver (lien<juce::AudioParameterBool> (arbre, "preserver")),
      transpose (lien<juce::AudioParameterFloat> (arbre, "transpose")),
      mix (lien<juce::AudioParameterFloat> (arbre, "mix")),
      sortie (lien<juce::AudioParameterFloat> (arbre, "sortie")),
      sourceNotes (lien<juce::AudioParameterChoice> (arbre, "sourceNotes")),
      canalMidi (lien<juce::AudioParameterInt> (arbre, "canalMidi")),
      bend (lien<juce::AudioParameterFloat> (arbre, "bend")),
      reference (lien<juce::AudioParameterFloat> (arbre, "reference"))
{
    for (int i = 0; i < 12; ++i)
        notes[static_cast<size_t> (i)] = lien<juce::AudioParameterBool> (arbre, idNote (i));
}

// The values are read one after another, not as a unit: a parameter changed during the call may
// show its new value beside older ones.
Instantane LiensParametres::lire() const noexcept
{
    Instantane v;
    v.tonique = tonique.lire();
    v.gamme = gamme.lire();
    v.vitesseMs = vitesse.lire();
    v.humanizePourcent = humanize.lire();
    v.vibratoPourcent = vibrato.lire();
    v.formantDemiTons = formant.lire();
    v.preserver = preserver.lire();
    v.transposeDemiTons = transpose.lire();
    v.mixPourcent = mix.lire();
    v.sortieDb = sortie.lire();
    for (size_t i = 0; i < notes.size(); ++i)
        v.notes[i] = notes[i].lire();
    v.sourceNotes = sourceNotes.lire();
    v.canalMidi = canalMidi.lire();
    v.bendPlageDemiTons = bend.lire();
    v.referenceHz = reference.lire();
    return v;
}

// Same bit order and threshold as the mask in reglages, but read from the live parameters, so it
// can differ from a snapshot taken earlier.
int LiensParametres::masqueInterrupteurs() const noexcept
{
    int masque = 0;
    for (size_t i = 0; i < notes.size(); ++i)
        if (notes[i].lire() > 0.5f)
            masque |= 1 << i;
    return masque;
}

} // namespace corla
