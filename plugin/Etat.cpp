#include "DevodozoDezorazad.h"

void DevodozoDezorazad::getStateInformation (juce::MemoryBlock& destination)
{
    const auto etat = parametres.copyState();
    if (const auto xml = etat.createXml())
        copyXmlToBinary (*xml, destination);
}

void DevodozoDezorazad::setStateInformation (const void* data, int sizeInBytes)
{
    // Anything malformed (short, wrong magic, empty or broken XML, foreign root) is ignored.
    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || !xml->hasTagName (parametres.state.getType()))
        return;

    auto arbre = juce::ValueTree::fromXml (*xml);
    for (auto* p : getParameters())
    {
        auto* parametre = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (parametre == nullptr)
            continue;
        const auto id = parametre->getParameterID();
        auto enfant = arbre.getChildWithProperty ("id", id);
        const auto valeur = enfant.isValid() ? enfant.getProperty ("value") : juce::var();
        // A missing child or a value that is not a finite number takes the parameter's default,
        // rather than keeping the current value or poisoning the audio with NaN.
        if (!enfant.isValid() || !std::isfinite (static_cast<double> (valeur)))
        {
            if (!enfant.isValid())
            {
                enfant = juce::ValueTree ("PARAM");
                enfant.setProperty ("id", id, nullptr);
                arbre.appendChild (enfant, nullptr);
            }
            enfant.setProperty ("value", parametre->convertFrom0to1 (parametre->getDefaultValue()), nullptr);
        }
    }
    parametres.replaceState (arbre);

    toniqueAppliquee.exchange (static_cast<int32_t> (std::nearbyint (valeurs[0]->load())));
    gammeAppliquee.exchange (static_cast<int32_t> (std::nearbyint (valeurs[1]->load())));
    masqueNotes.exchange (masqueInterrupteurs());
}
