/*
 * Turns the text given to corla-chef into requests ready to send, and holds its help text.
 * lireArguments walks the command line and hands each argument that is neither an option nor an
 * option's value to lireCommande, which yields a target instance and one JSON text. Faults come
 * back in `erreur`, to be tested before the rest is used. An empty text with an empty error means
 * there is nothing to send.
 */
#include "Commande.h"

#include "Objet.h"
#include "Ports.h"
#include "TexteJson.h"

#include <cmath>

namespace corla::chef
{

namespace
{

// Nine digits keep the number within a 32-bit int: 999999999 fits, whereas ten digits could
// overflow getIntValue.
constexpr int chiffresInstanceMax = 9;

// One JSON value, read strictly; a number beyond a double's range is refused, as JUCE would read it
// as infinite and write it as null.
bool lireValeur (const juce::String& mot, juce::var& valeur)
{
    const auto lue = reseau::valeurJson (mot.toRawUTF8(), mot.getNumBytesAsUTF8());
    if (!lue || (lue->isDouble() && !std::isfinite (static_cast<double> (*lue))))
        return false;
    valeur = *lue;
    return true;
}

// A plain decimal number of seconds ("2", "0.5") in (0, dureeMaxS].
bool lireDuree (const juce::String& texte, double& duree)
{
    const auto point = texte.indexOfChar ('.');
    // Checked before the conversion because getDoubleValue does not report bad text: "1.2.3" has
    // its first and last points at different places and is refused, as are "-1" and "1e3", while
    // "5." and ".5" pass.
    if (texte.isEmpty() || texte.length() > 20 || !texte.containsOnly ("0123456789.") || texte == "." ||
        (point >= 0 && texte.lastIndexOfChar ('.') != point))
        return false;
    duree = texte.getDoubleValue();
    return duree > 0.0 && duree <= dureeMaxS;
}

} // namespace

// Peels the line from the left: the optional target, then blank lines and comments, then raw JSON,
// and last the two worded forms. With "@3 regler gamme brut 2" the instance becomes 3 and the rest
// is read as if typed alone.
Commande lireCommande (const juce::String& ligne)
{
    Commande c;
    auto reste = ligne.trim();
    if (reste.startsWithChar ('@'))
    {
        // Only a space ends the target, so "@3" followed by a tab and a command is refused. "@3"
        // alone gives an empty text without error.
        const auto cible = reste.upToFirstOccurrenceOf (" ", false, false);
        const auto numero = cible.substring (1);
        if (numero.isEmpty() || numero.length() > chiffresInstanceMax ||
            !numero.containsOnly ("0123456789") || numero.getIntValue() < 1)
        {
            c.erreur = "unknown instance: " + cible;
            return c;
        }
        c.instance = numero.getIntValue();
        reste = reste.fromFirstOccurrenceOf (" ", false, false).trim();
    }
    if (reste.isEmpty() || reste.startsWithChar ('#'))
        return c;
    if (reste.startsWithChar ('{') || reste.startsWithChar ('['))
    {
        // Not parsed here: malformed JSON goes through too.
        c.texte = reste;
        return c;
    }

    juce::StringArray mots;
    // No quote characters are given, so a quoted value holding a blank splits into several words
    // and fails the size tests below.
    mots.addTokens (reste, " \t", "");
    mots.removeEmptyStrings();
    juce::var valeur;
    if (mots[0] == "regler" && mots.size() == 4 && (mots[2] == "brut" || mots[2] == "valeur") &&
        lireValeur (mots[3], valeur))
    {
        // The third word becomes the property name: "regler gamme brut 2" gives type "regler",
        // parametre "gamme" and brut 2.
        c.texte = juce::JSON::toString (
            corla::objet ({{"type", "regler"}, {"parametre", mots[1]}, {mots[2].toRawUTF8(), valeur}}), true);
        return c;
    }
    if (mots[0] == "ecoute-chef" && mots.size() == 2 && lireValeur (mots[1], valeur))
    {
        c.texte = juce::JSON::toString (corla::objet ({{"type", "ecoute-chef"}, {"n", valeur}}), true);
        return c;
    }
    c.erreur = "unreadable command: " + reste;
    return c;
}

Arguments lireArguments (const juce::StringArray& arguments)
{
    Arguments a;
    // Keeps the first fault only, yet the loop goes on, so a --help further along is still seen.
    const auto refuser = [&a] (const juce::String& erreur)
    {
        if (a.erreur.isEmpty())
            a.erreur = erreur + " (corla-chef --help shows the usage)";
    };
    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];
        if (argument == "-h" || argument == "--help")
            a.aide = true;
        else if (argument == "--duree")
        {
            // The increment consumes the value, so it is not read again as a command. "--duree
            // --help" therefore refuses "--help" as a duration and does not set `aide`.
            if (i + 1 == arguments.size())
                refuser ("--duree needs a number of seconds");
            else if (!lireDuree (arguments[++i], a.dureeS))
                refuser ("--duree: \"" + arguments[i] + "\" is not a number of seconds above 0 and up to " +
                         juce::String (static_cast<int> (dureeMaxS)));
        }
        else if (argument.startsWithChar ('-'))
            refuser ("unknown option: " + argument);
        else
        {
            // One argument holds a whole command, so a shell has to quote "regler gamme brut 2".
            auto commande = lireCommande (argument);
            if (commande.erreur.isNotEmpty())
                refuser (commande.erreur);
            else if (commande.texte.isNotEmpty())
                a.aLaConnexion.push_back (commande);
        }
    }
    return a;
}

