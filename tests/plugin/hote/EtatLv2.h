#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

// A plug-in's state as a host stores and gives it back, through the plug-in's own state interface, and
// the parameter values of a Corla state, decoded as the processor reads it.
namespace corla::essais
{

// The one property the plug-in stores: its value, as text.
inline std::string sauverEtat (const LV2_Descriptor& descripteur, LV2_Handle instance)
{
    std::string texte;
    const auto* etat =
        static_cast<const LV2_State_Interface*> (descripteur.extension_data (LV2_STATE__interface));
    etat->save (
        instance,
        [] (LV2_State_Handle h, uint32_t, const void* valeur, size_t taille, uint32_t, uint32_t)
        {
            // Without the terminating zero the plug-in stores with its text.
            static_cast<std::string*> (h)->assign (static_cast<const char*> (valeur),
                                                   taille > 0 ? taille - 1 : 0);
            return LV2_STATE_SUCCESS;
        },
        &texte, 0, nullptr);
    return texte;
}

// Gives `texte` back as the string property under every key the plug-in asks for.
inline void restaurerEtat (const LV2_Descriptor& descripteur, LV2_Handle instance, const std::string& texte,
                           LV2_URID chaine)
{
    struct Donnees
    {
        const std::string& texte;
        LV2_URID chaine;
    } donnees{texte, chaine};
    const auto* etat =
        static_cast<const LV2_State_Interface*> (descripteur.extension_data (LV2_STATE__interface));
    etat->restore (
        instance,
        [] (LV2_State_Handle h, uint32_t, size_t* taille, uint32_t* type, uint32_t* drapeaux) -> const void*
        {
            const auto& d = *static_cast<const Donnees*> (h);
            *taille = d.texte.size() + 1;
            *type = d.chaine;
            *drapeaux = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
            return d.texte.c_str();
        },
        &donnees, 0, nullptr);
}

// The parameter values of a saved Corla state by ID: JUCE's base-64 text of the processor's binary XML.
inline std::map<juce::String, float> valeursEtat (const std::string& texte)
{
    juce::MemoryBlock bloc;
    EXPECT_TRUE (bloc.fromBase64Encoding (juce::String (texte.c_str()))) << texte;
    std::map<juce::String, float> valeurs;
    if (const auto xml =
            juce::AudioProcessor::getXmlFromBinary (bloc.getData(), static_cast<int> (bloc.getSize())))
        for (auto* enfant : xml->getChildIterator())
            valeurs[enfant->getStringAttribute ("id")] =
                static_cast<float> (enfant->getDoubleAttribute ("value"));
    return valeurs;
}

} // namespace corla::essais
