// The plug-in as hosts load it: the processor, with the parts only the finished plug-in has.
#include "DevodozoDezorazad.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new DevodozoDezorazad();
}
