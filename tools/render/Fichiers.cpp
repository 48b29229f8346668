/*
 * Finds which real file each output path reaches, compares those files with the input and with one
 * another, and tests that they can be created. Ecritures then hands out streams on temporary files
 * and renames these over their targets. Checks and writing both go through cibleDe, so they agree
 * on the file behind a symbolic link. remplacer comes last, once the streams from ouvrir are
 * flushed and closed.
 */
#include "Fichiers.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace corla::rendu
{

namespace
{

// As many links as the kernel follows before it gives up on a path.
constexpr int liensMax = 40;

// Where writing to `fichier` lands: its symbolic links followed, so that the link itself stays a link.
juce::File cibleDe (const juce::File& fichier)
{
    auto cible = fichier;
    // The bound ends a circle of links; the result is then still a link, which verifierEcrivable
    // reports.
    for (int i = 0; i < liensMax && cible.isSymbolicLink(); ++i)
        cible = cible.getLinkedTarget();
    return cible;
}

bool lireEtat (const juce::File& fichier, struct stat& etat)
{
    // stat follows links, so a link whose target is missing gives false, like a missing file.
    return stat (fichier.getFullPathName().toRawUTF8(), &etat) == 0;
}

// An existing file is known by its device and inode, whatever leads to it; one still to be created by
// its folder's canonical path and its name.
struct Identite
{
    // Chooses the fields that count: device and inode when true, chemin when false.
    bool existe = false;
    dev_t appareil = 0;
    ino_t inode = 0;
    juce::String chemin;

    bool operator== (const Identite& autre) const
    {
        if (existe != autre.existe)
            return false;
        return existe ? appareil == autre.appareil && inode == autre.inode : chemin == autre.chemin;
    }
};

Identite identiteDe (const juce::File& fichier)
{
    struct stat etat = {};
    if (lireEtat (fichier, etat))
        return {true, etat.st_dev, etat.st_ino, {}};
    // realpath would fail on a file that does not exist, so only its folder is resolved and the
    // name put back. With /tmp/lien a link to /tmp/vrai, /tmp/lien/a.wav and /tmp/vrai/a.wav both
    // become /tmp/vrai/a.wav. A missing folder leaves the path unresolved.
    const auto cible = cibleDe (fichier);
    char dossier[PATH_MAX];
    if (realpath (cible.getParentDirectory().getFullPathName().toRawUTF8(), dossier) == nullptr)
        return {false, 0, 0, cible.getFullPathName()};
    return {
        false, 0, 0,
        juce::File (juce::String::fromUTF8 (dossier)).getChildFile (cible.getFileName()).getFullPathName()};
}

juce::String texteDe (const Sortie& sortie)
{
    return (sortie.option.isEmpty() ? juce::String ("the output ") : "--" + sortie.option + " ") +
           nomDe (sortie.fichier);
}

juce::Result verifierEcrivable (const Sortie& sortie)
{
    const auto refus = [&] (const juce::String& raison)
    { return juce::Result::fail ("cannot create " + nomDe (sortie.fichier) + ": " + raison); };
    const auto cible = cibleDe (sortie.fichier);
    if (cible.isSymbolicLink())
        return refus ("too many levels of symbolic links");
    struct stat etat = {};
    // A target that does not exist passes here: only its folder matters then.
    if (lireEtat (cible, etat) && !S_ISREG (etat.st_mode))
        return refus (S_ISDIR (etat.st_mode) ? "it is a folder" : "it is not a regular file");
    const auto dossier = cible.getParentDirectory();
    if (!dossier.exists())
        return refus ("there is no folder " + nomDe (dossier));
    if (!dossier.isDirectory())
        return refus (nomDe (dossier) + " is not a folder");
    // Adding or renaming an entry takes both write and search permission on the folder; the
    // target's own write permission is not tested.
    if (access (dossier.getFullPathName().toRawUTF8(), W_OK | X_OK) != 0)
        return refus ("the folder " + nomDe (dossier) + " is not writable");
    return juce::Result::ok();
}

} // namespace

juce::String nomDe (const juce::File& fichier)
{
    const auto ici = juce::File::getCurrentWorkingDirectory();
    return fichier.isAChildOf (ici) ? fichier.getRelativePathFrom (ici) : fichier.getFullPathName();
}

juce::Result verifierDistinctes (const juce::File& entree, const std::vector<Sortie>& sorties)
{
    const auto source = identiteDe (entree);
    std::vector<Identite> vues;
    for (size_t i = 0; i < sorties.size(); ++i)
    {
        const auto identite = identiteDe (sorties[i].fichier);
        if (identite == source)
            return juce::Result::fail (texteDe (sorties[i]) +
                                       " is the input file: refusing to write over it");
        for (size_t j = 0; j < vues.size(); ++j)
            if (identite == vues[j])
                return juce::Result::fail (texteDe (sorties[i]) + " is the same file as " +
                                           texteDe (sorties[j]) + ": each output needs a file of its own");
        // Added on every pass, so vues[j] stays the identity of sorties[j] for the message above.
        vues.push_back (identite);
    }
    return juce::Result::ok();
}

juce::Result verifierEcrivables (const std::vector<Sortie>& sorties)
{
    for (const auto& sortie : sorties)
        if (const auto ecrivable = verifierEcrivable (sortie); ecrivable.failed())
            return ecrivable;
    return juce::Result::ok();
}

std::unique_ptr<juce::FileOutputStream> Ecritures::ouvrir (const juce::File& sortie, juce::Result& resultat)
{
    // The list owns the temporary file and the caller owns the stream. `resultat` is written only
    // on failure, so it must come in as ok.
    auto* temporaire = temporaires.add (new juce::TemporaryFile (cibleDe (sortie)));
    auto flux = std::make_unique<juce::FileOutputStream> (temporaire->getFile());
    if (flux->failedToOpen())
    {
        resultat = juce::Result::fail ("cannot create " + nomDe (sortie) + ": " +
                                       flux->getStatus().getErrorMessage());
        return nullptr;
    }
    return flux;
}

juce::Result Ecritures::remplacer()
{
    for (auto* temporaire : temporaires)
    {
        const auto& cible = temporaire->getTargetFile();
        struct stat etat = {};
        // The mode is set before the rename, so the target never appears with other permissions.
        // The mask drops the file type: 0100640 gives 0640. A new target has no mode to copy and
        // skips this.
        if (lireEtat (cible, etat) &&
            chmod (temporaire->getFile().getFullPathName().toRawUTF8(), etat.st_mode & 07777) != 0)
            return juce::Result::fail ("cannot give " + nomDe (cible) + " its permissions back");
        if (!temporaire->overwriteTargetFileWithTemporary())
            return juce::Result::fail ("cannot replace " + nomDe (cible));
    }
    return juce::Result::ok();
}

} // namespace corla::rendu