// Ports and limits are printed from their constants, but "a week" and "six ports" are plain text,
// to be changed by hand.
juce::String texteAide()
{
    using reseau::portEssaiMax;
    using reseau::portEssaiMin;
    using reseau::portParDefaut;
    juce::String t;
    t << "Usage: corla-chef [--duree SECONDS] [COMMAND]...\n\n"
      << "A leader for Corla plug-ins, for tests and scripts. Listens on 127.0.0.1 at the plug-ins'\n"
      << "base port (" << portParDefaut << ", or BRENVIK_PORT_ESSAI; the next of the six ports when that\n"
      << "one is taken), accepts any number of plug-in instances and prints one JSON line per event on\n"
      << "standard output:\n"
      << "  {\"evenement\": \"ecoute\", \"port\": " << portParDefaut << "}\n"
      << "  {\"instance\": 1, \"evenement\": \"connexion\"}     then \"deconnexion\"\n"
      << "  {\"instance\": 1, \"message\": {...}}             every message an instance sends\n"
      << "  {\"instance\": 1, \"texte\": \"...\"}               one that is not a JSON object\n\n"
      << "Each COMMAND given here goes to every instance as it connects; lines read from standard\n"
      << "input go at once to the instances connected. Commands:\n"
      << "  regler ID brut VALUE      set parameter ID from a raw value (regler gamme brut 2: Minor)\n"
      << "  regler ID valeur VALUE    set parameter ID from a value from 0 to 1\n"
      << "  ecoute-chef N             listen to the track and report a pitch analysis, numbered N\n"
      << "  {\"type\": ...}             any JSON text, sent as it stands\n"
      << "  @K COMMAND                to instance K only\n"
      << "A VALUE is a JSON value (5, 0.25, null, ...). Blank lines and lines starting with '#' are\n"
      << "skipped; lines longer than " << static_cast<int> (ligneMax) << " bytes are refused.\n\n"
      << "Options:\n"
      << "  --duree SECONDS   stop after this many seconds, a decimal number above 0 and up to\n"
      << "                    " << static_cast<int> (dureeMaxS)
      << " (a week); without it, stop at the end of standard input\n"
      << "  -h, --help        show this help\n\n"
      << "Environment:\n"
      << "  BRENVIK_PORT_ESSAI  the base port instead of " << portParDefaut << ": a decimal integer from\n"
      << "                      " << portEssaiMin << " to " << portEssaiMax << ", blanks around it allowed;"
      << " unset or empty keeps " << portParDefaut << ".\n"
      << "                      Anything else is refused, as plug-ins then connect nowhere.\n\n"
      << "Exit status: 0 when done, 1 when none of the six ports is free, 2 for a bad command line or\n"
      << "test port.\n";
    return t;
}

} // namespace corla::chef
