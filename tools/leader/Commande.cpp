/*
 * Turns one typed line into the JSON text to send, or into an error text when the line cannot be
 * read. lireCommande first takes off an "@k" target, then lets blank and '#' lines through with an
 * empty text, passes raw JSON on unparsed, and rebuilds the two short forms as JSON objects.
 */
#include "Commande.h"

#include "Objet.h"

namespace brenvik::chef
{

namespace
{

// JUCE's strict parser takes only objects and arrays: the value is read as the one element of an array.
bool lireValeur (const juce::String& mot, juce::var& valeur)
{
    juce::var tableau;
    // The size test refuses "1,2", which parses well inside the brackets but gives two elements.
    if (!juce::JSON::parse ("[" + mot + "]", tableau).wasOk() || tableau.size() != 1)
        return false;
    valeur = tableau[0];
    return true;
}

} // namespace

Commande lireCommande (const juce::String& ligne)
{
    Commande c;
    auto reste = ligne.trim();
    if (reste.startsWithChar ('@'))
    {
        const auto cible = reste.upToFirstOccurrenceOf (" ", false, false);
        c.instance = cible.substring (1).getIntValue();
        // getIntValue stops at the first character that is not a digit: without the second test
        // "@2x" would read as 2.
        if (c.instance < 1 || !cible.substring (1).containsOnly ("0123456789"))
        {
            c.erreur = "instance inconnue : " + cible;
            return c;
        }
        reste = reste.fromFirstOccurrenceOf (" ", false, false).trim();
    }
    if (reste.isEmpty() || reste.startsWithChar ('#'))
        return c;
    if (reste.startsWithChar ('{') || reste.startsWithChar ('['))
    {
        c.texte = reste;
        return c;
    }

    juce::StringArray mots;
    // Brackets do not hold words together: "[1, 2]" becomes two words, so the word count refuses
    // the line.
    mots.addTokens (reste, " \t", "");
    mots.removeEmptyStrings();
    juce::var valeur;
    if (mots[0] == "regler" && mots.size() == 4 && (mots[2] == "brut" || mots[2] == "valeur") &&
        lireValeur (mots[3], valeur))
    {
        c.texte = juce::JSON::toString (
            corla::objet ({{"type", "regler"}, {"parametre", mots[1]}, {mots[2].toRawUTF8(), valeur}}), true);
        return c;
    }
    if (mots[0] == "ecoute-chef" && mots.size() == 2 && lireValeur (mots[1], valeur))
    {
        c.texte = juce::JSON::toString (corla::objet ({{"type", "ecoute-chef"}, {"n", valeur}}), true);
        return c;
    }
    c.erreur = "commande illisible : " + reste;
    return c;
}

} // namespace brenvik::chef
