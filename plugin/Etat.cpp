#include "DevodozoDezorazad.h"

#include <string_view>
#include <unordered_set>

namespace
{

// A copy of the tree keeping only the first of a repeated attribute and the first entry of a repeated id.
// JUCE keeps every copy it reads from XML, but a parameter reads the first copy of its value and the last
// entry for its id, while a save writes the last copy: what was restored would not be what is saved, and
// the checks below would look at another entry than the parameter.
juce::ValueTree sansDoublons (const juce::ValueTree& source, const juce::Identifier& type)
{
    juce::ValueTree copie (type);
    for (int i = 0; i < source.getNumProperties(); ++i)
    {
        const auto nom = source.getPropertyName (i);
        if (!copie.hasProperty (nom))
            copie.setProperty (nom, source.getProperty (nom), nullptr);
    }
    std::unordered_set<juce::String> ids;
    for (const auto& enfant : source)
        if (!enfant.hasProperty ("id") || ids.insert (enfant.getProperty ("id").toString()).second)
            copie.appendChild (sansDoublons (enfant, enfant.getType()), nullptr);
    return copie;
}

} // namespace

void DevodozoDezorazad::getStateInformation (juce::MemoryBlock& destination)
{
    const auto etat = parametres.copyState();
    if (const auto xml = etat.createXml())
        copyXmlToBinary (*xml, destination);
}

void DevodozoDezorazad::setStateInformation (const void* data, int sizeInBytes)
{
    // Anything malformed (short, wrong magic, empty or broken XML, foreign root) is ignored. JUCE's XML
    // reader runs past the end of text that is not UTF-8, and loops for ever on a processing instruction
    // followed by text inside an element (it skips the instruction, then steps back before it to read the
    // text), so the text is checked before it reads it. Our states hold one instruction, the declaration,
    // at the start.
    if (sizeInBytes > 8)
    {
        const auto* texte = static_cast<const char*> (data) + 8;
        const auto longueur = static_cast<int> (juce::ByteOrder::littleEndianInt (texte - 4));
        const auto n = juce::jmin (sizeInBytes - 8, longueur);
        // JUCE reads no text of a length that is not positive; its UTF-8 check would overflow on one.
        if (n <= 0 || !juce::CharPointer_UTF8::isValidString (texte, n))
            return;
        const std::string_view vue (texte, static_cast<size_t> (n));
        const auto debut = vue.find_first_not_of (" \t\r\n");
        const bool declaration = debut != std::string_view::npos && vue.compare (debut, 2, "<?") == 0;
        if (vue.find ("<?", declaration ? debut + 2 : 0) != std::string_view::npos)
            return;
    }
    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || !xml->hasTagName (parametres.state.getType()))
        return;

    // Into a tree of the processor's own type: the root's name is matched regardless of case, and a
    // root restored as written would be saved that way from then on.
    auto arbre = sansDoublons (juce::ValueTree::fromXml (*xml), parametres.state.getType());
    for (auto* p : getParameters())
    {
        auto* parametre = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (parametre == nullptr)
            continue;
        const auto id = parametre->getParameterID();
        auto enfant = arbre.getChildWithProperty ("id", id);
        const double valeur = enfant.isValid() ? static_cast<double> (enfant.getProperty ("value")) : 0.0;
        // An infinite value is the end of the range it points to. A missing child or NaN takes the
        // parameter's default, rather than keeping the current value or poisoning the audio.
        if (enfant.isValid() && std::isinf (valeur))
        {
            const auto& plage = parametre->getNormalisableRange();
            enfant.setProperty ("value", valeur > 0.0 ? plage.end : plage.start, nullptr);
        }
        else if (!enfant.isValid() || std::isnan (valeur))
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

    noterReglagesPoses();
}
