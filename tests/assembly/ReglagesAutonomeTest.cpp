// The Standalone's settings file as the application opens it: files JUCE wrote are taken; anything its
// readers cannot be given safely, or that it could not read, is set aside and the defaults are used.
#include "ReglagesAutonome.h"

#include "BlocsEtat.h"
#include "Processeur.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

using corla::essais::blocXml;
using corla::essais::fois;

// A scratch folder standing for ~/.config.
struct Dossier : testing::Test
{
    Dossier()
    {
        options.applicationName = "Corla";
        options.filenameSuffix = ".settings";
        options.folderName = dossier.getFullPathName();
        dossier.createDirectory();
    }
    ~Dossier() override { dossier.deleteRecursively(); }

    juce::File fichier() const { return dossier.getChildFile ("Corla.settings"); }
    juce::File aCote() const { return dossier.getChildFile ("Corla.settings.illisible"); }

    // A settings file as the Standalone writes it, holding `etat` as the plug-in's state.
    void ecrireReglages (const juce::MemoryBlock& etat)
    {
        juce::PropertiesFile reglages (fichier(), options);
        reglages.setValue ("windowX", 12);
        juce::XmlElement appareils ("DEVICESETUP");
        appareils.setAttribute ("deviceType", "ALSA");
        appareils.createNewChildElement ("MIDIINPUT")->setAttribute ("name", "clavier");
        reglages.setValue ("audioSetup", &appareils);
        reglages.setValue ("filterState", etat.toBase64Encoding());
        ASSERT_TRUE (reglages.save());
    }

    const juce::File dossier =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("reglages", "");
    juce::PropertiesFile::Options options;
};

juce::MemoryBlock etatValide()
{
    corla::Processeur processeur;
    juce::MemoryBlock bloc;
    processeur.getStateInformation (bloc);
    return bloc;
}

TEST_F (Dossier, AFileAsTheStandaloneWritesItIsTakenAndNoneAtAllIsNoNews)
{
    {
        const auto reglages = reglagesAutonome (options);
        EXPECT_TRUE (reglages.avis.isEmpty());
        EXPECT_FALSE (fichier().exists());
    }
    const auto etat = etatValide();
    ecrireReglages (etat);
    const auto reglages = reglagesAutonome (options);
    EXPECT_TRUE (reglages.avis.isEmpty()) << reglages.avis;
    EXPECT_EQ (reglages.fichier->getIntValue ("windowX"), 12);
    EXPECT_EQ (reglages.fichier->getValue ("filterState"), etat.toBase64Encoding());
    ASSERT_NE (reglages.fichier->getXmlValue ("audioSetup"), nullptr);
    EXPECT_FALSE (aCote().exists());
}

TEST_F (Dossier, AFileItsReadersCannotBeGivenIsSetAsideAndTheDefaultsAreUsed)
{
    const auto enTete = std::string ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n");
    const auto valeur = [&enTete] (const std::string& nom, const std::string& val)
    { return enTete + "  <VALUE name=\"" + nom + "\" val=\"" + val + "\"/>\n</PROPERTIES>\n"; };
    const auto etatProfond =
        blocXml ("<CORLA>" + fois ("<a>", 50000) + fois ("</a>", 50000) + "</CORLA>").toBase64Encoding();
    struct Cas
    {
        const char* nom;
        std::string contenu;
    };
    // Each crashed JUCE's Standalone on every start, or had it write over the file at its first save.
    const Cas cas[] = {
        {"nested 50,000 deep", enTete + "<VALUE name=\"x\">" + fois ("<a>", 50000) + fois ("</a>", 50000) +
                                   "</VALUE></PROPERTIES>"},
        {"a value holding XML nested 50,000 deep",
         valeur ("audioSetup", fois ("&lt;a&gt;", 50000) + fois ("&lt;/a&gt;", 50000))},
        {"a plug-in state nested 50,000 deep", valeur ("filterState", etatProfond.toStdString())},
        {"a plug-in state of negative size", valeur ("filterState", "-1.AAAA")},
        {"a plug-in state of 2,000,000,000 bytes", valeur ("filterState", "2000000000.AAAA")},
        {"a plug-in state that is not one", valeur ("filterState", "12.AAAAAAAAAAAAAAAA")},
        {"larger than 128 KiB", valeur ("x", std::string (128 * 1024, 'x'))},
        {"declared entities", "<!DOCTYPE PROPERTIES [<!ENTITY e \"&e;\">]>" + valeur ("x", "&e;")},
        {"XML that does not end", enTete + "  <VALUE name=\"windowX\" val=\"1\"/>\n"},
        {"JUCE's binary form", std::string ("PROP\1\0\0\0windowX\0"
                                            "1",
                                            17)},
        {"not XML", "windowX = 12\n"},
        {"empty", ""},
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        // JUCE deletes a file it is asked to fill with nothing.
        ASSERT_TRUE (c.contenu.empty() ? fichier().create().wasOk()
                                       : fichier().replaceWithData (c.contenu.data(), c.contenu.size()));
        const auto reglages = reglagesAutonome (options);
        EXPECT_EQ (reglages.avis,
                   juce::String::fromUTF8 ("Réglages illisibles, mis de côté : Corla.settings.illisible"));
        EXPECT_TRUE (reglages.fichier->getAllProperties().size() == 0);
        EXPECT_FALSE (fichier().exists());
        // Set aside as it was, replacing the one set aside before.
        juce::MemoryBlock aside;
        ASSERT_TRUE (aCote().loadFileAsData (aside));
        EXPECT_EQ (aside, juce::MemoryBlock (c.contenu.data(), c.contenu.size()));
        // The next save writes a fresh file.
        reglages.fichier->setValue ("windowX", 3);
        EXPECT_TRUE (reglages.fichier->save());
        EXPECT_TRUE (reglagesAutonome (options).avis.isEmpty());
        fichier().deleteFile();
    }
}

TEST_F (Dossier, WhatIsNotAFileIsNeitherOpenedNorRead)
{
    // A pipe would hold the start until something writes into it; a device would be read for ever.
    ASSERT_EQ (::mkfifo (fichier().getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_FALSE (reglagesAutonome (options).avis.isEmpty());
    ASSERT_EQ (::symlink ("/dev/zero", fichier().getFullPathName().toRawUTF8()), 0);
    EXPECT_FALSE (reglagesAutonome (options).avis.isEmpty());
    EXPECT_TRUE (aCote().isSymbolicLink());
}

TEST_F (Dossier, AFileThatCannotBeSetAsideIsNeitherReadNorWritten)
{
    // A folder where the set-aside file would go, holding something: it cannot be replaced.
    ASSERT_TRUE (aCote().getChildFile ("dedans").create());
    const std::string profond = "<PROPERTIES>" + fois ("<a>", 50000) + "</PROPERTIES>";
    ASSERT_TRUE (fichier().replaceWithData (profond.data(), profond.size()));
    const auto reglages = reglagesAutonome (options);
    EXPECT_EQ (reglages.avis, juce::String::fromUTF8 ("Réglages illisibles : ignorés"));
    reglages.fichier->setValue ("windowX", 3);
    EXPECT_FALSE (reglages.fichier->save());
    juce::MemoryBlock reste;
    ASSERT_TRUE (fichier().loadFileAsData (reste));
    EXPECT_EQ (reste.getSize(), profond.size());
}

} // namespace
