#pragma once

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <memory>

// JUCE needs its message manager and singletons for the whole test process, once. Register with
// testing::AddGlobalTestEnvironment (new EnvironnementJuce) in the test executable's main.
class EnvironnementJuce final : public testing::Environment
{
public:
    void SetUp() override { initialiseur = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { initialiseur.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiseur;
};
