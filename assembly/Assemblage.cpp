// The plug-in as hosts load it: the processor, with the parts only the finished plug-in has.
#include "Fenetre.h"
#include "Processeur.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto* processeur = new corla::Processeur();
    processeur->fabriqueEditeur = corla::editeur::Fenetre::ouvrir;
    return processeur;
}
