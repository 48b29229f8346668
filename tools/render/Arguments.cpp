/*
 * Turns the command line into a Commande and writes the help, both from the OPTIONS table and the
 * processor's own parameter list. analyserArguments walks the arguments once: those starting with
 * "--" go to lireOption, which may consume the next one as a value, and the others are gathered as
 * file names. lireFichiers judges these only after the walk, because how many are allowed depends
 * on the options. Parameter values are checked and stored raw, in order, without touching the
 * processor. The first failed juce::Result ends the reading and carries the message for the user.
 */
#include "Arguments.h"

#include "Auto.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace corla::rendu
{

namespace
{

// An option of the tool itself (not a processor parameter). `valeur` names its argument, null for a flag.
struct Option
{
    // Without the leading "--", which lireOption has already cut off.
    const char* nom;
    const char* valeur;
    juce::String aide;
    // A plain function pointer, so the lambdas of OPTIONS cannot capture. A flag is handed an
    // empty `valeur`.
    juce::Result (*lire) (const juce::String& valeur, Commande& commande);
};

juce::String texteNombre (double x)
{
    // Whole numbers lose their decimals, and others keep up to three: 0.25 becomes "0.250", then
    // "0.25".
    if (x == std::round (x))
        return juce::String (static_cast<juce::int64> (x));
    return juce::String (x, 3).trimCharactersAtEnd ("0");
}

juce::File fichierDe (const juce::String& chemin)
{
    // An absolute path comes back unchanged; a relative one is taken from the working directory.
    return juce::File::getCurrentWorkingDirectory().getChildFile (chemin);
}

bool lireEntier (const juce::String& texte, int& entier)
{
    // Nine digits at most keep the value under 1,000,000,000, which fits a 32-bit int. Signs,
    // spaces and decimal points are refused, so a result is zero or more, and `entier` is left
    // alone on failure.
    if (texte.isEmpty() || texte.length() > 9 || !texte.containsOnly ("0123456789"))
        return false;
    entier = texte.getIntValue();
    return true;
}

juce::Result lireBloc (const juce::String& texte, Commande& commande)
{
    int taille = 0;
    // The order matters: `taille` means something only once lireEntier has succeeded. 0 passes as
    // an integer and is stopped by the lower bound; 8192 is accepted and 8193 refused.
    if (!lireEntier (texte, taille) || taille < 1 || taille > tailleBlocMax)
        return juce::Result::fail ("--bloc: \"" + texte + "\" is not a block size from 1 to " +
                                   juce::String (tailleBlocMax) + " samples");
    commande.tailleBloc = taille;
    return juce::Result::ok();
}

// The option's name is passed in only for the error message, since several options share this
// reader.
juce::Result lireFichier (const juce::String& option, const juce::String& texte, juce::File& fichier)
{
    if (texte.isEmpty())
        return juce::Result::fail ("--" + option + ": empty file name");
    fichier = fichierDe (texte);
    return juce::Result::ok();
}

juce::Result lireMelodie (const juce::String& texte, Commande& commande)
{
    // The path must be stored first, as the next step opens it. The melody is loaded during
    // parsing, so an unreadable MIDI file stops the command before any audio is touched.
    if (const auto nomme = lireFichier ("midi-cible", texte, commande.midiCible); nomme.failed())
        return nomme;
    if (const auto lu = lireFichierMidi (commande.midiCible, commande.melodie); lu.failed())
        return juce::Result::fail ("--midi-cible " + lu.getErrorMessage());
    return juce::Result::ok();
}

// trouverOption searches this table and texteAide prints it in the same order, so an entry added
// here is both accepted and documented. The default block size comes from a fresh Commande, so the
// help follows the struct. The 22 spaces in the midi-cible text match the indent of 2 and the
// column of 20 in texteAide.
const Option OPTIONS[] = {
    {"bloc", "N",
     "processing block size, 1 to " + juce::String (tailleBlocMax) + " samples (default " +
         juce::String (Commande{}.tailleBloc) + ")",
     lireBloc},
    {"garder-latence", nullptr,
     "keep the processor's 10 ms delay at the start of the output (which grows by as much)",
     [] (const juce::String&, Commande& c)
     {
         c.garderLatence = true;
         return juce::Result::ok();
     }},
    {"courbe-csv", "FILE", "write the pitch track as CSV: input, output and target pitch every 10 ms",
     [] (const juce::String& v, Commande& c) { return lireFichier ("courbe-csv", v, c.courbeCsv); }},
    {"courbe-png", "FILE", "draw the pitch track as a PNG picture",
     [] (const juce::String& v, Commande& c) { return lireFichier ("courbe-png", v, c.courbePng); }},
    {"midi-cible", "FILE",
     "play a standard MIDI file (format 0 or 1) to the MIDI input, its times from the start of INPUT;\n" +
         juce::String::repeatedString (" ", 22) + "Note Source becomes MIDI unless given",
     lireMelodie},
    {"midi-notes", "FILE", "write the sung notes, as the plug-in sends them, as a standard MIDI file",
     [] (const juce::String& v, Commande& c) { return lireFichier ("midi-notes", v, c.notesMidi); }},
    {"auto", nullptr,
     "find the key as the Auto button does and print it; with OUTPUT, render with Auto's settings",
     [] (const juce::String&, Commande& c)
     {
         c.autoReglage = true;
         return juce::Result::ok();
     }},
    {"all", nullptr,
     "with --auto: listen to every audible span of the file, not only to the first " +
         texteNombre (corla::autoreglage::Auto::secondesEcoute) + " s of them",
     [] (const juce::String&, Commande& c)
     {
         c.toutLeFichier = true;
         return juce::Result::ok();
     }},
};

// Names compare without case, and '-' or '_' stand for spaces, so host names work unquoted.
juce::String normaliser (const juce::String& nom)
{
    // Both sides of a comparison must pass through here: "Retune Speed" and "retune-speed" both
    // become "retune speed".
    return nom.toLowerCase().replaceCharacters ("-_", "  ").trim();
}

// Unlike parameter names, option names must match exactly, case and dashes included. lireOption
// looks here first, so an option would hide a parameter of the same name.
const Option* trouverOption (const juce::String& nom)
{
    for (const auto& option : OPTIONS)
        if (nom == option.nom)
            return &option;
    return nullptr;
}

juce::String nomPublic (const juce::RangedAudioParameter& parametre)
{
    return parametre.getName (100) + " (--" + parametre.getParameterID() + ")";
}

juce::String texteIntervalle (const juce::RangedAudioParameter& parametre)
{
    const auto& plage = parametre.getNormalisableRange();
    const auto unite = parametre.getLabel();
    return texteNombre (plage.start) + " to " + texteNombre (plage.end) +
           (unite.isEmpty() ? "" : " " + unite);
}

juce::String texteValeursPossibles (const juce::RangedAudioParameter& parametre)
{
    // Indices count from 0, so a list of three choices ends with "or 0 to 2".
    if (auto* choix = dynamic_cast<const juce::AudioParameterChoice*> (&parametre))
        return choix->choices.joinIntoString (", ") + " or 0 to " + juce::String (choix->choices.size() - 1);
    if (dynamic_cast<const juce::AudioParameterBool*> (&parametre) != nullptr)
        return "on, off, 1 or 0";
    return texteIntervalle (parametre);
}

// One "--name value" or "--name=value" at arguments[i], a tool option or a parameter; `i` moves past the
// value.
juce::Result lireOption (const juce::StringArray& arguments, int& i, const juce::AudioProcessor& processeur,
                         Commande& commande)
{
    // Drops the "--", which analyserArguments has checked before calling.
    auto nom = arguments[i].substring (2);
    juce::String valeur;
    const bool valeurJointe = nom.containsChar ('=');
    if (valeurJointe)
    {
        // The cut is at the first '=', so --courbe-csv=a=b.csv names the file "a=b.csv".
        valeur = nom.fromFirstOccurrenceOf ("=", false, false);
        nom = nom.upToFirstOccurrenceOf ("=", false, false);
    }
    // Takes the next argument whatever it looks like, so a negative number such as -3 works as a
    // value. Moving `i`, the caller's own index, keeps that value from being read again as a file
    // or an option.
    const auto prendreValeur = [&]() -> bool
    {
        if (valeurJointe)
            return true;
        if (i + 1 >= arguments.size())
            return false;
        valeur = arguments[++i];
        return true;
    };

    if (const auto* option = trouverOption (nom))
    {
        // A joined value on a flag is an error rather than ignored: --auto=1 fails.
        if (option->valeur == nullptr && valeurJointe)
            return juce::Result::fail ("--" + nom + " takes no value");
        if (option->valeur != nullptr && !prendreValeur())
            return juce::Result::fail ("missing value after --" + nom);
        // For an option with an argument, prendreValeur has filled `valeur` by now, from after the
        // '=' or from the next argument.
        return option->lire (valeur, commande);
    }

    auto* parametre = trouverParametre (processeur, nom);
    if (parametre == nullptr)
        return juce::Result::fail ("unknown option or parameter --" + nom + " (see --help)");
    if (!prendreValeur())
        return juce::Result::fail ("missing value after --" + nom);
    float brut = 0.0f;
    const auto lu = lireValeur (*parametre, valeur, brut);
    if (lu.failed())
        return lu;
    // The ID is stored whichever name was typed, so later searches such as the one for
    // "sourceNotes" need to know only IDs. A parameter given twice is kept twice, in order.
    commande.reglages.push_back ({parametre->getParameterID(), brut});
    return juce::Result::ok();
}

// The files of the command line, once its options are read.
juce::Result lireFichiers (const juce::StringArray& fichiers, Commande& commande)
{
    // Tested after the whole walk, so --all may come before --auto.
    if (commande.toutLeFichier && !commande.autoReglage)
        return juce::Result::fail ("--all goes with --auto (see --help)");
    // The conditional covers the whole test: one or two files are accepted with --auto, exactly
    // two without it.
    if (commande.autoReglage ? fichiers.size() < 1 || fichiers.size() > 2 : fichiers.size() != 2)
        return juce::Result::fail (juce::String ("expected an input file and ") +
                                   (commande.autoReglage ? "at most one output file" : "an output file") +
                                   ", got " + juce::String (fichiers.size()) + " (see --help)");
    // An empty name must stop here, since fichierDe would turn it into the working directory
    // itself.
    for (const auto& f : fichiers)
        if (f.isEmpty())
            return juce::Result::fail ("empty file name");
    commande.entree = fichierDe (fichiers[0]);
    // A single file gets past the count above only with --auto. Options that act on a rendering
    // are then refused instead of silently dropped; --bloc and --all stay allowed because the
    // analysis uses them.
    if (fichiers.size() == 2)
        commande.sortie = fichierDe (fichiers[1]);
    else if (!commande.reglages.empty() || commande.garderLatence || commande.courbeCsv != juce::File() ||
             commande.courbePng != juce::File() || commande.midiCible != juce::File() ||
             commande.notesMidi != juce::File())
        return juce::Result::fail ("--auto without an output file renders nothing: parameters, "
                                   "--garder-latence, the pitch-track and MIDI files need an OUTPUT");
    // The melody is an input too, so no output may fall on it. The last check does the same for
    // the audio input, and both work on the list from sortiesDe.
    if (commande.midiCible != juce::File())
        if (const auto distinctes = verifierDistinctes (commande.midiCible, sortiesDe (commande));
            distinctes.failed())
            return distinctes;
    return verifierDistinctes (commande.entree, sortiesDe (commande));
}

} // namespace

juce::RangedAudioParameter* trouverParametre (const juce::AudioProcessor& processeur, const juce::String& nom)
{
    // The wanted name is normalised once, then compared with both the ID and the host name of each
    // parameter. The first match in the processor's order wins, and parameters without a range are
    // passed over.
    const auto cherche = normaliser (nom);
    for (auto* p : processeur.getParameters())
        if (auto* parametre = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (normaliser (parametre->getParameterID()) == cherche ||
                normaliser (parametre->getName (100)) == cherche)
                return parametre;
    return nullptr;
}

juce::Result lireValeur (const juce::RangedAudioParameter& parametre, const juce::String& texte,
                         float& valeur)
{
    // Captures by reference, so it may be used only inside this call; every refusal then names the
    // parameter and quotes the text.
    const auto refus = [&] (const juce::String& raison)
    { return juce::Result::fail (nomPublic (parametre) + ": \"" + texte + "\" " + raison); };

    if (auto* choix = dynamic_cast<const juce::AudioParameterChoice*> (&parametre))
    {
        // Names are tried before indices, so a choice whose name is a number is found by that name
        // first.
        const auto cherche = normaliser (texte);
        for (int i = 0; i < choix->choices.size(); ++i)
            if (normaliser (choix->choices[i]) == cherche)
            {
                valeur = static_cast<float> (i);
                return juce::Result::ok();
            }
        int indice = 0;
        if (!lireEntier (texte, indice))
            return refus ("is not one of " + texteValeursPossibles (parametre));
        // Only the upper bound needs a test, as lireEntier accepts no sign. With four choices, 3
        // is the last index accepted.
        if (indice >= choix->choices.size())
            return refus ("is out of range (" + texteValeursPossibles (parametre) + ")");
        valeur = static_cast<float> (indice);
        return juce::Result::ok();
    }

    if (dynamic_cast<const juce::AudioParameterBool*> (&parametre) != nullptr)
    {
        const auto mot = texte.toLowerCase();
        if (mot != "on" && mot != "off" && mot != "1" && mot != "0")
            return refus ("is not " + texteValeursPossibles (parametre));
        valeur = mot == "on" || mot == "1" ? 1.0f : 0.0f;
        return juce::Result::ok();
    }

    // This copy must outlive `fin`, which points into it after strtod.
    const auto utf8 = texte.toStdString();
    char* fin = nullptr;
    const double x = std::strtod (utf8.c_str(), &fin);
    // The number must use up the whole text: "3x" stops at the x and is refused. An empty text
    // needs its own test, because strtod then ends where it began, which is also the end. isfinite
    // refuses "inf", "nan" and overflows such as 1e999.
    if (utf8.empty() || fin != utf8.c_str() + utf8.size() || !std::isfinite (x))
        return refus ("is not a number");
    const auto& plage = parametre.getNormalisableRange();
    // Both ends of the range are accepted.
    if (x < plage.start || x > plage.end)
        return refus ("is out of range (" + texteIntervalle (parametre) + ")");
    valeur = static_cast<float> (x);
    return juce::Result::ok();
}

juce::Result analyserArguments (const juce::StringArray& arguments, const juce::AudioProcessor& processeur,
                                Commande& commande)
{
    // Starts from the defaults, so nothing is left over from an earlier use of the same object.
    commande = {};
    // Help wins wherever it stands, even beside wrong options or in the place of a value. The
    // return comes before any other check, so the files and settings are then empty.
    if (arguments.contains ("--help") || arguments.contains ("-h"))
    {
        commande.aide = true;
        return juce::Result::ok();
    }

    juce::StringArray fichiers;
    bool finDesOptions = false;
    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];
        // After a bare "--" everything is a file name, which allows names that start with a dash.
        if (finDesOptions || !argument.startsWith ("--"))
        {
            // A lone "-" passes as a file name; a longer word with a single dash, such as -x, is
            // refused as a mistyped option.
            if (!finDesOptions && argument.startsWith ("-") && argument.length() > 1)
                return juce::Result::fail ("unknown option " + argument + " (see --help)");
            fichiers.add (argument);
        }
        else if (argument == "--")
            finDesOptions = true;
        else if (const auto lu = lireOption (arguments, i, processeur, commande); lu.failed())
            return lu;
    }
    // Must follow the loop, since the checks inside need all options. The note source below is
    // also settled late, so --midi-cible and an explicit choice may come in either order.
    if (const auto lus = lireFichiers (fichiers, commande); lus.failed())
        return lus;
    // A melody is there to choose the notes: as the plug-in with its MIDI input in use.
    if (commande.midiCible != juce::File() &&
        std::none_of (commande.reglages.begin(), commande.reglages.end(),
                      [] (const Reglage& r) { return r.id == "sourceNotes"; }))
        commande.reglages.insert (commande.reglages.begin(), {"sourceNotes", 1.0f});
    return juce::Result::ok();
}

