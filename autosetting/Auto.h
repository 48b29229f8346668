#pragma once

#include "Resultat.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace corla::autoreglage
{

// The values stored in Auto's state; the editor compares against these numbers.
enum EtatAuto : int
{
    repos = 0,
    ecoute = 1,
    calcul = 2,
    applique = 3,
    echec = 4
};

// The listen, compute and apply workflow behind an Auto button. It collects up to six seconds of
// audible input, hands a copy to the measurement its owner installed, on a worker thread, and sets
// the parameter values the measurement proposes; a click after that puts back what they replaced.
//
// Threads: `ecouter` on the audio thread (no lock, no allocation); `preparer` from prepareToPlay,
// which the host never runs during block processing; everything else on the message thread. The
// editor may read the state, the count, the capacity and the message from any thread.
class Auto : public juce::Timer
{
public:
    using Mesure = std::function<Resultat (const juce::AudioBuffer<float>&, double)>;
    using Valeurs = std::vector<std::pair<juce::String, float>>;

    Auto() = default;
    ~Auto() override;

    void timerCallback() override;

    // Seconds of audible input a run collects when the owner does not ask for another length.
    static constexpr double secondesEcoute = 6.0;

    // Lays out the listening buffer: `secondes` at `sampleRate`, one channel, or two when
    // `numChannels` is 2 or more. The offline renderer asks for a whole file's length.
    void preparer (double sampleRate, int numChannels, double secondes = secondesEcoute);
    // Appends the audible part of an unprocessed input block while listening. Audible is judged over
    // spans of 20 ms counted from the start of the run, so that what is kept does not depend on how the
    // host cuts its blocks.
    void ecouter (const juce::AudioBuffer<float>& bloc) noexcept;
    // The Auto button: starts or stops listening, or restores what the last result replaced.
    void cliquer (juce::AudioProcessorValueTreeState& arbreParametres);
    // Message thread: after a failure, back to rest with no message (the window's rule: a failure is
    // shown until a voice is heard again, 10 s at most). Any other state is left alone.
    void oublierEchec();

    int etatActuel() const noexcept { return etat.load(); }
    int nbEcrits() const noexcept { return static_cast<int> (course.load() & masqueCompte); }
    int capacite() const;
    juce::String messageActuel() const;

    // Installed by the owner before the first click; runs on the worker thread.
    Mesure mesure;
    // Milliseconds of the high-resolution counter; replaceable so that the 25-second rule can be
    // exercised without waiting.
    std::function<double()> horloge = [] { return juce::Time::getMillisecondCounterHiRes(); };
    // Called on the message thread once Auto has set values: a result applied, or what it replaced put
    // back. Installed by the owner, which may keep its own record of the settings in step.
    std::function<void()> apresPose;
    // The Standalone has no transport to start: its messages ask for a voice in the input instead of
    // playback.
    bool sansTransport =
        juce::PluginHostType::getPluginLoadedAs() == juce::AudioProcessor::wrapperType_Standalone;

private:
    void lancerCalcul (int n);
    void echouer (const juce::String& raison);
    void poser (const Valeurs& valeurs);
    void ecrireMessage (const juce::String& texte);
    // Message thread: starts a new listening run, listening or not, holding 0 samples or as many as the
    // last one; returns that count.
    int changerCourse (bool ecouter, bool garderCompte) noexcept;
    double frequenceActuelle() const;

    mutable std::mutex verrou;
    juce::AudioBuffer<float> tampon;
    juce::AudioBuffer<float> copie;
    double frequence = 0.0;
    double secondesPreparees = secondesEcoute;
    double debutMs = 0.0;
    // The listening run (upper 32 bits), whether it listens (bit 31) and the samples it holds (lower
    // bits), in one word: the audio thread counts its block only if the run it started on still
    // listens, so a stop and a start back to back can neither count stale audio nor end the new run.
    static constexpr uint64_t bitEcoute = uint64_t{1} << 31;
    static constexpr uint64_t masqueCompte = bitEcoute - 1;
    std::atomic<uint64_t> course{0};
    // Audio thread only: the span of the gate under way, in the run it belongs to.
    struct Tranche
    {
        uint64_t course = 0;
        int entendus = 0;
        bool audible = false;
    };
    Tranche trancheEnCours;
    int echantillonsTranche = 1;
    std::atomic<bool> calculFini{false};
    std::atomic<int> etat{repos};
    juce::AudioProcessorValueTreeState* arbre = nullptr;
    std::thread fil;
    Resultat resultat;
    Valeurs avant;
    juce::String message;

    JUCE_DECLARE_NON_COPYABLE (Auto)
};

} // namespace corla::autoreglage
