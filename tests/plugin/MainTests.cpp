/*
 * Runs every registered GoogleTest case with one EnvironnementJuce set up globally.
 */
#include "EnvironnementJuce.h"

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    testing::AddGlobalTestEnvironment (new EnvironnementJuce);
    return RUN_ALL_TESTS();
}
