/*
 * Runs a table of accepted, ignored and refused command lines through lireCommande and compares
 * the instance number and JSON text it returns, with no process or plug-in involved.
 */
#include "Commande.h"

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
    // Values must be numbers or null and go out unquoted, so "abc" is refused; a line that already
    // holds JSON passes unchanged once its "@1" prefix is removed.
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
        // Instance and text are compared for accepted lines alone; the refused rows just fill
        // those columns.
        if (c.erreur)
            continue;
        EXPECT_EQ (commande.instance, c.instance);
        EXPECT_EQ (commande.texte, c.texte);
    }
}

} // namespace
