/*
 * Runs the GoogleTest suite with JUCE's GUI and message system started before the first test and
 * shut down after the last.
 */
#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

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
    // GoogleTest takes ownership of the environment and deletes it itself.
    testing::AddGlobalTestEnvironment(new EnvironnementJuce);
    return RUN_ALL_TESTS();
}
