/*
 * Picks the base port, registers JUCE's environment, then runs the tests.
 */
#include "EnvironnementJuce.h"
#include "PortLibre.h"

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    isolerDuChef();
    testing::AddGlobalTestEnvironment (new EnvironnementJuce);
    return RUN_ALL_TESTS();
}