std::vector<Sortie> sortiesDe (const Commande& commande)
{
    std::vector<Sortie> sorties;
    // Outputs that were not named are left out, and the audio output comes first with an empty
    // option name. lireFichiers compares files through this list, so an output missing from it
    // would escape the check against the inputs.
    for (const auto& sortie :
         {Sortie{{}, commande.sortie}, Sortie{"courbe-csv", commande.courbeCsv},
          Sortie{"courbe-png", commande.courbePng}, Sortie{"midi-notes", commande.notesMidi}})
        if (sortie.fichier != juce::File())
            sorties.push_back (sortie);
    return sorties;
}

juce::String texteAide (const juce::AudioProcessor& processeur)
{
    juce::String t;
    const auto secondes = texteNombre (corla::autoreglage::Auto::secondesEcoute);
    t << "Usage: corla-render INPUT OUTPUT [OPTION]... [--PARAMETER VALUE]...\n"
      << "       corla-render --auto [--all] [--bloc N] INPUT [OUTPUT [OPTION]... [--PARAMETER VALUE]...]\n\n"
      << "Corrects the pitch of a sung voice in a WAV, AIFF or FLAC file, mono or stereo, with the\n"
      << "Corla processor run block by block as a host runs it. The output has the input's sample rate,\n"
      << "channels and bit depth, and the format its extension names (.wav, .aif, .aiff, .flac). Where\n"
      << "that format cannot hold the input's samples (32-bit integer WAV is written as 32-bit float, AIFF\n"
      << "holds 8 to 24 bits, FLAC 16 or 24), the nearest depth above, or else the largest, is written\n"
      << "and a note on stderr says so. The processor's delay is compensated: the output lines up with\n"
      << "the input. An input cut short is rendered for the audio it holds, with a warning.\n\n"
      << "With --auto, the plug-in's Auto first listens to INPUT as if it played from its start, to the\n"
      << "20 ms spans peaking at -60 dBFS or more until " << secondes
      << " s of them are heard (with --all, to all of them,\n"
      << "held in memory). It prints the key it finds on the first line (for example \"A Minor\"), then\n"
      << "the confidence, the singer's tuning offset in cents, the settings Auto applies and its message.\n"
      << "Alone it renders nothing; with OUTPUT the file is rendered with Auto's settings, and parameters\n"
      << "given here win over them. When Auto hears too little singing it prints its reason on stderr,\n"
      << "writes no file and exits with status 1.\n\n"
      << "Options:\n";
    for (const auto& option : OPTIONS)
    {
        // The argument's name follows the option only when it has one. A 17-character
        // "--courbe-csv FILE" gets three spaces of padding to reach the column of 20.
        const juce::String gauche =
            juce::String ("--") + option.nom + (option.valeur ? juce::String (" ") + option.valeur : "");
        t << "  " << gauche.paddedRight (' ', 20) << option.aide << "\n";
    }
    t << "  " << juce::String ("-h, --help").paddedRight (' ', 20) << "show this help\n\n"
      << "Parameters, by ID or host name (--vitesse 0, --retune-speed 0 and --\"Retune Speed\" 0 are the\n"
      << "same; --vitesse=0 works too). Choices by name or number, switches on, off, 1 or 0:\n";
    // Ranges, choices and defaults are read from the parameters themselves. getDefaultValue is
    // already on the 0 to 1 scale that getText expects.
    for (auto* p : processeur.getParameters())
        if (auto* parametre = dynamic_cast<juce::RangedAudioParameter*> (p))
            t << "  " << ("--" + parametre->getParameterID()).paddedRight (' ', 14)
              << parametre->getName (100).paddedRight (' ', 19) << texteValeursPossibles (*parametre)
              << " (default " << parametre->getText (parametre->getDefaultValue(), 100) << ")\n";
    return t;
}

} // namespace corla::rendu
