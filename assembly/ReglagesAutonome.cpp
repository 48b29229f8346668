#include "ReglagesAutonome.h"

#include "EtatBase64.h"
#include "TexteXml.h"

#include <filesystem>
#include <string_view>

namespace
{

// A base64 state at the processor's limit, with the device setup and the window's place.
constexpr size_t tailleReglagesMax = 128 * 1024;
// The key under which JUCE's player keeps the plug-in's state.
constexpr const char* cleEtat = "filterState";

// The file, read no further than a settings file may go, starts with an element that JUCE's reader can
// be given; or there is no file.
bool fichierLisible (const juce::File& fichier)
{
    std::error_code erreur;
    const auto type = std::filesystem::status (fichier.getFullPathName().toStdString(), erreur).type();
    if (type == std::filesystem::file_type::not_found)
        return true;
    // Before it is opened: opening a pipe waits for a writer.
    if (type != std::filesystem::file_type::regular)
        return false;
    juce::FileInputStream flux (fichier);
    if (!flux.openedOk())
        return false;
    juce::MemoryBlock octets;
    flux.readIntoMemoryBlock (octets, static_cast<ssize_t> (tailleReglagesMax + 1));
    const std::string_view texte (static_cast<const char*> (octets.getData()), octets.getSize());
    const auto debut = texte.find_first_not_of (" \t\r\n");
    return texte.size() <= tailleReglagesMax && debut != std::string_view::npos && texte[debut] == '<' &&
           corla::xmlLisible (texte);
}

// What JUCE read from the file: it could read it, every value that JUCE may parse again can be parsed,
// and the plug-in's state is one the processor takes.
bool valeursLisibles (juce::PropertiesFile& reglages)
{
    if (!reglages.isValidFile())
        return false;
    auto& valeurs = reglages.getAllProperties();
    for (const auto& valeur : valeurs.getAllValues())
        if (!corla::xmlLisible (valeur.toRawUTF8()))
            return false;
    return valeurs[cleEtat].isEmpty() || corla::etatBase64Admis (valeurs[cleEtat]);
}

} // namespace

ReglagesAutonome reglagesAutonome (const juce::PropertiesFile::Options& options)
{
    const auto chemin = options.getDefaultFile();
    ReglagesAutonome reglages;
    if (fichierLisible (chemin))
    {
        reglages.fichier = std::make_unique<juce::PropertiesFile> (chemin, options);
        if (valeursLisibles (*reglages.fichier))
            return reglages;
        // Nothing to write back: it was only read.
        reglages.fichier.reset();
    }
    const auto aCote = chemin.getSiblingFile (chemin.getFileName() + ".illisible");
    if (chemin.moveFileTo (aCote))
    {
        reglages.avis = juce::String::fromUTF8 ("Réglages illisibles, mis de côté : ") + aCote.getFileName();
        reglages.fichier = std::make_unique<juce::PropertiesFile> (chemin, options);
    }
    else
    {
        // The file stays where it is, unread and never written: the settings live in memory only.
        reglages.avis = juce::String::fromUTF8 ("Réglages illisibles : ignorés");
        reglages.fichier = std::make_unique<juce::PropertiesFile> (juce::File(), options);
    }
    return reglages;
}
