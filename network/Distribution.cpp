#include "Distribution.h"

#include "TexteJson.h"

#include <cmath>
#include <limits>

namespace corla::reseau
{

namespace
{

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
    const auto lu = valeurJson (static_cast<const char*> (bloc.getData()), bloc.getSize());
    if (!lu)
        return;
    const juce::var& message = *lu;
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

} // namespace corla::reseau
