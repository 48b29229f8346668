/*
 * Connects the leader's requests to the processor's parameters through three callbacks stored in
 * the member. One builds a fresh list of the parameters at each call; the other two look a
 * parameter up by ID and set it, from a normalised or a raw value. The callbacks hold the tree by
 * reference.
 */
#include "Pont.h"

#include "Objet.h"
#include "Parametres.h"

namespace corla
{

namespace
{

juce::var listeDe (juce::AudioProcessor& processeur)
{
    juce::Array<juce::var> liste;
    for (auto* p : processeur.getParameters())
    {
        auto* parametre = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (parametre == nullptr)
            continue;
        // Read once, so that "valeur" and "brut" describe the same setting: for Mix, 0.5 goes out
        // with 50.
        const float valeur = parametre->getValue();
        auto texte = parametre->getCurrentValueAsText();
        const auto unite = parametre->getLabel();
        // Adds the unit only when the text lacks it: "20" becomes "20 ms".
        if (unite.isNotEmpty() && !texte.endsWith (unite))
            texte << ' ' << unite;
        liste.add (objet ({{"id", parametre->getParameterID()},
                           {"nom", parametre->getName (40)},
                           {"valeur", static_cast<double> (valeur)},
                           {"brut", static_cast<double> (parametre->convertFrom0to1 (valeur))},
                           {"texte", texte},
                           {"pas", parametre->getNumSteps()}}));
    }
    return liste;
}

} // namespace

void brancher (corla::reseau::Membre& membre, juce::AudioProcessorValueTreeState& parametres)
{
    membre.fournirParametres = [&parametres] { return listeDe (parametres.processor); };

    membre.reglerValeur = [&parametres] (const juce::String& id, float valeur)
    {
        // An unknown ID is ignored.
        if (auto* parametre = parametres.getParameter (id))
            reglerNormalise (*parametre, juce::jlimit (0.0f, 1.0f, valeur));
    };

    membre.reglerBrut = [&parametres] (const juce::String& id, float brut)
    {
        if (auto* parametre = parametres.getParameter (id))
            reglerBrut (*parametre, brut);
    };
}

} // namespace corla
