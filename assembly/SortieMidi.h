#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

// The sung notes of the Standalone, sent to the MIDI output at the time their audio is heard.
//
// JUCE's player hands a block's MIDI to the output as the block is processed: at once, or through the
// output's own thread at the block's time plus each message's position, so a note-on leaves up to one
// output latency (10.7 ms on JACK at 2 x 256, 48 kHz) before its sound reaches the speakers; and from the
// audio thread, where sendBlockOfMessages allocates each message, takes the output's lock and wakes its
// thread. Here the processor gives its notes to recevoir() instead, which only copies them into a
// lock-free queue; a thread of ours takes them from it, gives each the time its sample is heard
// (instantEnvoiMs) and sends it then.
//
// Registered with the device manager after JUCE's player, so that its audio callback ends each device
// block after the player processed it (and clears the output it is given, which the device manager adds
// to the player's).
class SortieMidiALHeure final : public juce::AudioIODeviceCallback, private juce::Thread
{
public:
    // Sends one message to the MIDI output now; empty when no output is chosen.
    using Envoi = std::function<void (const juce::MidiMessage&)>;

    // `envoiChoisi` gives the sender to the output chosen when a device starts. Message thread.
    explicit SortieMidiALHeure (std::function<Envoi()> envoiChoisi);
    ~SortieMidiALHeure() override;

    // The messages of one processed block of `nbEchantillons` samples, at their positions in it; several
    // blocks may make one device block. Audio thread: no allocation, lock or wait. Messages longer than
    // three bytes, and any beyond the queue's room, are left out.
    void recevoir (const juce::MidiBuffer& midi, int nbEchantillons) noexcept;
    // The device block is over: the next block received starts a new one. Audio thread.
    void finirBloc() noexcept;

    // What the device callbacks do, for the tests: sends from now on, each message `latence` samples at
    // `frequence` after its position in its device block; then stops and sends what is left at once, so
    // that no note-off is lost. Message thread, while no block is processed.
    void demarrer (int latence, double frequence, Envoi envoi);
    void arreter();

    void audioDeviceIOCallbackWithContext (const float* const* entrees, int nbEntrees, float* const* sorties,
                                           int nbSorties, int nbEchantillons,
                                           const juce::AudioIODeviceCallbackContext& contexte) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* appareil) override;
    void audioDeviceStopped() override;

private:
    struct Message
    {
        int32_t position; // in its device block
        uint8_t taille;
        std::array<uint8_t, 3> octets;
        double instantMs; // given by the thread when it first sees the message
    };
    // A few dozen notes a second at most: the thread empties it every millisecond.
    static constexpr int capacite = 1024;

    void run() override;
    // The index of the queue's `k`-th message from its head.
    int indice (int k) const noexcept;
    // Sends the queue's first `nb` messages and takes them out of it.
    void envoyerTete (int nb);

    std::function<Envoi()> envoiChoisi;
    Envoi envoi;
    int latence = 0;
    double frequence = 44100.0;
    // Whether messages are taken: only while the thread can send them.
    std::atomic<bool> actif{false};

    juce::AbstractFifo file{capacite};
    std::array<Message, capacite> messages{};
    // Where the block being received starts in its device block. Audio thread only.
    int32_t decalage = 0;
    // The thread's: messages at the head that have their time, and the last time given.
    int nbDates = 0;
    double dernierInstantMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE (SortieMidiALHeure)
};

// When a message at `position` samples into a device block is heard: `vuMs` (a time, on
// juce::Time::getMillisecondCounterHiRes, at or after the device took the block) plus the position and the
// device's output latency `latence`, at `frequence`; never before `precedentMs`, the previous message's
// time, so that messages keep their order (a note-off and the note-on of the same key after it).
double instantEnvoiMs (double vuMs, int32_t position, int latence, double frequence,
                       double precedentMs) noexcept;
