#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

// The files a render writes, as the file system sees them.
namespace corla::rendu
{

// As the user most likely typed it: relative to the working folder when inside it.
juce::String nomDe (const juce::File& fichier);

// A file a render writes and the option that named it, empty for the audio output.
struct Sortie
{
    juce::String option;
    juce::File fichier;
};

// Fails when an output is the input or another output: the same file whatever the symbolic links, `..`
// or hard links that lead to it, or for files still to be created, the same place once links are followed.
juce::Result verifierDistinctes (const juce::File& entree, const std::vector<Sortie>& sorties);

// Fails when an output cannot be created: a folder or something other than a regular file in its place,
// or its folder missing, not a folder or not writable.
juce::Result verifierEcrivables (const std::vector<Sortie>& sorties);

// The outputs of a run. Each is written under a temporary name beside its target and put in place only
// once all of them are complete, so a failure leaves no partial output; the temporary files are removed
// otherwise. An output that is a symbolic link is written to the file the link points to, and an output
// that already exists keeps its permissions.
class Ecritures
{
public:
    // A new temporary file for `sortie`; null, with `resultat` failed, when it cannot be created.
    std::unique_ptr<juce::FileOutputStream> ouvrir (const juce::File& sortie, juce::Result& resultat);

    // Renames every temporary file over its target, with the permissions of the file it replaces.
    juce::Result remplacer();

private:
    juce::OwnedArray<juce::TemporaryFile> temporaires;
};

} // namespace corla::rendu
