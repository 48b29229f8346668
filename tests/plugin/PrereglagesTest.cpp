#include "Prereglages.h"
#include "EssaiParametres.h"
#include "Processeur.h"

#include <gtest/gtest.h>

#include <set>

namespace
{

// Each factory preset, chosen as a program, sets exactly its values and leaves the song's key, scale and
// note switches alone; a fresh instance is the first program.
TEST (Prereglages, EachProgramLoadsItsSettingsExactly)
{
    const auto& liste = corla::prereglages();
    ASSERT_GE (liste.size(), 6u);
    corla::Processeur frais;
    EXPECT_EQ (frais.getNumPrograms(), static_cast<int> (liste.size()));
    EXPECT_EQ (frais.getCurrentProgram(), 0);
    for (const auto& [id, valeur] : liste.front().reglages)
        EXPECT_EQ (corla::essais::brute (frais, id), valeur) << id;

    std::set<juce::String> noms;
    for (int numero = 0; numero < frais.getNumPrograms(); ++numero)
    {
        const auto& prereglage = liste[static_cast<size_t> (numero)];
        SCOPED_TRACE (prereglage.nom);
        corla::Processeur p;
        // A minor, with one switch set by hand, and settings away from every preset's.
        corla::essais::regler (p, "tonique", 9.0f);
        corla::essais::regler (p, "gamme", 2.0f);
        p.appliquerGamme();
        corla::essais::regler (p, "n6", 1.0f);
        for (const auto& [id, valeur] : {std::pair<const char*, float>{"vitesse", 333.0f},
                                         {"humanize", 77.0f},
                                         {"vibrato", 55.0f},
                                         {"formant", 7.7f},
                                         {"preserver", 0.0f},
                                         {"transpose", 9.0f},
                                         {"mix", 11.0f},
                                         {"sortie", 5.5f}})
            corla::essais::regler (p, id, valeur);
        auto attendues = corla::essais::brutes (p);
        for (const auto& [id, valeur] : prereglage.reglages)
            attendues[id] = valeur;

        p.setCurrentProgram (numero);
        EXPECT_EQ (corla::essais::brutes (p), attendues);
        EXPECT_EQ (p.getCurrentProgram(), numero);
        EXPECT_EQ (p.getProgramName (numero), prereglage.nom);
        noms.insert (prereglage.nom);
    }
    EXPECT_EQ (noms.size(), liste.size());
    EXPECT_EQ (frais.getProgramName (static_cast<int> (liste.size())), "");
}

} // namespace
