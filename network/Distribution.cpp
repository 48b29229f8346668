#include "Distribution.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace brenvik::reseau
{

namespace
{

// Two things JUCE's parser does not survive well, refused before it sees them. Our messages nest three
// levels deep at most, and the parser recurses once per level: a payload of a million '[' would overflow
// the stack of whichever thread parses it. And it accumulates digits without a check, an integer in 64
// bits and an exponent in 32, so 19 digits, or 10 in an exponent, overflow (undefined behaviour, in
// practice a wrapped, meaningless value); no leader writes numbers that long. Digits after a decimal point
// are read as a double and may run on. It also takes whatever
// follows a minus sign as the first digit, so a minus must be followed by one.
constexpr int profondeurMax = 32;
constexpr int chiffresMax = 18;
constexpr int chiffresExposantMax = 9;

bool illisible (const char* texte, size_t taille)
{
    int profondeur = 0;
    int chiffres = 0;
    bool exposant = false;
    bool fraction = false;
    char precedent = 0;
    char guillemet = 0; // the quote of the string being read: JUCE takes '...' as well as "..."
    bool echappe = false;
    for (size_t i = 0; i < taille; ++i)
    {
        const char c = texte[i];
        if (guillemet != 0)
        {
            if (echappe)
                echappe = false;
            else if (c == '\\')
                echappe = true;
            else if (c == guillemet)
                guillemet = 0;
            continue;
        }
        if (c >= '0' && c <= '9')
        {
            if (!fraction && ++chiffres > (exposant ? chiffresExposantMax : chiffresMax))
                return true;
            precedent = c;
            continue;
        }
        const bool signeExposant = (c == '+' || c == '-') && (precedent == 'e' || precedent == 'E');
        if (c == '-' && !signeExposant)
        {
            size_t suivant = i + 1;
            while (suivant < taille && (texte[suivant] == ' ' || texte[suivant] == '\t' ||
                                        texte[suivant] == '\n' || texte[suivant] == '\r'))
                ++suivant;
            if (suivant == taille || texte[suivant] < '0' || texte[suivant] > '9')
                return true;
        }
        exposant = c == 'e' || c == 'E' || (signeExposant && exposant);
        fraction = c == '.';
        precedent = c;
        chiffres = 0;
        if (c == '"' || c == '\'')
            guillemet = c;
        else if ((c == '[' || c == '{') && ++profondeur > profondeurMax)
            return true;
        else if (c == ']' || c == '}')
            --profondeur;
    }
    return false;
}

juce::var lire (const juce::MemoryBlock& bloc)
{
    const auto* texte = static_cast<const char*> (bloc.getData());
    const auto taille = bloc.getSize();
    // JUCE's UTF-8 check stops at a zero byte and its decoder would then read past the block, so a
    // zero byte, which no JSON text holds, refuses the payload too.
    if (taille == 0 || taille > static_cast<size_t> (std::numeric_limits<int>::max()) ||
        std::memchr (texte, 0, taille) != nullptr ||
        !juce::CharPointer_UTF8::isValidString (texte, static_cast<int> (taille)) ||
        illisible (texte, taille))
        return {};
    return juce::JSON::parse (juce::String::fromUTF8 (texte, static_cast<int> (taille)));
}

// Null reads as 0 and a boolean as 0 or 1, as JUCE converts them; text and containers are
// refused rather than read as 0, and so is anything a float cannot hold.
bool nombreDe (const juce::var& v, float& resultat)
{
    if (!(v.isVoid() || v.isInt() || v.isInt64() || v.isDouble() || v.isBool()))
        return false;
    const double d = v;
    if (!std::isfinite (d) || std::abs (d) > std::numeric_limits<float>::max())
        return false;
    resultat = static_cast<float> (d);
    return true;
}

} // namespace

void distribuer (const juce::MemoryBlock& bloc, const Reglage& reglerValeur, const Reglage& reglerBrut,
                 const Destinataire& surMessage)
{
    const juce::var message = lire (bloc);
    const juce::String type = message["type"].toString();

    if (type == "regler")
    {
        auto* o = message.getDynamicObject();
        const bool brut = o->hasProperty ("brut");
        const auto& regler = brut ? reglerBrut : reglerValeur;
        float valeur = 0.0f;
        // Without either value there is nothing to set: reading the missing one as 0 would move the
        // parameter to the bottom of its range.
        if (regler && (brut || o->hasProperty ("valeur")) &&
            nombreDe (o->getProperty (brut ? "brut" : "valeur"), valeur))
            regler (o->getProperty ("parametre").toString(), valeur);
    }
    else if (type != "bienvenue" && surMessage)
        surMessage (message);
}

} // namespace brenvik::reseau
