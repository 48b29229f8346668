// Writes the Turtle files of the LV2 bundle from the processor itself: a build step, run after the
// plug-in's binary is linked.
//   corla-lv2-turtle <bundle folder> <binary file name> <minor version> <micro version>
#include "Turtle.h"

#include "Processeur.h"

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 5)
    {
        std::cerr
            << "Usage: corla-lv2-turtle <bundle folder> <binary file name> <minor version> <micro version>\n";
        return 2;
    }
    const juce::ScopedJuceInitialiser_GUI initialisation;
    corla::Processeur processeur;
    if (const auto raisons = corla::lv2::ecarts (processeur); raisons.isNotEmpty())
    {
        std::cerr << "corla-lv2-turtle: " << raisons << "\n";
        return 1;
    }
    const corla::lv2::Identite identite{argv[2], juce::String (argv[3]).getIntValue(),
                                        juce::String (argv[4]).getIntValue()};
    const juce::File dossier (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const std::pair<const char*, juce::String> fichiers[] = {
        {"manifest.ttl", corla::lv2::manifeste (identite)},
        {"dsp.ttl", corla::lv2::descriptionGreffon (processeur, identite)},
        {"ui.ttl", corla::lv2::descriptionFenetre()},
        {"presets.ttl", corla::lv2::descriptionPrereglages()},
    };
    for (const auto& [nom, contenu] : fichiers)
        if (!dossier.getChildFile (nom).replaceWithText (contenu, false, false, "\n"))
        {
            std::cerr << "corla-lv2-turtle: cannot write " << dossier.getChildFile (nom).getFullPathName()
                      << "\n";
            return 1;
        }
    return 0;
}
