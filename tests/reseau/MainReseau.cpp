#include "Essai.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{

class EnvironnementJuce final : public testing::Environment
{
public:
    void SetUp() override { initialiseur = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { initialiseur.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiseur;
};

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Before any plug-in exists: the base port is read once per process. A free one keeps these tests
    // away from a leader that may be running on this computer, and from other test processes.
    setenv("BRENVIK_PORT_ESSAI", juce::String(essai::portLibre()).toRawUTF8(), 1);
    testing::AddGlobalTestEnvironment(new EnvironnementJuce);
    return RUN_ALL_TESTS();
}
