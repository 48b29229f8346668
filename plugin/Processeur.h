#pragma once

#include "Auto.h"
#include "EcouteChef.h"
#include "Historique.h"
#include "Instantane.h"
#include "Membre.h"
#include "Moteur.h"
#include "Reduction.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace corla
{

// The audio processor the host talks to. It owns the parameters, the engine, the pitch history and the
// measurement sums, and runs the engine over every block.
//
// Threads: processBlock/processBlockBypassed on the audio thread (no lock, no allocation); the timer
// and appliquerGamme on the message thread; state save/restore on any host thread.
class Processeur final : public juce::AudioProcessor, public juce::Timer
{
public:
    // The measurement feed to the leader, on its own thread.
    class FilMesures;

    Processeur();
    ~Processeur() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    // Ends the sung note on, at the next block.
    void reset() override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;
    void getStateInformation (juce::MemoryBlock& destination) override;
    // Restores a block that etatAdmis takes; anything else is ignored, the current settings kept.
    void setStateInformation (const void* data, int sizeInBytes) override;
    // Whether setStateInformation restores this block, for callers that must know (hosts are told
    // nothing). Any thread.
    static bool etatAdmis (const void* data, int sizeInBytes);
    // Blocks larger than this, or that a restore would save larger, are refused: far above our states'
    // 2 KB, far below what a parse could make costly.
    static constexpr int tailleEtatMax = 64 * 1024;
    void updateTrackProperties (const TrackProperties& properties) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // The live settings, condensed. Lock-free and allocation-free: safe on the audio thread.
    moteur::Reglages reglagesActuels() const;

    // The pitch classes of the keys held now on the MIDI input's chosen channel, bit i for class i (0 = C),
    // as of the last block; 0 when none is held or Note Source is Scale. Any thread.
    uint16_t notesMidiTenues() const noexcept { return notesTenues.load (std::memory_order_relaxed); }

    // How long the input has been silent: the audio processed since the last block that peaked above
    // -60 dBFS, bypassed blocks included, in ms; infinite before any such block. It moves by whole
    // blocks and stands still while the host calls nothing. Any thread.
    double silenceMs() const noexcept { return silence.load (std::memory_order_relaxed); }

    // Rewrites the twelve note switches from key and scale. Message thread only.
    void appliquerGamme();

    // Every 50 ms on the message thread: a key or scale change rewrites the note switches, unless the
    // switches themselves changed in the same tick.
    void timerCallback() override;

    // Makes the editor the host shows. Installed by the plug-in's assembly, which is the only place that
    // knows the editor library; without it the host gets JUCE's generic editor.
    std::function<std::unique_ptr<juce::AudioProcessorEditor> (Processeur&)> fabriqueEditeur;

    // Takes the sung notes for a player that sends them itself, at the time they are heard (the
    // Standalone): each block's MIDI output and the block's length, on the audio thread (it must not
    // allocate, lock or wait), and the block is left without MIDI. Set under getCallbackLock().
    std::function<void (const juce::MidiBuffer&, int nbEchantillons)> relaisMidi;

    juce::AudioProcessorValueTreeState& getParametres() noexcept { return parametres; }
    const Historique& getHistorique() const noexcept { return historique; }
    // Writable for the tools and tests that show the window over a known history.
    Historique& getHistorique() noexcept { return historique; }
    // Samples per history point: 10 ms at the prepared rate, in whole samples.
    int getPasHistorique() const noexcept { return reduction.pas; }
    // The link to the leader: connection state and track name.
    const reseau::Membre& getMembre() const noexcept { return membre; }
    // The Auto button's workflow: the editor clicks it and shows its state and message.
    autoreglage::Auto& getAutoReglage() noexcept { return autoReglage; }

    // One notice for the window's status line (French, short), posted by whoever owns the processor and
    // taken by the next window that shows it. Message thread only.
    void poserAvis (const juce::String& texte) { avis = texte; }
    juce::String prendreAvis() { return std::exchange (avis, {}); }

private:
    // The root element of every state.
    static constexpr const char* typeEtat = "CORLA";
    // The tree of a block setStateInformation takes, before its values are read; invalid otherwise.
    static juce::ValueTree arbreEtat (const void* data, int sizeInBytes);

    // Runs the engine over channels 0 .. n-1 in chunks, reduces its per-sample output into the history and
    // the measurement sums, and adds the sung notes' MIDI messages to `midi`.
    void traiterMoteur (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int n,
                        const moteur::Reglages& reglages);
    void traiterBloc (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool contourne);
    // traiterBloc, then the block's MIDI output to relaisMidi when one is set.
    void traiterEtRelayer (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool contourne);
    // Gives the block's MIDI input to the engine, at its times, and empties the buffer: what the
    // processor leaves in it is its own output.
    void recevoirMidi (juce::MidiBuffer& midi, const moteur::Reglages& reglages) noexcept;
    // No sung note is left on: bypassed, at a change of Note Source, after a reset, a restore or a new
    // preparation, the note on ends at the block's start and the engine starts again from silence.
    void couperNoteSortante (juce::MidiBuffer& midi, const moteur::Reglages& reglages,
                             bool contourne) noexcept;
    static void ajouterNote (juce::MidiBuffer& midi, int position, int numero, int velocite) noexcept;
    int nbCanauxTraites() const;
    // reglagesActuels() for the audio thread: remade only when a raw value changed since the last block.
    const moteur::Reglages& reglagesDuBloc() noexcept;
    // Takes the key, scale and switches now set as applied, so that the timer sees no change in them:
    // after a restore, after Auto sets or puts back values, after the scale is applied.
    void noterReglagesPoses();

    juce::AudioProcessorValueTreeState parametres;
    moteur::Moteur moteur;
    reseau::Membre membre;

    // Counted in samples, so that the audio thread reads no clock: see silenceMs().
    std::atomic<double> silence{std::numeric_limits<double>::infinity()};
    double msParEchantillon = 0.0;    // at the prepared rate
    int64_t echantillonsSilence = -1; // audio thread only; -1 before the first audible block
    std::atomic<float> crete{0.0f};
    std::atomic<double> sommeHauteur{0.0};
    std::atomic<double> sommeEcart{0.0};
    std::atomic<double> sommeCorrection{0.0};
    std::atomic<int64_t> nbEchantillons{0};
    std::atomic<int64_t> nbVoises{0};
    Historique historique;

    const LiensParametres liens;
    // Always the settings of instantaneDernierBloc, bit for bit.
    Instantane instantaneDernierBloc;
    moteur::Reglages reglagesDernierBloc;
    std::unique_ptr<FilMesures> filMesures;

    // The factory preset last chosen as a program (prereglages()); a fresh instance is the first.
    std::atomic<int> programme{0};

    std::atomic<int32_t> toniqueAppliquee{0};
    std::atomic<int32_t> gammeAppliquee{0};
    std::atomic<int32_t> masqueNotes{0};
    std::atomic<uint16_t> notesTenues{0};
    // The sung note's end to send: asked for by a reset or a restore (any thread), or the note on when the
    // engine was prepared again (audio stopped), -1 for none; and Note Source at the last block.
    std::atomic<bool> couperNotes{false};
    int32_t noteInterrompue = -1;
    bool notesMidiDernierBloc = false;

    moteur::Moteur::Publication publication;

    // History hop (pasHistorique) and running reduction of the current point and block.
    Reduction reduction;

    autoreglage::Auto autoReglage;
    autoreglage::EcouteChef ecouteChef;
    juce::String avis;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Processeur)
};

} // namespace corla
