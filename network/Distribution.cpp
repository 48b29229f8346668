#include "Distribution.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace brenvik::reseau
{

namespace
{

// Our messages nest three levels deep at most. JUCE's parser recurses once per level, so a payload of
// a million '[' would overflow the stack of whichever thread parses it.
constexpr int profondeurMax = 32;

bool tropProfond(const char* texte, size_t taille)
{
    int profondeur = 0;
    bool dansChaine = false;
    bool echappe = false;
    for (size_t i = 0; i < taille; ++i)
    {
        const char c = texte[i];
        if (dansChaine)
        {
            if (echappe)
                echappe = false;
            else if (c == '\\')
                echappe = true;
            else if (c == '"')
                dansChaine = false;
        }
        else if (c == '"')
            dansChaine = true;
        else if (c == '[' || c == '{')
        {
            if (++profondeur > profondeurMax)
                return true;
        }
        else if (c == ']' || c == '}')
            --profondeur;
    }
    return false;
}

juce::var lire(const juce::MemoryBlock& bloc)
{
    const auto* texte = static_cast<const char*>(bloc.getData());
    const auto taille = bloc.getSize();
    // JUCE's UTF-8 check stops at a zero byte and its decoder would then read past the block, so a
    // zero byte, which no JSON text holds, refuses the payload too.
    if (taille == 0 || taille > static_cast<size_t>(std::numeric_limits<int>::max()) ||
        std::memchr(texte, 0, taille) != nullptr ||
        !juce::CharPointer_UTF8::isValidString(texte, static_cast<int>(taille)) || tropProfond(texte, taille))
        return {};
    return juce::JSON::parse(juce::String::fromUTF8(texte, static_cast<int>(taille)));
}

// Null or missing reads as 0 and a boolean as 0 or 1, as JUCE converts them; text and containers are
// refused rather than read as 0, and so is anything a float cannot hold.
bool nombreDe(const juce::var& v, float& resultat)
{
    if (!(v.isVoid() || v.isInt() || v.isInt64() || v.isDouble() || v.isBool()))
        return false;
    const double d = v;
    if (!std::isfinite(d) || std::abs(d) > std::numeric_limits<float>::max())
        return false;
    resultat = static_cast<float>(d);
    return true;
}

} // namespace

void distribuer(const juce::MemoryBlock& bloc, const Reglage& reglerValeur, const Reglage& reglerBrut,
                const Destinataire& surMessage)
{
    const juce::var message = lire(bloc);
    const juce::String type = message["type"].toString();

    if (type == "regler")
    {
        auto* o = message.getDynamicObject();
        const bool brut = o->hasProperty("brut");
        const auto& regler = brut ? reglerBrut : reglerValeur;
        float valeur = 0.0f;
        if (regler && nombreDe(o->getProperty(brut ? "brut" : "valeur"), valeur))
            regler(o->getProperty("parametre").toString(), valeur);
    }
    else if (type != "bienvenue" && surMessage)
        surMessage(message);
}

} // namespace brenvik::reseau
