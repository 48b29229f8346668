/*
 * Checks how the text typed for this tool is read, with two tables of cases. lireCommande turns
 * one line into a target instance, a JSON message and an error; lireArguments turns a whole
 * command line into a duration, a help flag and the list of commands to send. Neither test opens a
 * connection: each case is judged only by the values returned, so the cases are independent and
 * may run in any order.
 */
#include "Commande.h"

#include <gtest/gtest.h>

namespace
{

TEST (Commande, LinesBecomeMessages)
{
    struct Cas
    {
        // A refused case stops at the error check, so the instance and text written in its row are
        // never compared.
        const char* ligne;
        int instance;
        const char* texte;
        bool erreur;
    };
    // Without a leading "@n" the instance is 0, which is why "@0" has to be refused. Blank lines
    // and "#" lines are neither errors nor messages: they give an empty text. 4294967297 is 2^32 +
    // 1, which would wrap to instance 1 in 32 bits, so it must be refused rather than cut down.
    const Cas cas[] = {
        {"regler mix brut 50", 0, R"({"type": "regler", "parametre": "mix", "brut": 50})", false},
        {"@2 regler vitesse valeur 0.25", 2, R"({"type": "regler", "parametre": "vitesse", "valeur": 0.25})",
         false},
        {"regler gamme brut null", 0, R"({"type": "regler", "parametre": "gamme", "brut": null})", false},
        {"  ecoute-chef 7  ", 0, R"({"type": "ecoute-chef", "n": 7})", false},
        {R"(@1 {"type": "bienvenue"})", 1, R"({"type": "bienvenue"})", false},
        {"", 0, "", false},
        {"# a comment", 0, "", false},
        {"regler mix brut", 0, "", true},
        {"regler mix brut abc", 0, "", true},
        {"regler mix autre 5", 0, "", true},
        {"ecoute-chef", 0, "", true},
        {"@x regler mix brut 5", 0, "", true},
        {"@0 regler mix brut 5", 0, "", true},
        {"quitter", 0, "", true},
        {"regler mix brut [1,2]", 0, R"({"type": "regler", "parametre": "mix", "brut": [1, 2]})", false},
        {"@999999999 ecoute-chef 1", 999999999, R"({"type": "ecoute-chef", "n": 1})", false},
        // An instance number that overflows, values JUCE's lenient parser takes, and numbers no double
        // holds (they would go out as null).
        {"@99999999999 regler mix brut 5", 0, "", true},
        {"@4294967297 regler mix brut 5", 0, "", true},
        {"regler mix brut 'a'", 0, "", true},
        {"regler mix brut 05", 0, "", true},
        {"regler mix brut 5}", 0, "", true},
        {"regler mix brut 1e999", 0, "", true},
        {"ecoute-chef -1e400", 0, "", true},
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.ligne);
        const auto commande = corla::chef::lireCommande (c.ligne);
        EXPECT_EQ (commande.erreur.isNotEmpty(), c.erreur) << commande.erreur;
        if (c.erreur)
            continue;
        EXPECT_EQ (commande.instance, c.instance);
        EXPECT_EQ (commande.texte, c.texte);
    }
    // Nesting that would overflow the parser's stack.
    const auto profond = juce::String::repeatedString ("[", 1000000);
    // A million open brackets must come back as an ordinary error; a crash here would end the
    // whole test program.
    EXPECT_TRUE (corla::chef::lireCommande ("regler mix brut " + profond).erreur.isNotEmpty());
}

TEST (Arguments, CommandLines)
{
    struct Cas
    {
        juce::StringArray arguments;
        bool aide;
        double duree;
        int commandes;
        const char* erreur; // the start of the refusal; nullptr: none
    };
    // A duration of -1 means that none was given. The upper bound is inclusive: 604800 s, seven
    // days, passes and 604800.5 does not. Comment lines are dropped while reading, so the second
    // row counts 2 commands out of 3. Help is reported even when an earlier option is wrong, and
    // the error stays set beside it.
    const Cas cas[] = {
        {{}, false, -1.0, 0, nullptr},
        {{"--duree", "2", "regler mix brut 40", "# not sent", "@2 ecoute-chef 3"}, false, 2.0, 2, nullptr},
        {{"--duree", "0.5"}, false, 0.5, 0, nullptr},
        {{"--duree", "604800"}, false, 604800.0, 0, nullptr},
        {{"--help"}, true, -1.0, 0, nullptr},
        {{"-h"}, true, -1.0, 0, nullptr},
        {{"--duree", "abc", "--help"}, true, -1.0, 0, "--duree"},
        {{"--duree", "abc"}, false, -1.0, 0, "--duree: \"abc\" is not a number of seconds"},
        {{"--duree"}, false, -1.0, 0, "--duree needs a number of seconds"},
        {{"--duree", "0"}, false, -1.0, 0, "--duree: \"0\""},
        {{"--duree", "-1"}, false, -1.0, 0, "--duree: \"-1\""},
        {{"--duree", "604800.5"}, false, -1.0, 0, "--duree: \"604800.5\""},
        {{"--duree", "1e10"}, false, -1.0, 0, "--duree: \"1e10\""},
        {{"--duree", "inf"}, false, -1.0, 0, "--duree: \"inf\""},
        {{"--duree", "nan"}, false, -1.0, 0, "--duree: \"nan\""},
        {{"--duree", "1.2.3"}, false, -1.0, 0, "--duree: \"1.2.3\""},
        {{"--duree", " 2"}, false, -1.0, 0, "--duree: \" 2\""},
        {{"--verbose"}, false, -1.0, 0, "unknown option: --verbose"},
        {{"-x", "--duree", "abc"}, false, -1.0, 0, "unknown option: -x"},
        {{"regler mix"}, false, -1.0, 0, "unreadable command: regler mix"},
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" | "));
        const auto a = corla::chef::lireArguments (c.arguments);
        EXPECT_EQ (a.aide, c.aide);
        EXPECT_EQ (static_cast<int> (a.aLaConnexion.size()), c.commandes);
        if (c.erreur == nullptr)
        {
            EXPECT_EQ (a.erreur, "");
            EXPECT_EQ (a.dureeS, c.duree);
            continue;
        }
        // Only the start is compared, so a row may give just the option and the quoted value.
        EXPECT_TRUE (a.erreur.startsWith (c.erreur)) << a.erreur;
        EXPECT_FALSE (a.erreur.containsAnyOf ("\r\n")) << "one line";
    }
}

} // namespace
