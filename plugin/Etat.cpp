#include "Processeur.h"

#include "EtatBase64.h"
#include "Parametres.h"
#include "TexteXml.h"

#include <string_view>
#include <unordered_set>

namespace corla
{

namespace
{

// A value's text as one number, as JUCE reads numbers (with "nan" and "inf"), surrounding spaces
// allowed; NaN for anything else. JUCE itself would read "abc" or "" as 0 and "12abc" as 12: a text that
// is not one number from start to end was not written by a host, and its value is unknown.
double nombreDe (const juce::String& texte)
{
    auto debut = texte.getCharPointer().findEndOfWhitespace();
    auto fin = debut;
    const double valeur = juce::CharacterFunctions::readDoubleValue (fin);
    return fin != debut && fin.findEndOfWhitespace().isEmpty() ? valeur
                                                               : std::numeric_limits<double>::quiet_NaN();
}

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

// The longest text of a parameter's value in a saved state: a double as JUCE writes one.
constexpr int longueurValeurMax = 32;

// The size of the block a restore of `arbre` saves, at most: the tree with every parameter's child and
// each value at its longest, which is what restoring makes of the values. The same for a state and for
// that state once saved, so that a state taken once is taken again after a save: JUCE writes the
// characters it escapes longer than a state may hold them.
int tailleSauvee (const juce::ValueTree& arbre)
{
    auto sansValeurs = arbre.createCopy();
    const auto ids = tousLesIds();
    for (const auto& id : ids)
    {
        auto enfant = sansValeurs.getChildWithProperty ("id", id);
        if (!enfant.isValid())
        {
            enfant = juce::ValueTree ("PARAM");
            enfant.setProperty ("id", id, nullptr);
            sansValeurs.appendChild (enfant, nullptr);
        }
        enfant.removeProperty ("value", nullptr);
    }
    const auto texte = sansValeurs.createXml()->toString (juce::XmlElement::TextFormat().singleLine());
    constexpr int attributValeur = static_cast<int> (sizeof (" value=\"\"") - 1) + longueurValeurMax;
    return 9 + static_cast<int> (texte.getNumBytesAsUTF8()) + ids.size() * attributValeur;
}

} // namespace

void Processeur::getStateInformation (juce::MemoryBlock& destination)
{
    const auto etat = parametres.copyState();
    if (const auto xml = etat.createXml())
        copyXmlToBinary (*xml, destination);
}

juce::ValueTree Processeur::arbreEtat (const void* data, int sizeInBytes)
{
    // Anything malformed (short, wrong magic, empty or broken XML, foreign root) is refused, and so is
    // anything JUCE's XML reader cannot be given safely (xmlLisible): the text is checked before it
    // reads it. Ours are about 2 KB.
    if (sizeInBytes <= 8 || sizeInBytes > tailleEtatMax)
        return {};
    const auto* texte = static_cast<const char*> (data) + 8;
    const auto longueur = static_cast<int> (juce::ByteOrder::littleEndianInt (texte - 4));
    const auto n = juce::jmin (sizeInBytes - 8, longueur);
    // JUCE reads no text of a length that is not positive; its UTF-8 check would overflow on one.
    if (n <= 0 || !xmlLisible (std::string_view (texte, static_cast<size_t> (n))))
        return {};
    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || !xml->hasTagName (typeEtat))
        return {};
    // Into a tree of the processor's own type: the root's name is matched regardless of case, and a
    // root restored as written would be saved that way from then on.
    auto arbre = sansDoublons (juce::ValueTree::fromXml (*xml), typeEtat);
    if (tailleSauvee (arbre) > tailleEtatMax)
        return {};
    return arbre;
}

bool Processeur::etatAdmis (const void* data, int sizeInBytes)
{
    return arbreEtat (data, sizeInBytes).isValid();
}

bool etatBase64Admis (const juce::String& texte)
{
    const auto taille = texte.upToFirstOccurrenceOf (".", false, false);
    juce::MemoryBlock etat;
    return taille.length() < texte.length() && taille.isNotEmpty() && taille.length() <= 6 &&
           taille.containsOnly ("0123456789") && taille.getIntValue() <= Processeur::tailleEtatMax &&
           etat.fromBase64Encoding (texte) &&
           Processeur::etatAdmis (etat.getData(), static_cast<int> (etat.getSize()));
}

void Processeur::setStateInformation (const void* data, int sizeInBytes)
{
    auto arbre = arbreEtat (data, sizeInBytes);
    if (!arbre.isValid())
        return;

    for (auto* p : getParameters())
    {
        auto* parametre = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (parametre == nullptr)
            continue;
        const auto id = parametre->getParameterID();
        auto enfant = arbre.getChildWithProperty ("id", id);
        const double valeur = enfant.isValid() ? nombreDe (enfant.getProperty ("value").toString())
                                               : std::numeric_limits<double>::quiet_NaN();
        // Each value is restored as the number read from it (tailleSauvee counts on that). An infinite
        // value is the end of the range it points to. A missing child or a value that is not a number
        // takes the parameter's default, rather than keeping the current value, poisoning the audio or
        // reading as 0.
        if (!enfant.isValid())
        {
            enfant = juce::ValueTree ("PARAM");
            enfant.setProperty ("id", id, nullptr);
            arbre.appendChild (enfant, nullptr);
        }
        double restauree = valeur;
        if (std::isnan (valeur))
            restauree = parametre->convertFrom0to1 (parametre->getDefaultValue());
        else if (std::isinf (valeur))
            restauree = valeur > 0.0 ? parametre->getNormalisableRange().end
                                     : parametre->getNormalisableRange().start;
        enfant.setProperty ("value", restauree, nullptr);
    }
    parametres.replaceState (arbre);

    noterReglagesPoses();
    couperNotes = true;
}

} // namespace corla
