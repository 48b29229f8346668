// The LV2 plug-in initialises JUCE itself, and the last instance shuts it down: JUCE's message thread
// for plug-ins stops the message loop for good when it goes, which a JUCE kept alive for the whole
// process (the other suites' main) would carry over to the next test's instance.
#include "PortLibre.h"

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    isolerDuChef();
    return RUN_ALL_TESTS();
}
