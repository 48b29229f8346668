// The plug-in as hosts load it: the processor, with the parts only the finished plug-in has.
#include "DevodozoDezorazad.h"
#include "RazaduvaRezovu.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto* processeur = new DevodozoDezorazad();
    processeur->fabriqueEditeur = RazaduvaRezovu::ouvrir;
    return processeur;
}
