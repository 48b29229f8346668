// The MIDI inputs the Standalone opens by itself: every one it meets for the first time, ALSA's own
// ports aside; the ones met before are left to the choice the device manager restores.
#include "EntreesMidi.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

juce::MidiDeviceInfo entree (const char* nom, const char* identifiant)
{
    return {nom, identifiant};
}

// Keeps the names alone, so that the comparison ignores identifiers and a failure prints readable
// text.
std::vector<std::string> noms (const juce::Array<juce::MidiDeviceInfo>& entrees)
{
    std::vector<std::string> liste;
    for (const auto& e : entrees)
        liste.push_back (e.name.toStdString());
    return liste;
}

using Liste = std::vector<std::string>;

TEST (EntreesMidi, EachInputIsOpenedTheFirstTimeItIsMetAndLeftToTheSavedChoiceAfterwards)
{
    const auto clavier = entree ("Keystation 49", "20-0");
    const auto pads = entree ("nanoPAD2", "24-0");
    const auto logiciel = entree ("VMPK Output", "128-0");
    const auto systeme = entree ("Announce", "0-1");
    const auto minuterie = entree ("Timer", "0-0");
    const auto boucle = entree ("Midi Through Port-0", "14-0");

    // Shared by all the starts below: each one depends on what the earlier ones recorded, so their
    // order matters.
    juce::PropertySet reglages;
    struct Demarrage
    {
        const char* cas;
        juce::Array<juce::MidiDeviceInfo> disponibles;
        Liste ouvertes;
    };
    // The renumbered keyboard shows that a new identifier alone does not make an input new. "VMPK
    // Output" is met in the first start, missing from the third to the fifth, and still known in
    // the last, so an absence does not erase it.
    const Demarrage demarrages[] = {
        {"the first start: all but ALSA's system ports and its loopback",
         {minuterie, systeme, boucle, clavier, logiciel},
         {"Keystation 49", "VMPK Output"}},
        {"the same inputs again: the saved choice stands",
         {minuterie, systeme, boucle, clavier, logiciel},
         {}},
        {"a pad plugged in since", {minuterie, systeme, boucle, clavier, pads}, {"nanoPAD2"}},
        {"the keyboard plugged into another socket, numbered anew",
         {minuterie, systeme, boucle, entree ("Keystation 49", "28-0")},
         {}},
        {"no ALSA at all", {}, {}},
        {"the software keyboard back after a start without it", {logiciel}, {}},
    };
    for (const auto& d : demarrages)
    {
        SCOPED_TRACE (d.cas);
        EXPECT_EQ (noms (entreesMidiAOuvrir (d.disponibles, reglages)), d.ouvertes);
    }
}

TEST (EntreesMidi, TheInputsMetAreKeptInTheSettingsFile)
{
    const auto dossier =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("midi", "");
    const auto fichier = dossier.getChildFile ("Corla.settings");
    // The second name holds characters that XML must escape, so it also checks that names survive
    // being written and read back.
    const juce::Array<juce::MidiDeviceInfo> disponibles{entree ("Keystation 49", "20-0"),
                                                        entree ("A <name> & \"quotes\"", "20-1")};
    {
        // The inner scope destroys this object before the file is opened again.
        juce::PropertiesFile reglages (fichier, {});
        EXPECT_EQ (entreesMidiAOuvrir (disponibles, reglages).size(), 2);
        ASSERT_TRUE (reglages.save());
    }
    juce::PropertiesFile relus (fichier, {});
    // The new object shares nothing with the first but the file, so an empty result means that
    // both inputs were found there.
    EXPECT_TRUE (entreesMidiAOuvrir (disponibles, relus).isEmpty());
    dossier.deleteRecursively();
}

} // namespace
