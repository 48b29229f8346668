/*
 * Checks the leader's side of the link to the plug-in at two levels: lireCommande, which turns a
 * typed line into a JSON message, and the finished command-line program run as a child process.
 * The second test depends on order: it reads the program's first output line, then builds a
 * plug-in, waits for the change to reach it, lets the process end, and finally reads the remaining
 * lines.
 */
#include "Commande.h"
#include "DevodozoDezorazad.h"
#include "Essai.h"
#include "Objet.h"

#include <gtest/gtest.h>

namespace
{

TEST (Commande, LinesBecomeMessages)
{
    struct Cas
    {
        const char* ligne;
        int instance;
        const char* texte;
        bool erreur;
    };
    // No prefix gives instance 0 and "@2" gives 2, yet an explicit "@0" is refused. A blank line
    // or a # line is no error: it gives an empty text.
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
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.ligne);
        const auto commande = brenvik::chef::lireCommande (c.ligne);
        EXPECT_EQ (commande.erreur.isNotEmpty(), c.erreur) << commande.erreur;
        if (c.erreur)
            continue;
        EXPECT_EQ (commande.instance, c.instance);
        EXPECT_EQ (commande.texte, c.texte);
    }
}

// The corla-chef command itself, as a script would run it: its commands reach a plug-in that connects,
// and what the plug-in sends comes out as JSON lines.
TEST (Commande, StandAloneLeaderDrivesAPlugin)
{
    juce::ChildProcess chef;
    ASSERT_TRUE (
        chef.start (juce::StringArray{CORLA_CHEF, "--duree", "2", "regler mix brut 40", "ecoute-chef 3"},
                    juce::ChildProcess::wantStdOut));
    // Its first line tells that it listens, and where.
    juce::String premiereLigne;
    // One byte per read, so nothing after the newline is taken and the later lines are left for
    // readAllProcessOutput.
    for (char c = 0; chef.readProcessOutput (&c, 1) == 1 && c != '\n';)
        premiereLigne += c;
    const auto port = juce::String (brenvik::reseau::premierPort());
    EXPECT_EQ (premiereLigne, R"({"evenement": "ecoute", "port": )" + port + "}");

    // Built after the leader has said that it listens, so a leader is there when the plug-in looks
    // for one.
    DevodozoDezorazad p;
    EXPECT_TRUE (essai::attendre (
        [&] { return p.getParametres().getRawParameterValue ("mix")->load() == 40.0f; }, 5000));
    EXPECT_TRUE (chef.waitForProcessToFinish (10000));
    EXPECT_EQ (chef.getExitCode(), 0u);

    // The process has ended, so this read comes to an end too; the line already read above is not
    // in it.
    juce::StringArray lignes;
    lignes.addLines (chef.readAllProcessOutput());
    lignes.removeEmptyStrings();
    ASSERT_GE (lignes.size(), 2);
    EXPECT_EQ (lignes[0], R"({"instance": 1, "evenement": "connexion"})");
    const auto bonjour = juce::JSON::parse (lignes[1]);
    EXPECT_EQ (static_cast<int> (bonjour["instance"]), 1);
    EXPECT_EQ (bonjour["message"]["type"].toString(), "bonjour");
    EXPECT_EQ (bonjour["message"]["plugin"].toString(), "Corla");
    // The change it made comes back in the parameter list.
    EXPECT_TRUE (lignes.joinIntoString ("\n").contains (R"("type": "parametres")"));
}

} // namespace
