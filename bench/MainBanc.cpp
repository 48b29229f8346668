#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

// The processor needs JUCE's message manager and singletons, once for the whole run.
int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI initialiseur;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
