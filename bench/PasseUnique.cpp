// One pass of processBlock over the demo phrase, for instruction counts that do not depend on the
// machine's load. Arguments: channel count (1 or 2, default 1), block size (default 512), an optional
// file that receives the output as raw 32-bit floats, channel after channel, to compare the output of
// two builds ("-" for none), then any settings as id=value (plain values, e.g. transpose=12). Run as
//   valgrind --tool=callgrind --toggle-collect='corla::Processeur::processBlock*' corla_passe_unique 1 512
#include "Banc.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI initialiseur;
    const int canaux = argc > 1 && std::atoi (argv[1]) == 2 ? 2 : 1;
    const int tailleBloc = argc > 2 ? std::max (1, std::atoi (argv[2])) : 512;

    corla::Processeur processeur;
    corla::banc::preparer (processeur, canaux, tailleBloc);
    for (int i = 4; i < argc; ++i)
    {
        const juce::String reglage (argv[i]);
        corla::banc::regler (processeur, reglage.upToFirstOccurrenceOf ("=", false, false),
                             reglage.fromFirstOccurrenceOf ("=", false, false).getFloatValue());
    }
    const auto voix = corla::banc::voixChantee (canaux);
    juce::AudioBuffer<float> tampon (canaux, tailleBloc);
    juce::AudioBuffer<float> sortie (canaux, voix.getNumSamples());
    corla::banc::chanter (processeur, voix, tampon, tailleBloc, &sortie);
    std::printf ("%d canal(aux), blocs de %d, %.3f s d'audio\n", canaux, tailleBloc,
                 voix.getNumSamples() / corla::banc::frequence);

    if (argc > 3 && juce::String (argv[3]) != "-")
    {
        std::FILE* fichier = std::fopen (argv[3], "wb");
        if (fichier == nullptr)
            return 1;
        for (int c = 0; c < canaux; ++c)
            std::fwrite (sortie.getReadPointer (c), sizeof (float),
                         static_cast<size_t> (sortie.getNumSamples()), fichier);
        std::fclose (fichier);
    }
    return 0;
}
